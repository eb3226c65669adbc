/*
 * Opens a new QSettings on the file for each call, under the mutex, so that only the path is kept
 * between calls. A write runs prepareFile(), the change with its sync(), then restrictFile(): the
 * mode is set before a value reaches a new file and again afterwards. A read takes neither step.
 */
#include "adapters/qt_settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSettings>
#include <QString>
#include <filesystem>
#include <system_error>

#include "support/file_io.h"
#include "support/user_folders.h"

namespace orv {
namespace {

QString qtText(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

std::optional<std::string> QtSettingsStore::defaultPath() {
  const auto folder = UserFolders::config();
  if (!folder) return std::nullopt;
  return *folder + "/Orvellion/Orvellion.conf";
}

QtSettingsStore::QtSettingsStore(std::string path) : path_(std::move(path)) {}

void QtSettingsStore::prepareFile() const {
  std::error_code error;
  UserFolders::makePrivateFolders(std::filesystem::path(path_).parent_path().string(), error);
  // The mode applies only to a file made here; without O_TRUNC an existing one keeps its content.
  const int fd = FileIO::openRetrying(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

void QtSettingsStore::restrictFile() const {
  ::chmod(path_.c_str(), 0600);
}

std::optional<std::string> QtSettingsStore::string(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const QSettings settings(qtText(path_), QSettings::IniFormat);
  const QVariant value = settings.value(qtText(key));
  // An unquoted comma in a hand-edited file makes QSettings read a list, which counts as no value
  // here.
  if (!value.isValid() || value.typeId() != QMetaType::QString) return std::nullopt;
  return value.toString().toStdString();
}

void QtSettingsStore::setString(const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  prepareFile();
  {
    // The block ends the QSettings before restrictFile(), so it writes nothing after the mode is
    // set.
    QSettings settings(qtText(path_), QSettings::IniFormat);
    settings.setValue(qtText(key), qtText(value));
    settings.sync();
  }
  restrictFile();
}

void QtSettingsStore::remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  // A removal makes no file where there is none.
  if (!FileIO::entryExists(path_)) return;
  {
    QSettings settings(qtText(path_), QSettings::IniFormat);
    settings.remove(qtText(key));
    settings.sync();
  }
  restrictFile();
}

}  // namespace orv

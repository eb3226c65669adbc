/*
 * Reads packed catalogue files from one folder on disk. fileData makes a path from the name,
 * checks it with stat and only then reads the bytes, which it returns still packed. The folder
 * path is the only state, set once by the constructor.
 */
#include "catalogue/lookup_folder_source.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "catalogue/lookup_xz.h"
#include "support/file_io.h"
#include "support/orvellion_error.h"
#include "support/text.h"

namespace orv {

std::optional<std::string> LookupFolderSource::folder(const SettingsStore& settings) {
  return text::trimmedNonEmpty(settings.string(std::string(folderSetting)));
}

LookupFolderSource::LookupFolderSource(std::string folder) : folder_(std::move(folder)) {}

std::optional<Bytes> LookupFolderSource::fileData(const std::string& name) {
  const std::string path = folder_ + "/" + name + ".xz";
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    // Only these two errors mean that nothing has the name. Others, such as a denied permission,
    // throw, so that a failing disk does not pass for a catalogue without the row.
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw OrvellionError::ioFailure("catalogue file " + path + ": " + std::strerror(errno));
  }
  if (!S_ISREG(info.st_mode)) {
    throw OrvellionError::ioFailure("catalogue file " + path + " is not a regular file");
  }
  // Checked before reading, so an oversized file costs no memory; exactly byteLimit bytes still
  // pass.
  if (static_cast<std::uint64_t>(info.st_size) > byteLimit) {
    throw OrvellionError::ioFailure("catalogue file " + path + " is larger than " +
                                    LookupXZ::sizeText(byteLimit));
  }
  // Read, not mapped: a file cut short while mapped would end the process.
  auto bytes = FileIO::readFile(path, byteLimit);
  if (!bytes) throw OrvellionError::ioFailure("catalogue file " + path + " cannot be read");
  return Bytes(std::move(*bytes));
}

// Tells a missing folder from a missing file, since fileData returns absent for both.
bool LookupFolderSource::folderExists() const {
  struct stat info {};
  return ::stat(folder_.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace orv

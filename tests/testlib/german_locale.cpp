/*
 * Tries the installed locale first, then compiles one and points LOCPATH at it; the destructor
 * puts back the variable before the locale. Both belong to the whole process, so nested objects
 * must end in reverse order.
 */
#include "testlib/german_locale.h"

#include <clocale>
#include <cstdlib>
#include <memory>

#include "testlib/temp_dir.h"

namespace orv::test {

namespace {

constexpr const char* kName = "de_DE.UTF-8";

// The folder of the compiled locale, made on first use and kept for the
// process; empty when localedef failed.
const std::string& compiledFolder() {
  // Runs localedef at most once per process: a failure is remembered as a null folder and an empty
  // path.
  static const std::unique_ptr<TempDir> folder = [] {
    auto made = std::make_unique<TempDir>();
    const int status =
        runProgram({"localedef", "-i", "de_DE", "-f", "UTF-8", made->file(kName)}, nullptr);
    return status == 0 ? std::move(made) : nullptr;
  }();
  static const std::string path = folder ? folder->path() : std::string();
  return path;
}

}  // namespace

GermanLocale::GermanLocale() {
  // Copied at once, because a later setlocale call may overwrite the returned text.
  if (const char* now = std::setlocale(LC_ALL, nullptr)) previous_ = now;
  if (const char* locPath = std::getenv("LOCPATH")) previousLocPath_ = locPath;
  if (std::setlocale(LC_ALL, kName)) {
    active_ = true;
    return;
  }
  const std::string& folder = compiledFolder();
  if (folder.empty()) return;
  ::setenv("LOCPATH", folder.c_str(), 1);
  active_ = std::setlocale(LC_ALL, kName) != nullptr;
}

GermanLocale::~GermanLocale() {
  if (previousLocPath_) {
    ::setenv("LOCPATH", previousLocPath_->c_str(), 1);
  } else {
    ::unsetenv("LOCPATH");
  }
  std::setlocale(LC_ALL, previous_.empty() ? "C" : previous_.c_str());
}

}  // namespace orv::test

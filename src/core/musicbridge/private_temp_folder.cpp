/*
 * Makes a uniquely named folder, gives finished files their names inside it and deletes the whole
 * tree on destruction. A write fills a hidden part file first and then links it to the real name,
 * so a reader that knows the name finds complete contents. path_ doubles as the mark of ownership:
 * an empty one means the folder has moved to another object.
 */
#include "musicbridge/private_temp_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "support/file_io.h"
#include "support/path_parts.h"

namespace orv {

std::string PrivateTempFolder::defaultBase() {
  const char* variable = std::getenv("TMPDIR");
  if (variable != nullptr && variable[0] == '/') return variable;
  return "/tmp";
}

std::optional<PrivateTempFolder> PrivateTempFolder::make(const std::string& base) {
  std::string pattern = PathParts::join(base, "orvellion-XXXXXX");
  // mkdtemp overwrites the X's in place, so it needs a writable buffer that ends in a null
  // character.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) return std::nullopt;
  return PrivateTempFolder(std::string(buffer.data()));
}

PrivateTempFolder::PrivateTempFolder(PrivateTempFolder&& other) noexcept
    : path_(std::move(other.path_)) {
  // A moved-from string may still hold text; cleared, it makes this object's destructor return
  // early instead of deleting the new owner's folder.
  other.path_.clear();
}

PrivateTempFolder::~PrivateTempFolder() {
  if (path_.empty()) return;
  // This overload reports file system errors through the code, as throwing from a destructor would
  // end the program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::optional<std::string> PrivateTempFolder::write(std::string_view name,
                                                    std::span<const std::uint8_t> bytes) {
  // Refusing a slash keeps the file directly in the folder; refusing a leading dot rules out "."
  // and ".." and clashes with the hidden part files.
  if (name.empty() || name.find('/') != std::string_view::npos || name[0] == '.') {
    return std::nullopt;
  }
  const std::string target = PathParts::join(path_, name);
  const std::string partial = PathParts::join(path_, "." + std::string(name) + ".part");
  // O_EXCL makes the open fail when the part file exists, so two writes of one name at the same
  // time cannot fill the same file.
  const int fd = FileIO::openRetrying(partial.c_str(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  const bool written = FileIO::writeAll(fd, bytes.data(), bytes.size());
  // Closes even after a failed write, so the descriptor does not leak; an error reported only at
  // close also counts as a failed write.
  const bool closed = ::close(fd) == 0;
  // link(2) gives the file its name in one step and never takes a name
  // that is already there.
  const bool named = written && closed && ::link(partial.c_str(), target.c_str()) == 0;
  ::unlink(partial.c_str());
  if (!named) return std::nullopt;
  return target;
}

std::optional<std::string> PrivateTempFolder::write(std::string_view name, std::string_view text) {
  return write(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void PrivateTempFolder::remove(std::string_view name) {
  ::unlink(PathParts::join(path_, name).c_str());
}

}  // namespace orv

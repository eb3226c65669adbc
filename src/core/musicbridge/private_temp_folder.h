#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orv {

// A folder of this process's own under the temporary folder, made with
// mkdtemp (mode 0700), for files that another program reads while one
// operation runs (manifests, cover images). The shared temporary folder is
// open to every user; inside this one, names cannot be taken or swapped by
// anyone else. The folder and everything in it go when the object goes.
class PrivateTempFolder {
 public:
  // A new folder "orvellion-XXXXXX" under `base`; absent when it cannot be made.
  static std::optional<PrivateTempFolder> make(const std::string& base = defaultBase());
  // $TMPDIR when it is an absolute path, otherwise "/tmp".
  static std::string defaultBase();

  PrivateTempFolder(PrivateTempFolder&& other) noexcept;
  PrivateTempFolder& operator=(PrivateTempFolder&&) = delete;
  PrivateTempFolder(const PrivateTempFolder&) = delete;
  PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;
  ~PrivateTempFolder();

  const std::string& path() const { return path_; }

  // Writes a new file `name` (mode 0600) in one step: the bytes go into a
  // hidden file that then takes the name, so the name never shows a part of
  // them; a name already there is not replaced. Answers the file's path;
  // absent on failure, leaving nothing behind.
  std::optional<std::string> write(std::string_view name, std::span<const std::uint8_t> bytes);
  std::optional<std::string> write(std::string_view name, std::string_view text);
  // Removes a file written here; failures are ignored.
  void remove(std::string_view name);

 private:
  explicit PrivateTempFolder(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

}  // namespace orv

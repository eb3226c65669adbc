#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/lookup_file_fetching.h"
#include "support/settings_store.h"

namespace orv {

// The catalogue files of one folder: the name "a/41c2" is the file
// <folder>/a/41c2.xz.
class LookupFolderSource final : public LookupFileFetching {
 public:
  // The setting that names the catalogue folder; the match pipeline answers
  // from the catalogue in place of the MusicBrainz web service only when it
  // is set.
  static constexpr std::string_view folderSetting = "OrvellionCatalogueFolder";
  // The folder the settings name (trimmed); absent when none is set.
  static std::optional<std::string> folder(const SettingsStore& settings);

  // The largest catalogue file read: its rows are bounded far below what
  // such packed bytes hold (LookupFileContents::memoryLimit), and a stream
  // followed by padding would otherwise be read however long it is.
  static constexpr std::size_t byteLimit = 16u << 20;

  explicit LookupFolderSource(std::string folder);

  // The file's bytes; absent when nothing has its name. A name
  // that is no regular file (a folder, a pipe), a file larger than
  // byteLimit, or a file that cannot be read, throws
  // OrvellionError::ioFailure.
  std::optional<Bytes> fileData(const std::string& name) override;

  const std::string& folder() const { return folder_; }
  // Whether the folder itself is there (a folder not mounted is not).
  bool folderExists() const;

 private:
  std::string folder_;
};

}  // namespace orv

#pragma once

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

  explicit LookupFolderSource(std::string folder);

  // The file's bytes; absent when nothing has its name. A name
  // that is no regular file (a folder, a pipe), or a file that cannot be
  // read, throws OrvellionError::ioFailure.
  std::optional<Bytes> fileData(const std::string& name) override;

  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
};

}  // namespace orv

#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "support/settings_store.h"

namespace orv {

// The user's settings in the application's own settings file (an INI file
// written through QSettings). The file may hold a personal service key, so it
// is created readable by its owner only (0600) in a folder of the owner's
// (0700), and kept so after every write.
class QtSettingsStore final : public SettingsStore {
 public:
  // $XDG_CONFIG_HOME (when absolute, else ~/.config) + "/Orvellion/Orvellion.conf".
  static std::optional<std::string> defaultPath();

  explicit QtSettingsStore(std::string path);

  std::optional<std::string> string(const std::string& key) const override;
  void setString(const std::string& key, const std::string& value) override;
  void remove(const std::string& key) override;

  const std::string& path() const { return path_; }

 private:
  // Makes the folder and an empty private file before the first write.
  void prepareFile() const;
  void restrictFile() const;

  std::string path_;
  mutable std::mutex mutex_;
};

}  // namespace orv

/*
 * Finds the client key and the host in the settings, with their fallbacks, and stores a key the
 * user types. Values are trimmed as they are read, and a blank one counts as not set.
 */
#include "recognition/acoustid_config.h"

#include <cstdlib>

#include "support/text.h"

namespace orv::AcoustIDConfig {

std::optional<std::string> apiKey(const SettingsStore* settings,
                                  const std::optional<std::string>& environmentValue) {
  if (settings) {
    if (auto key = text::trimmedNonEmpty(settings->string(std::string(keySetting)))) return key;
  }
  return text::trimmedNonEmpty(environmentValue);
}

std::optional<std::string> apiKey(const SettingsStore* settings) {
  // getenv gives null for an unset variable, and a std::string must not be built from null, hence
  // the nullopt.
  const char* value = std::getenv(std::string(environmentVariable).c_str());
  return apiKey(settings, value ? std::optional<std::string>(value) : std::nullopt);
}

bool isPlausibleKey(std::string_view typed) {
  const std::string key = text::trim(std::string(typed));
  if (key.empty() || key.size() > 64) return false;
  for (char c : key) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

bool setKey(std::string_view typed, SettingsStore& in) {
  const std::string key = text::trim(std::string(typed));
  // This comes before the plausibility check, which refuses an empty text: in the other order a
  // cleared key box could not remove the setting.
  if (key.empty()) {
    in.remove(std::string(keySetting));
    return true;
  }
  if (!isPlausibleKey(key)) return false;
  in.setString(std::string(keySetting), key);
  return true;
}

std::string baseURL(const SettingsStore* settings) {
  std::string url = settings ? text::trim(settings->string(std::string(hostSetting)).value_or(""))
                             : std::string();
  while (!url.empty() && url.back() == '/') url.pop_back();
  // A setting of nothing but slashes is emptied by the loop above and gets the default as well.
  return url.empty() ? std::string(defaultBaseURL) : url;
}

}  // namespace orv::AcoustIDConfig

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/settings_store.h"

// The two keys of the fanart cover service. The project key identifies the
// application; it is never built in: it comes from the key file installed
// with the application or from the environment. The personal key is the
// user's own, kept in the settings. Both are read afresh for every look-up, so
// a changed file, environment or setting counts at once.
namespace orv::FanartConfig {

// The name of the key file among the application's installed resources.
inline constexpr std::string_view resourceName = "fanart-key";
// The environment variable read when the key file is missing or blank.
inline constexpr std::string_view environmentVariable = "FANART_API_KEY";
// The setting that holds the personal key.
inline constexpr std::string_view personalKeySetting = "OrvellionFanartPersonalKey";

// The project key: the trimmed text of `resourceFolder`/fanart-key when that
// file reads as UTF-8 and is not blank, else the trimmed FANART_API_KEY when
// not blank, else "".
std::string apiKey(const std::optional<std::string>& resourceFolder);

// The trimmed personal key, "" when none is stored.
std::string personalKey(const SettingsStore& in);

// The trimmed text the user typed, absent when that is empty.
std::optional<std::string> personalKeyToSave(std::string_view typed);

// Stores the trimmed key, or removes the setting when the text is blank.
void setPersonalKey(std::string_view typed, SettingsStore& in);

}  // namespace orv::FanartConfig

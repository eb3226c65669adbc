#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/settings_store.h"

// The AcoustID client key and host. The key is the user's own: it is never
// built in, and it comes from the settings or, failing that, from the
// environment. It is read afresh for every song, so a key entered while the
// application runs counts at once.
namespace orv::AcoustIDConfig {

// The setting that holds the user's key (the key box of the interface saves
// into it with setKey).
inline constexpr std::string_view keySetting = "OrvellionAcoustIDKey";
// The environment variable read when the setting holds no key.
inline constexpr std::string_view environmentVariable = "ACOUSTID_API_KEY";
// The setting that names the web service's host (scheme and host, no path);
// the default when it is blank.
inline constexpr std::string_view hostSetting = "OrvellionAcoustIDHost";
inline constexpr std::string_view defaultBaseURL = "https://api.acoustid.org";
// Where a user gets a free key.
inline constexpr std::string_view keyPageURL = "https://acoustid.org/new-application";

// The trimmed key of the setting, else the trimmed value of
// `environmentValue` (the environment variable's value as read by the
// caller); absent when both are blank. `settings` may be null.
std::optional<std::string> apiKey(const SettingsStore* settings,
                                  const std::optional<std::string>& environmentValue);
// The same with the process's own environment.
std::optional<std::string> apiKey(const SettingsStore* settings);

// Whether a typed key can be a client key: after trimming, 1 to 64 letters,
// digits, '-' or '_'. A key of other characters would not survive a form.
bool isPlausibleKey(std::string_view typed);
// Stores the trimmed key and answers true; a blank text removes the setting
// (true); an implausible key changes nothing (false).
bool setKey(std::string_view typed, SettingsStore& in);

// The host's base URL from the settings (trimmed, a trailing '/' dropped),
// the default when absent or blank.
std::string baseURL(const SettingsStore* settings);

}  // namespace orv::AcoustIDConfig

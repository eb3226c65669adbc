#pragma once

#include <string>

#include "support/settings_store.h"

// Where users and the services we ask reach the application's makers: the
// support address, a setting. The web clients name it in their User-Agents.
namespace orv::SupportContact {

// The address when the settings name none.
inline constexpr const char* defaultAddress = "support@orvellion.app";
// The setting that overrides it.
inline constexpr const char* addressSetting = "OrvellionSupportAddress";

// The trimmed address of the settings when present and not blank, otherwise
// the default.
std::string address(const SettingsStore& settings);

}  // namespace orv::SupportContact

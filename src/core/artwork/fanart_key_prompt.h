#pragma once

#include <string>

// The texts of the alert in which the user enters a personal key for the
// fanart cover service. The window itself is the interface's; it shows the
// texts, puts `fieldPlaceholder` in an empty field, saves the field with
// FanartConfig::setPersonalKey on the first button and opens `keyPageURL` on
// the third.
namespace orv::FanartKeyPrompt {

struct Texts {
  std::string messageText;
  std::string informativeText;
  std::string fieldPlaceholder;
  std::string fieldToolTip;
  // In button order: Save (the default button), Cancel, Get a Key….
  std::string saveTitle, saveToolTip;
  std::string cancelTitle, cancelToolTip;
  std::string getKeyTitle, getKeyToolTip;
};

// The service's own name for itself.
inline constexpr const char* defaultDisplayName = "fanart.tv";
// The page where a user creates a personal key.
inline constexpr const char* defaultKeyPageURL = "https://fanart.tv/get-an-api-key/";

// The texts with the service named `displayName`; with `refused`, they say
// that the service refused the stored key and how to get another.
Texts texts(const std::string& displayName = defaultDisplayName, bool refused = false);

}  // namespace orv::FanartKeyPrompt

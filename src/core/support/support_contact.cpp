/*
 * Looks the address up on each call, so a changed setting takes effect next time.
 */
#include "support/support_contact.h"

#include "support/text.h"

namespace orv::SupportContact {

std::string address(const SettingsStore& settings) {
  return text::trimmedNonEmpty(settings.string(addressSetting)).value_or(defaultAddress);
}

}  // namespace orv::SupportContact

#include "shell/legacy_defaults.h"

namespace orv::LegacyDefaults {

std::vector<std::string> removeClassicLayoutLeftovers(SettingsStore& from) {
  std::vector<std::string> held;
  for (const auto& key : classicLayoutKeys)
    if (from.string(key)) held.push_back(key);
  for (const auto& key : held) from.remove(key);
  return held;
}

}  // namespace orv::LegacyDefaults

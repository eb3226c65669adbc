/*
 * Keeps settings in a map, with each method holding the one mutex throughout.
 */
#include "support/settings_store.h"

namespace orv {

std::optional<std::string> InMemorySettingsStore::string(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  // The copy is made under the lock, so later changes cannot reach the caller's value.
  return found->second;
}

void InMemorySettingsStore::setString(const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  values_[key] = value;
}

void InMemorySettingsStore::remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  values_.erase(key);
}

}  // namespace orv

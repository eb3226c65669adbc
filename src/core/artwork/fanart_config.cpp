/*
 * Looks up the two fanart keys and stores the personal one. apiKey tries the key file through
 * keyFromResource and then the environment, so a file that is missing, blank or badly encoded is
 * passed over without an error.
 */
#include "artwork/fanart_config.h"

#include <cstdlib>

#include "support/file_io.h"
#include "support/text.h"

namespace orv::FanartConfig {
namespace {

bool isValidUtf8(std::string_view bytes) {
  // Reading replaces every bad sequence, so a text that does not come back
  // unchanged was not UTF-8.
  return text::fromUtf32(text::toUtf32(bytes)) == bytes;
}

std::optional<std::string> keyFromResource(const std::optional<std::string>& resourceFolder) {
  if (!resourceFolder || resourceFolder->empty()) return std::nullopt;
  auto bytes = FileIO::readFile(*resourceFolder + "/" + std::string(resourceName));
  if (!bytes) return std::nullopt;
  // The view borrows from `bytes`, so the text is copied into a string before the function
  // returns.
  std::string_view content(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!isValidUtf8(content)) return std::nullopt;
  return text::trimmedNonEmpty(std::string(content));
}

}  // namespace

std::string apiKey(const std::optional<std::string>& resourceFolder) {
  if (auto key = keyFromResource(resourceFolder)) return *key;
  // getenv needs a terminated string, which a string_view does not promise. The returned pointer
  // belongs to the environment, so its text is copied at once.
  const char* value = std::getenv(std::string(environmentVariable).c_str());
  if (value) {
    if (auto key = text::trimmedNonEmpty(std::string(value))) return *key;
  }
  return "";
}

std::string personalKey(const SettingsStore& in) {
  return text::trim(in.string(std::string(personalKeySetting)).value_or(""));
}

std::optional<std::string> personalKeyToSave(std::string_view typed) {
  return text::trimmedNonEmpty(std::string(typed));
}

void setPersonalKey(std::string_view typed, SettingsStore& in) {
  if (auto key = personalKeyToSave(typed)) {
    in.setString(std::string(personalKeySetting), *key);
  } else {
    in.remove(std::string(personalKeySetting));
  }
}

}  // namespace orv::FanartConfig

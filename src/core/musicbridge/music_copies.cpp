/*
 * Reads and rewrites two stored JSON texts: a list of path and persistent ID pairs, and an object
 * from path key to field names. Nothing is saved here: functions return changed values, and
 * copiesValue and carriedValue turn them into text for the caller to store. Paths are compared
 * through pathKey, while a copy keeps its path as given. New copies go to the end of the list, and
 * that order decides lookups and what is cut at the limit.
 */
#include "musicbridge/music_copies.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "support/text.h"

namespace orv::MusicCopies {
namespace {

using nlohmann::json;

constexpr std::string_view dataVolume = "/System/Volumes/Data";

std::optional<json> parsed(const std::optional<std::string>& stored) {
  if (!stored) return std::nullopt;
  // With exceptions switched off, broken JSON comes back as a discarded value and is then treated
  // like an absent text.
  json value = json::parse(*stored, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

bool isListOfTexts(const json& value) {
  return value.is_array() &&
         std::all_of(value.begin(), value.end(), [](const json& e) { return e.is_string(); });
}

// Texts that are not valid UTF-8 are stored with U+FFFD in place of the bad
// bytes rather than failing the whole value.
std::string dumped(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

// Brings spellings of one path to a single key: "/System/Volumes/Data/Users/a/" and "/Users/a"
// both give "/Users/a". The NFC step makes composed and decomposed accents equal.
std::string pathKey(std::string_view path) {
  std::string key(path);
  // The test includes the slash, so "/System/Volumes/Database" is left alone; the erased part
  // excludes it, so the key still starts with one.
  if (text::startsWith(key, std::string(dataVolume) + "/")) key.erase(0, dataVolume.size());
  if (key.size() > 1 && key.back() == '/') key.pop_back();
  return text::nfc(key);
}

std::vector<Copy> entries(const std::optional<std::string>& storedCopies) {
  const auto value = parsed(storedCopies);
  if (!value || !value->is_array()) return {};
  // A row that is not a list of texts voids the whole value, whereas a row of the wrong length or
  // with an empty text is merely skipped below.
  if (!std::all_of(value->begin(), value->end(), isListOfTexts)) return {};
  std::vector<Copy> copies;
  for (const json& row : *value) {
    if (row.size() != 2) continue;
    auto path = row[0].get<std::string>();
    auto id = row[1].get<std::string>();
    if (path.empty() || id.empty()) continue;
    copies.push_back({std::move(path), std::move(id)});
  }
  return copies;
}

std::optional<std::string> persistentID(std::string_view path,
                                        const std::optional<std::string>& storedCopies) {
  const std::string key = pathKey(path);
  const auto copies = entries(storedCopies);
  // Searches from the end, so the most recently remembered copy wins if several share a key.
  for (auto copy = copies.rbegin(); copy != copies.rend(); ++copy) {
    if (pathKey(copy->path) == key) return copy->persistentID;
  }
  return std::nullopt;
}

std::vector<Copy> syncPairs(const std::optional<std::string>& storedCopies,
                            const std::set<std::string>& libraryIDs,
                            const std::function<bool(const std::string&)>& fileExists) {
  std::vector<Copy> pairs;
  for (Copy& copy : entries(storedCopies)) {
    // The ID is tested first, so the file check runs only for copies that are still in the
    // library.
    if (libraryIDs.count(copy.persistentID) > 0 && fileExists(copy.path)) {
      pairs.push_back(std::move(copy));
    }
  }
  return pairs;
}

std::vector<Copy> forgetting(std::string_view path,
                             const std::optional<std::string>& storedCopies) {
  const std::string key = pathKey(path);
  std::vector<Copy> kept;
  for (Copy& copy : entries(storedCopies)) {
    if (pathKey(copy.path) != key) kept.push_back(std::move(copy));
  }
  return kept;
}

std::vector<Copy> remembering(std::string_view path, std::string_view persistentID,
                              const std::optional<std::string>& storedCopies) {
  // Forgetting the path first leaves one entry for its key and moves a copy remembered again to
  // the newest place.
  std::vector<Copy> copies = forgetting(path, storedCopies);
  copies.push_back({std::string(path), std::string(persistentID)});
  if (copies.size() > maximumCopies) {
    // The oldest copies stand in front, so cutting there keeps the newest ones.
    copies.erase(copies.begin(), copies.end() - static_cast<std::ptrdiff_t>(maximumCopies));
  }
  return copies;
}

CarriedMap carriedMap(const std::optional<std::string>& storedCarried) {
  const auto value = parsed(storedCarried);
  if (!value || !value->is_object()) return {};
  CarriedMap map;
  for (const auto& [key, fields] : value->items()) {
    // One malformed entry empties the whole map, including the entries already read.
    if (!isListOfTexts(fields)) return {};
    map[key] = fields.get<std::vector<std::string>>();
  }
  return map;
}

std::set<std::string> carried(std::string_view path, const CarriedMap& map) {
  // The map is searched by key, so its entries must have been stored under pathKey, as
  // recordingCarried does.
  const auto found = map.find(pathKey(path));
  if (found == map.end()) return {};
  return {found->second.begin(), found->second.end()};
}

std::set<std::string> carried(std::string_view path,
                              const std::optional<std::string>& storedCarried) {
  return carried(path, carriedMap(storedCarried));
}

CarriedMap recordingCarried(const std::vector<CarriedFields>& batch,
                            const std::optional<std::string>& storedCarried,
                            const std::optional<std::string>& storedCopies) {
  CarriedMap map = carriedMap(storedCarried);
  for (const CarriedFields& pair : batch) {
    std::vector<std::string> fields = pair.fields;
    // std::unique removes only neighbouring duplicates and so needs the sorted order. The list
    // then replaces any earlier one for the path; the two are not merged.
    std::sort(fields.begin(), fields.end());
    fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
    map[pathKey(pair.path)] = std::move(fields);
  }
  // Entries without a remembered copy are dropped, including those just added, so storedCopies
  // must already hold the batch's copies. Absent or unreadable copies empty the map.
  std::set<std::string> remembered;
  for (const Copy& copy : entries(storedCopies)) remembered.insert(pathKey(copy.path));
  std::erase_if(map, [&](const auto& entry) { return remembered.count(entry.first) == 0; });
  return map;
}

std::string copiesValue(const std::vector<Copy>& copies) {
  // Starting from an explicit array makes an empty list come out as [] and not as null;
  // carriedValue does the same with its object.
  json rows = json::array();
  for (const Copy& copy : copies) rows.push_back(json::array({copy.path, copy.persistentID}));
  return dumped(rows);
}

std::string carriedValue(const CarriedMap& map) {
  json object = json::object();
  for (const auto& [key, fields] : map) object[key] = fields;
  return dumped(object);
}

}  // namespace orv::MusicCopies

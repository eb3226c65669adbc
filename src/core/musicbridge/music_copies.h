#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The memory of Music copies: which Music track (by its persistent ID) is the
// copy of which file, and which fields the application has carried to each
// copy. The two values are stored as JSON texts in the settings; every
// function here takes them as they were read (absent allowed) and never
// fails: a value of another shape reads as empty.
//
//   copies  (OrvellionMusicCopies):     [["/path/a.mp3", "PID"], ...], newest last
//   carried (OrvellionMusicCopyFields): {"<path key>": ["artist", "name"], ...}
namespace orv::MusicCopies {

inline constexpr std::string_view copiesKey = "OrvellionMusicCopies";
inline constexpr std::string_view carriedKey = "OrvellionMusicCopyFields";
// The copies list keeps this many of its newest rows.
inline constexpr std::size_t maximumCopies = 5000;

// A file and the persistent ID of its Music copy.
struct Copy {
  std::string path;
  std::string persistentID;
  friend bool operator==(const Copy&, const Copy&) = default;
};

// The fields now carried to the copy of one file.
struct CarriedFields {
  std::string path;
  std::vector<std::string> fields;
};

// Path key -> sorted field names.
using CarriedMap = std::map<std::string, std::vector<std::string>>;

// The comparison form of a path: a leading "/System/Volumes/Data" dropped
// before a "/", one trailing "/" dropped from a path longer than "/", then
// canonically composed (NFC). Equal keys name the same file.
std::string pathKey(std::string_view path);

// The rows that hold exactly two non-empty texts, in stored order.
std::vector<Copy> entries(const std::optional<std::string>& storedCopies);

// The persistent ID of the newest row whose path has the key of `path`.
std::optional<std::string> persistentID(std::string_view path,
                                        const std::optional<std::string>& storedCopies);

// The rows, in stored order, whose ID is in the library and whose file exists.
std::vector<Copy> syncPairs(const std::optional<std::string>& storedCopies,
                            const std::set<std::string>& libraryIDs,
                            const std::function<bool(const std::string&)>& fileExists);

// The rows without any for the key of `path`.
std::vector<Copy> forgetting(std::string_view path, const std::optional<std::string>& storedCopies);
// The same with [path, persistentID] appended as the newest row, keeping the
// newest maximumCopies rows.
std::vector<Copy> remembering(std::string_view path, std::string_view persistentID,
                              const std::optional<std::string>& storedCopies);

// The stored carried map; empty unless it is a map of lists of texts.
CarriedMap carriedMap(const std::optional<std::string>& storedCarried);
// The fields stored under the key of `path`.
std::set<std::string> carried(std::string_view path, const CarriedMap& map);
std::set<std::string> carried(std::string_view path,
                              const std::optional<std::string>& storedCarried);

// The carried map with each pair of `batch` stored (fields sorted by
// character codes; a later pair for the same key wins), less every key that
// is not the key of a remembered copy.
CarriedMap recordingCarried(const std::vector<CarriedFields>& batch,
                            const std::optional<std::string>& storedCarried,
                            const std::optional<std::string>& storedCopies);

// The texts to store.
std::string copiesValue(const std::vector<Copy>& copies);
std::string carriedValue(const CarriedMap& map);

}  // namespace orv::MusicCopies

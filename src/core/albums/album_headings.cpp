#include "albums/album_headings.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <unordered_map>

#include "albums/compilation_detection.h"
#include "model/tag_set.h"
#include "support/numbers.h"
#include "support/text.h"
#include "textkeys/album_keys.h"
#include "textkeys/artwork_text_keys.h"

namespace orv::AlbumHeading {
namespace {

// Groups of row indexes; the root of a group is its smallest index.
class RowGroups {
 public:
  explicit RowGroups(std::size_t count) : parent_(count) {
    std::iota(parent_.begin(), parent_.end(), std::size_t{0});
  }

  std::size_t find(std::size_t row) {
    while (parent_[row] != row) {
      parent_[row] = parent_[parent_[row]];
      row = parent_[row];
    }
    return row;
  }

  void join(std::size_t a, std::size_t b) {
    const std::size_t rootA = find(a);
    const std::size_t rootB = find(b);
    if (rootA == rootB) return;
    if (rootA < rootB) {
      parent_[rootB] = rootA;
    } else {
      parent_[rootA] = rootB;
    }
  }

 private:
  std::vector<std::size_t> parent_;
};

std::optional<std::string> keepEntry(const std::vector<std::optional<std::string>>& keep,
                                     std::size_t row) {
  return row < keep.size() ? keep[row] : std::nullopt;
}

std::string decimal(std::size_t value) {
  return numbers::format(static_cast<std::int64_t>(value));
}

}  // namespace

std::optional<Facts> facts(const std::optional<std::string>& album,
                           const std::optional<std::string>& albumArtist,
                           const std::optional<std::string>& artist,
                           const std::vector<std::string>& creditedArtists,
                           const std::optional<bool>& compilation,
                           const std::optional<ReleaseGroupRef>& landingGroup) {
  const std::optional<std::string> name = TagNormalization::trimmedNonEmpty(album);
  if (!name) return std::nullopt;

  std::optional<ReleaseGroupRef> landing;
  if (landingGroup) {
    const std::string nameTitleKey = AlbumKeys::albumTitleKey(name);
    if (!nameTitleKey.empty() &&
        nameTitleKey == AlbumKeys::albumTitleKey(landingGroup->title.value_or(""))) {
      landing = landingGroup;
    }
  }

  const bool variousAlbumArtist = CompilationDetection::isVariousArtistsName(albumArtist);
  const std::optional<std::string> albumArtistPrimary =
      variousAlbumArtist ? std::nullopt : ArtworkSource::primaryArtistName(albumArtist);

  Facts result;
  if (landing) {
    result.isVarious = landing->isVariousArtists.value_or(false);
  } else {
    result.isVarious =
        variousAlbumArtist || (compilation.value_or(false) && !albumArtistPrimary.has_value());
  }
  if (!result.isVarious) {
    const std::optional<std::string> sources[] = {
        albumArtistPrimary,
        creditedArtists.empty() ? std::nullopt : std::optional<std::string>(creditedArtists[0]),
        ArtworkSource::primaryArtistName(artist),
    };
    for (const std::optional<std::string>& source : sources) {
      std::string key = AlbumKeys::spacelessArtistKey(source);
      if (key.empty() || std::find(result.artistKeys.begin(), result.artistKeys.end(), key) !=
                             result.artistKeys.end()) {
        continue;
      }
      result.artistKeys.push_back(std::move(key));
    }
  }
  result.nameKey = text::lowercased(*name);
  if (landing) result.namedGroupID = landing->id;
  result.hasEvidence = result.isVarious || landing.has_value() || albumArtistPrimary.has_value();
  return result;
}

std::vector<std::string> owners(const std::vector<Facts>& rows,
                                const std::vector<std::optional<std::string>>& keep,
                                bool nameUnknown) {
  const std::size_t count = rows.size();
  const bool anyVarious =
      std::any_of(rows.begin(), rows.end(), [](const Facts& row) { return row.isVarious; });
  const std::string variousOwner(kVariousArtistsOwner);

  const bool anyNamedGroup =
      std::any_of(rows.begin(), rows.end(), [](const Facts& row) { return row.namedGroupID; });
  if (nameUnknown && !anyNamedGroup) {
    std::optional<std::string> fallback;
    for (const std::optional<std::string>& entry : keep) {
      if (entry) {
        fallback = entry;
        break;
      }
    }
    const std::string common = fallback ? *fallback : (anyVarious ? variousOwner : std::string());
    std::vector<std::string> result;
    result.reserve(count);
    for (std::size_t row = 0; row < count; ++row) {
      result.push_back(keepEntry(keep, row).value_or(common));
    }
    return result;
  }

  RowGroups groups(count);
  std::optional<std::size_t> firstVarious;
  std::unordered_map<std::string, std::size_t> firstWithGroup;
  std::unordered_map<std::string, std::size_t> firstWithArtist;
  for (std::size_t row = 0; row < count; ++row) {
    const Facts& info = rows[row];
    if (info.isVarious) {
      if (firstVarious) {
        groups.join(row, *firstVarious);
      } else {
        firstVarious = row;
      }
    }
    if (info.namedGroupID) {
      const auto [it, inserted] = firstWithGroup.try_emplace(*info.namedGroupID, row);
      if (!inserted) groups.join(row, it->second);
    }
    for (const std::string& key : info.artistKeys) {
      const auto [it, inserted] = firstWithArtist.try_emplace(key, row);
      if (!inserted) groups.join(row, it->second);
    }
  }

  struct Group {
    bool evidence = false;
    bool various = false;
    std::optional<std::string> keep;  // of the group's lowest row that has one
    std::optional<std::string> generated;
  };
  std::map<std::size_t, Group> byRoot;
  for (std::size_t row = 0; row < count; ++row) {
    Group& group = byRoot[groups.find(row)];
    group.evidence = group.evidence || rows[row].hasEvidence;
    group.various = group.various || rows[row].isVarious;
    if (!group.keep) group.keep = keepEntry(keep, row);
  }

  std::set<std::string> used;
  for (const std::optional<std::string>& entry : keep) {
    if (entry) used.insert(*entry);
  }
  auto generatedKey = [&](std::size_t root, Group& group) -> const std::string& {
    if (!group.generated) {
      const Facts& info = rows[root];
      std::string key;
      if (!info.artistKeys.empty()) {
        key = info.artistKeys.front();
      } else {
        key = "album ";
        key += info.namedGroupID.value_or(decimal(root));
      }
      if (key == kVariousArtistsOwner || key.empty() || used.count(key) > 0) {
        key += ' ';
        key += decimal(root);
      }
      used.insert(key);
      group.generated = std::move(key);
    }
    return *group.generated;
  };

  std::vector<std::string> result;
  result.reserve(count);
  for (std::size_t row = 0; row < count; ++row) {
    if (std::optional<std::string> own = keepEntry(keep, row)) {
      result.push_back(std::move(*own));
      continue;
    }
    const std::size_t root = groups.find(row);
    Group& group = byRoot[root];
    if (group.keep) {
      result.push_back(*group.keep);
    } else if (group.various) {
      result.push_back(variousOwner);
    } else if (group.evidence) {
      result.push_back(generatedKey(root, group));
    } else {
      result.push_back(anyVarious ? variousOwner : std::string());
    }
  }
  return result;
}

std::optional<std::string> headingArtist(const std::optional<std::string>& owner,
                                         const std::vector<HeadingRow>& rows) {
  if (owner == kVariousArtistsOwner) return std::string(CompilationDetection::kVariousArtists);
  for (const HeadingRow& row : rows) {
    if (CompilationDetection::isVariousArtistsName(row.albumArtist)) continue;
    if (std::optional<std::string> albumArtist =
            TagNormalization::trimmedNonEmpty(row.albumArtist)) {
      return albumArtist;
    }
  }
  std::optional<std::string> first;
  std::optional<std::string> firstKey;
  for (const HeadingRow& row : rows) {
    const std::optional<std::string> primary = ArtworkSource::primaryArtistName(row.artist);
    if (!primary) return std::nullopt;
    const std::string key = AlbumKeys::spacelessArtistKey(primary);
    if (!first) {
      first = primary;
      firstKey = key;
    } else if (key != *firstKey) {
      return std::nullopt;
    }
  }
  return first;
}

std::vector<std::string> displayTitles(const std::vector<Heading>& headings) {
  std::vector<std::string> clashKeys;
  clashKeys.reserve(headings.size());
  std::unordered_map<std::string, std::size_t> counts;
  for (const Heading& heading : headings) {
    const std::size_t separator = heading.key.find(kKeySeparator);
    std::string clashKey = separator == std::string::npos ? text::lowercased(heading.title)
                                                          : heading.key.substr(0, separator);
    ++counts[clashKey];
    clashKeys.push_back(std::move(clashKey));
  }
  std::vector<std::string> titles;
  titles.reserve(headings.size());
  for (std::size_t i = 0; i < headings.size(); ++i) {
    std::string title = headings[i].title;
    const std::string artist = headings[i].artist ? text::trim(*headings[i].artist) : std::string();
    if (counts[clashKeys[i]] >= 2 && !artist.empty()) title += " - " + artist;
    titles.push_back(std::move(title));
  }
  return titles;
}

}  // namespace orv::AlbumHeading

/*
 * Reduces artist names and album titles to comparison keys and decides from those keys and the
 * release groups' flags. Group and forced decisions yield a `Decision`, whereas the album checks
 * answer yes or no about one landing or kept album. Flags that are absent count as false
 * throughout, and a name or title whose key is empty is treated as no evidence, never as a match.
 */
#include "albums/compilation_detection.h"

#include <algorithm>
#include <unordered_set>

#include "artwork/artwork_source.h"
#include "matching/candidate_selection.h"
#include "support/text.h"
#include "textkeys/album_keys.h"

namespace orv::CompilationDetection {
namespace {

struct NameTables {
  std::vector<std::string> keys;
  std::vector<std::string> names;
  std::unordered_set<std::string> keySet;
  std::unordered_set<std::string> nameSet;  // NFC forms
};

const NameTables& tables() {
  // A function-local static is built once, on the first call, even when threads race for it, and
  // lives until the program ends, so references handed out by the accessors stay valid.
  static const NameTables built = [] {
    NameTables t;
    t.keys = {
        "various artists",
        "va",
        "v a",
        "various artist",
        "various artistes",
        "varios artistas",
        "artistas varios",
        "varios interpretes",
        "interpretes diversos",
        "verschiedene interpreten",
        "verschiedene interpret innen",
        "verschiedene kunstler",
        "versch kunstler",
        "diverse interpreten",
        "artistes divers",
        "artistes varies",
        "multi interpretes",
        "multi artistes",
        "artisti vari",
        "vari artisti",
        "aa vv",
        "aavv",
        "a a v v",
        "vv aa",
        "diverse artiesten",
        "blandade artister",
        "diverse artister",
        "diverse artistar",
        "diverse kunstnere",
        "eri esittajia",
        "rozni wykonawcy",
        "rozni artysci",
        "ruzni interpreti",
        "diversos artistes",
        "hainbat artista",
        "ivairus atlikejai",
    };
    t.names = {
        "ヴァリアス・アーティスト",
        "さまざまなアーティスト",
        "群星",
        "여러 아티스트",
        "различные исполнители",
        "разные артисты",
        "різні виконавці",
        "различни изпълнители",
        "διάφοροι καλλιτέχνες",
        "אמנים שונים",
        "אומנים שונים",
        "مختلف الفنانين",
        "هنرمندان مختلف",
        "รวมศิลปิน",
        "หลากหลายศิลปิน",
        "çeşitli sanatçılar",
        "razni izvođači",
    };
    t.keySet.insert(t.keys.begin(), t.keys.end());
    // The lookup lower-cases its input and then brings it to NFC, so an entry added to `names`
    // must already be lower case; its composition does not matter.
    for (const std::string& name : t.names) t.nameSet.insert(text::nfc(name));
    return t;
  }();
  return built;
}

bool isVariousArtistsKey(const std::optional<std::string>& name) {
  // Compares with the one English key and does not consult the table; the other listed spellings
  // are recognised only by `isVariousArtistsName`.
  return ArtworkSource::artistFoldKey(name) == kVariousArtistsKey;
}

bool isTrue(const std::optional<bool>& flag) {
  return flag.value_or(false);
}

bool hasCompilationType(const ReleaseGroupRef& group) {
  return std::any_of(
      group.secondaryTypes.begin(), group.secondaryTypes.end(), [](const std::string& type) {
        return text::fold(type, {.caseInsensitive = true}) == kCompilationSecondaryType;
      });
}

// The first credited artist, or the credit when no artist is listed.
std::optional<std::string> firstArtistOrCredit(const std::optional<std::string>& artistCredit,
                                               const std::vector<std::string>& artists) {
  if (artists.empty()) return artistCredit;
  return artists.front();
}

std::vector<std::string> distinctPrimaryArtistKeys(const std::vector<Member>& members) {
  std::vector<std::string> keys;
  for (const Member& member : members) {
    std::string key =
        ArtworkSource::artistFoldKey(firstArtistOrCredit(member.artistCredit, member.artists));
    if (key.empty()) continue;
    // The scan keeps keys in order of first appearance: songs keyed a, b, a give {a, b}.
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
  }
  return keys;
}

// Spaces and tabs (not line breaks) trimmed from both ends.
std::string trimBlanks(std::string_view s) {
  // Trimming works on code points because several of these blanks, such as U+3000, take more than
  // one byte in UTF-8.
  const std::u32string scalars = text::toUtf32(s);
  auto isBlank = [](char32_t c) {
    return c == U'\t' || c == U' ' || c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x202F || c == 0x205F || c == 0x3000;
  };
  std::size_t start = 0;
  std::size_t end = scalars.size();
  while (start < end && isBlank(scalars[start])) ++start;
  while (end > start && isBlank(scalars[end - 1])) --end;
  return text::fromUtf32(std::u32string_view(scalars).substr(start, end - start));
}

std::vector<std::string> nameWords(std::string_view s) {
  // Both ampersands, plain and full-width, become the word "and" before normalising, so "Salt &
  // Pepper" and "Salt and Pepper" yield the same words; any empty pieces from the extra spaces are
  // dropped below.
  std::string spelled = text::replaceAll(s, "&", " and ");
  spelled = text::replaceAll(spelled, "\uFF06", " and ");
  std::vector<std::string> words;
  for (std::string& word : text::split(CandidateSelection::norm(std::string_view(spelled)), " ")) {
    if (!word.empty()) words.push_back(std::move(word));
  }
  return words;
}

}  // namespace

const std::vector<std::string>& variousArtistsKeys() {
  return tables().keys;
}
const std::vector<std::string>& variousArtistsNames() {
  return tables().names;
}

bool isVariousArtistsName(const std::optional<std::string>& name) {
  const NameTables& t = tables();
  // Spellings that survive folding are found by key; the second lookup needs the unfolded name.
  if (t.keySet.count(ArtworkSource::artistFoldKey(name)) > 0) return true;
  const std::optional<std::string> trimmed = TagNormalization::trimmedNonEmpty(name);
  if (!trimmed) return false;
  return t.nameSet.count(text::nfc(text::lowercased(*trimmed))) > 0;
}

Decision decideForGroup(const std::vector<Member>& members) {
  if (members.empty()) return {};
  const bool hasVariousArtistsRelease =
      std::any_of(members.begin(), members.end(), [](const Member& member) {
        return member.chosenReleaseGroup && hasCompilationType(*member.chosenReleaseGroup) &&
               isTrue(member.chosenReleaseGroup->isVariousArtists);
      });
  const std::vector<std::string> keys = distinctPrimaryArtistKeys(members);
  // Differing artists are enough by themselves: three songs keyed a, a, b leave two keys, and the
  // group becomes a compilation whatever its release groups say.
  if (keys.size() > 1 || (keys.size() == 1 && keys.front() == kVariousArtistsKey)) {
    return {true, std::string(kVariousArtists)};
  }
  // At most one artist key is left here, so a various-artists release marks the album but the
  // album artist comes from the first song; a blank name there leaves it absent, which means
  // unchanged.
  if (!hasVariousArtistsRelease) return {};
  const Member& first = members.front();
  return {true, TagNormalization::trimmedNonEmpty(
                    firstArtistOrCredit(first.artistCredit, first.artists))};
}

Decision forcedCompilation(const std::optional<std::string>& artistCredit,
                           const std::vector<std::string>& artists,
                           const std::optional<std::string>& currentAlbumArtist) {
  // The order ranks the sources: a Various Artists credit beats even an album artist the file
  // already has, and an existing album artist beats the song's artist by being left alone.
  if (isVariousArtistsKey(artistCredit)) return {true, std::string(kVariousArtists)};
  if (TagNormalization::trimmedNonEmpty(currentAlbumArtist)) return {true, std::nullopt};
  return {true, TagNormalization::trimmedNonEmpty(firstArtistOrCredit(artistCredit, artists))};
}

bool isCompilationReleaseGroup(const std::optional<ReleaseGroupRef>& group) {
  return group && hasCompilationType(*group);
}

bool isVariousArtistsCompilation(const std::optional<ReleaseGroupRef>& group) {
  return group && hasCompilationType(*group) && isTrue(group->isVariousArtists);
}

bool isOwnArtistBestOf(const ReleaseGroupRef& group) {
  return hasCompilationType(group) && isTrue(group.isCreditedToSongArtist) &&
         !isTrue(group.isVariousArtists) && !isTrue(group.isBootleg);
}

bool clearsFileMark(const std::optional<std::string>& landingAlbum,
                    const std::optional<ReleaseGroupRef>& chosenReleaseGroup,
                    const std::optional<std::string>& artistCredit) {
  if (!chosenReleaseGroup) return false;
  const ReleaseGroupRef& group = *chosenReleaseGroup;
  if (isTrue(group.isVariousArtists)) return false;
  if (isVariousArtistsKey(artistCredit)) return false;
  const std::optional<std::string> landing = TagNormalization::trimmedNonEmpty(landingAlbum);
  if (!landing) return false;
  const std::string landingKey = AlbumKeys::albumTitleKey(landing);
  // Two titles that both reduce to nothing would otherwise compare equal below.
  if (landingKey.empty()) return false;
  if (AlbumKeys::albumTitleKey(group.title.value_or("")) != landingKey) return false;
  return CandidateSelection::isStudioOrSoundtrackAlbum(group) || isOwnArtistBestOf(group) ||
         CandidateSelection::isOwnPlainEP(group);
}

bool landsOnOwnArtistsAlbum(const std::optional<std::string>& landingAlbum,
                            const std::vector<ReleaseGroupRef>& releaseGroups,
                            const std::optional<std::string>& artistCredit) {
  if (isVariousArtistsKey(artistCredit)) return false;
  const std::optional<std::string> landing = TagNormalization::trimmedNonEmpty(landingAlbum);
  if (!landing) return false;
  const std::string landingKey = AlbumKeys::albumTitleKey(landing);
  if (landingKey.empty()) return false;
  bool anyMatching = false;
  for (const ReleaseGroupRef& group : releaseGroups) {
    // Groups with another title are skipped; among those that match, one counterexample settles
    // the answer, since the title alone cannot tell which of them the song lands on.
    if (AlbumKeys::albumTitleKey(group.title.value_or("")) != landingKey) continue;
    anyMatching = true;
    if (!isTrue(group.isCreditedToSongArtist) || isTrue(group.isVariousArtists)) return false;
  }
  return anyMatching;
}

std::optional<std::int64_t> groupDiscTotal(const std::vector<TagPair>& pairs) {
  std::optional<std::int64_t> largest;
  auto take = [&largest](const std::optional<std::int64_t>& value) {
    if (value && (!largest || *value > *largest)) largest = value;
  };
  for (const TagPair& pair : pairs) {
    const TagSet current = TagNormalization::normalized(pair.current);
    const TagSet proposed = TagNormalization::normalized(pair.proposed);
    // The choice between proposal and file is made per field and before the maximum: a proposed
    // total of 2 hides a file total of 5. Disc numbers count as well, so a song on disc 3 without
    // a total raises the result to at least 3.
    take(proposed.discNumber ? proposed.discNumber : current.discNumber);
    take(proposed.discTotal ? proposed.discTotal : current.discTotal);
  }
  return largest;
}

// The album as given comes first because `keptAlbumIsOwnArtists` stops at the first form it finds;
// the shortened forms are fallbacks.
std::vector<std::string> ownAlbumNameForms(std::string_view album, std::string_view owner) {
  std::vector<std::string> forms{std::string(album)};
  const std::string stripped = trimBlanks(CandidateSelection::stripParentheticals(album));
  // A title wholly in brackets may have nothing left to look up, and a form equal to the album
  // would only repeat the search.
  if (!CandidateSelection::norm(std::string_view(stripped)).empty() &&
      !text::canonicallyEqual(stripped, album)) {
    forms.push_back(stripped);
  }
  const std::vector<std::string> ownerWords = nameWords(owner);
  const std::vector<std::string> albumWords = nameWords(album);
  // The owner must match as whole leading words, and strictly fewer of them than the album has: a
  // self-titled album would otherwise leave an empty form. With owner "Red Kites" and album "Red
  // Kites Live", two words match and the last one remains, in its normalised spelling.
  if (!ownerWords.empty() && ownerWords.size() < albumWords.size() &&
      std::equal(ownerWords.begin(), ownerWords.end(), albumWords.begin())) {
    forms.push_back(text::join(
        std::vector<std::string>(
            albumWords.begin() + static_cast<std::ptrdiff_t>(ownerWords.size()), albumWords.end()),
        " "));
  }
  return forms;
}

bool keptAlbumIsOwnArtists(const std::optional<std::string>& album,
                           const std::optional<std::string>& owner,
                           const std::vector<std::string>& songArtists,
                           const std::optional<std::string>& songCredit,
                           const std::vector<AlbumRef>& ownerAlbums) {
  const std::optional<std::string> trimmedAlbum = TagNormalization::trimmedNonEmpty(album);
  const std::optional<std::string> trimmedOwner = TagNormalization::trimmedNonEmpty(owner);
  if (!trimmedAlbum || !trimmedOwner) return false;
  const std::string ownerKey = ArtworkSource::artistFoldKey(trimmedOwner);
  if (ownerKey == kVariousArtistsKey) return false;

  std::vector<std::string> songKeys;
  if (songCredit) songKeys.push_back(ArtworkSource::artistFoldKey(songCredit));
  for (const std::string& artist : songArtists) {
    songKeys.push_back(ArtworkSource::artistFoldKey(artist));
  }
  // Dropping empty keys also settles an owner whose own key is empty: the search below cannot find
  // it, and the answer is false.
  std::erase(songKeys, std::string());
  if (std::find(songKeys.begin(), songKeys.end(), ownerKey) == songKeys.end()) return false;

  for (const std::string& form : ownAlbumNameForms(*trimmedAlbum, *trimmedOwner)) {
    if (const std::optional<AlbumRef> found = ArtworkSource::albumRef(form, ownerAlbums)) {
      // The first form that is listed decides; a Various Artists entry gives false without trying
      // the later forms.
      return ArtworkSource::artistFoldKey(found->artistName) != kVariousArtistsKey;
    }
  }
  return false;
}

}  // namespace orv::CompilationDetection

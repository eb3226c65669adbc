/*
 * Cleans album titles and flags or judges the album references of a recording, and converts match
 * sources to and from text. The marking operations leave their input alone and return changed
 * copies. Both pass a newly flagged group's title through albumName, so flagging may also strip
 * brackets or drop the title. isPlainAlbum reads the flags as they stand, so it knows of a late
 * album only after markingLateAlbums has run.
 */
#include "musicbrainz/candidate.h"

#include <cstdint>

#include "model/tag_set.h"
#include "support/numbers.h"
#include "support/text.h"
#include "textkeys/ascii_text.h"

namespace orv {
namespace {

bool isTrue(const std::optional<bool>& flag) {
  return flag.value_or(false);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return AsciiText::equalsIgnoringCase(a, b);
}

}  // namespace

const std::set<std::string>& ReleaseGroupRef::placeholderNames() {
  // The entries must stay in lower case, because albumName looks up the lower-cased text.
  static const std::set<std::string> names{
      "untitled",
      "unknown",
      "no title",
      "data track",
      "data",
      "silence",
      "none",
      "non-album tracks",
      "standalone recordings",
  };
  return names;
}

std::optional<std::string> ReleaseGroupRef::albumName(const std::optional<std::string>& title) {
  if (!title) return std::nullopt;
  const std::string trimmed = text::trim(*title);
  std::string inside;
  if (AsciiText::isAscii(trimmed)) {
    // A carriage return and line feed join into one character, but never next
    // to a bracket.
    if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') return title;
    inside = trimmed.substr(1, trimmed.size() - 2);
  } else {
    // Outside ASCII the title is compared by whole characters, so a bracket joined with a
    // combining mark is not taken for a plain one.
    const std::vector<std::string> chars = text::characters(trimmed);
    if (chars.size() < 2 || chars.front() != "[" || chars.back() != "]") return title;
    for (std::size_t i = 1; i + 1 < chars.size(); ++i) inside += chars[i];
  }
  inside = text::trim(inside);
  // "[One] and [Two]" starts and ends with brackets but is not one bracketed text, so it stays
  // unchanged.
  if (inside.find('[') != std::string::npos || inside.find(']') != std::string::npos) return title;
  if (inside.empty()) return std::nullopt;
  const std::string lower = text::lowercased(inside);
  // The second comparison spares text without letter case: "[demo]" gives absent, while "[1984]"
  // equals its own upper-case form and goes on to give "1984".
  if (text::canonicallyEqual(inside, lower) &&
      !text::canonicallyEqual(inside, text::uppercased(inside))) {
    return std::nullopt;
  }
  if (placeholderNames().count(lower) != 0) return std::nullopt;
  return inside;
}

std::vector<ReleaseGroupRef> ReleaseGroupRef::markingLateAlbums(
    const std::vector<ReleaseGroupRef>& groups) {
  struct Reference {
    std::string key;
    std::int64_t year;
  };
  std::vector<Reference> references;
  // Groups of every type serve as references, so an earlier single counts too; bootlegs and groups
  // without a readable year do not.
  for (const ReleaseGroupRef& group : groups) {
    if (isTrue(group.isBootleg)) continue;
    const auto year = AsciiText::year(group.date);
    if (!year) continue;
    // Groups that share title and year collapse into one key and count once. The id stands in for
    // a missing title, so untitled groups stay apart.
    std::string key = group.title ? AsciiText::lowercased(*group.title) : group.id;
    key += "|";
    key += numbers::format(*year);
    references.push_back({std::move(key), *year});
  }

  std::vector<ReleaseGroupRef> out;
  out.reserve(groups.size());
  for (const ReleaseGroupRef& group : groups) {
    out.push_back(group);
    if (isTrue(group.isLateAlbum)) continue;
    const auto& kind = group.primaryType ? group.primaryType : group.type;
    if (!kind || !equalsIgnoringCase(*kind, "Album")) continue;
    bool onlySoundtrack = true;
    for (const std::string& secondary : group.secondaryTypes) {
      if (!equalsIgnoringCase(secondary, "Soundtrack")) onlySoundtrack = false;
    }
    if (!onlySoundtrack) continue;
    const auto year = AsciiText::year(group.date);
    if (!year) continue;
    // The views point into the keys of references, which must not change while this set is in use.
    std::set<std::string_view> earlierKeys;
    for (const Reference& reference : references) {
      // For an album of 1990, a reference of 1985 counts (5 years) and one of 1986 does not (4). A
      // group never counts against itself, since its difference is 0.
      if (*year - reference.year > 4) earlierKeys.insert(reference.key);
    }
    if (earlierKeys.size() < 2) continue;
    ReleaseGroupRef& late = out.back();
    late.isLateAlbum = true;
    late.title = albumName(late.title);
  }
  return out;
}

bool ReleaseGroupRef::isPlainAlbum() const {
  // Stricter than the late-album rule: type is no fallback here, and a Soundtrack secondary type
  // already rules the group out.
  if (!primaryType || !equalsIgnoringCase(*primaryType, "Album")) return false;
  if (!secondaryTypes.empty()) return false;
  return !isTrue(isBootleg) && !isTrue(isLaterEditionOnly) && !isTrue(isVariousArtists) &&
         !isTrue(isCreditedToOtherArtist) && !isTrue(isLateAlbum);
}

ReleaseGroupRef ReleaseGroupRef::markedLaterEditionOnly() const {
  ReleaseGroupRef copy = *this;
  copy.title = albumName(title);
  copy.isLaterEditionOnly = true;
  return copy;
}

std::string_view toString(Candidate::MatchSource source) {
  switch (source) {
    case Candidate::MatchSource::fingerprint:
      return "fingerprint";
    case Candidate::MatchSource::musicBrainzText:
      return "musicBrainzText";
    case Candidate::MatchSource::discogsText:
      return "discogsText";
  }
  return "musicBrainzText";
}

std::optional<Candidate::MatchSource> matchSourceFromString(std::string_view text) {
  for (auto source : {Candidate::MatchSource::fingerprint, Candidate::MatchSource::musicBrainzText,
                      Candidate::MatchSource::discogsText}) {
    if (toString(source) == text) return source;
  }
  return std::nullopt;
}

}  // namespace orv

/*
 * Judges whether a file just written reads back as the tags asked for. Both sides are normalised
 * first, the asked side once the stored date has replaced its own release date, so that like forms
 * are compared. Texts, date, numbers and pictures are then tested apart, and all four must hold.
 * The format loosens two of them: the date for ID3 and the picture type for m4a.
 */
#include "tagging/written_tags.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "tagging/id3/id3_date_frames.h"
#include "tagging/tag_file.h"

namespace orv::WrittenTags {
namespace {

// The texts the ID3 date frames give back for a release date: the year, with
// the month, with the month and day, as far as the date has them.
bool sameID3Date(const std::optional<std::string>& got, const std::optional<std::string>& asked) {
  const auto parts = ID3DateFrames::writtenParts(asked);
  if (!got || !parts) return false;
  const std::string full = ID3DateFrames::tdrcText(*parts);
  // With a full text of "2011-05-07", this accepts that text, "2011" and, since a month is
  // present, "2011-05".
  return *got == full || *got == full.substr(0, 4) || (parts->month && *got == full.substr(0, 7));
}

std::vector<std::pair<int, std::string>> pictures(const TagSet& t, bool typed) {
  std::vector<std::pair<int, std::string>> out;
  for (const Artwork& a : t.artworks)
    out.emplace_back(typed ? rawValue(a.pictureType) : 0, a.sha256Hex);
  // Sorting makes the order of the pictures irrelevant; duplicates stay in the list, so their
  // number must agree as well.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

bool hold(const TagSet& readBack, const TagSet& asked, const std::optional<std::string>& date,
          std::optional<AudioFormat> format) {
  const TagSet got = TagNormalization::normalized(readBack);
  TagSet want = asked;
  want.releaseDate = date;
  want = TagNormalization::normalized(want);
  const bool textsHeld =
      sameOptionalText(got.title, want.title) && sameOptionalText(got.artist, want.artist) &&
      sameOptionalText(got.album, want.album) &&
      sameOptionalText(got.albumArtist, want.albumArtist) &&
      sameOptionalText(got.composer, want.composer) && sameOptionalText(got.genre, want.genre) &&
      sameOptionalText(got.comment, want.comment);
  const bool dateHeld = sameOptionalText(got.releaseDate, want.releaseDate) ||
                        (isID3Format(format) && sameID3Date(got.releaseDate, want.releaseDate));
  const bool numbersHeld = got.trackNumber == want.trackNumber &&
                           got.trackTotal == want.trackTotal && got.discNumber == want.discNumber &&
                           got.discTotal == want.discTotal && got.compilation == want.compilation;
  const bool typed = format != AudioFormat::m4a;
  return textsHeld && dateHeld && numbersHeld && pictures(got, typed) == pictures(want, typed);
}

}  // namespace orv::WrittenTags

/*
 * Compares tag sets, brings them into one normal form and maps file extensions to audio formats.
 * Equality takes the values as they are, so a caller that wants blank texts, zero track numbers or
 * a false compilation flag to equal absent ones has to normalise both sides first. Normalising
 * trims the texts before it looks for a year, because the year may come from the release date.
 */
#include "model/tag_set.h"

#include "support/numbers.h"
#include "support/text.h"

namespace orv {

const TagSet TagSet::empty{};

bool sameOptionalText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || text::canonicallyEqual(*a, *b);
}

bool operator==(const TagSet& a, const TagSet& b) {
  return sameOptionalText(a.title, b.title) && sameOptionalText(a.artist, b.artist) &&
         sameOptionalText(a.album, b.album) && sameOptionalText(a.albumArtist, b.albumArtist) &&
         sameOptionalText(a.composer, b.composer) && sameOptionalText(a.genre, b.genre) &&
         sameOptionalText(a.releaseDate, b.releaseDate) && a.year == b.year &&
         a.trackNumber == b.trackNumber && a.trackTotal == b.trackTotal &&
         a.discNumber == b.discNumber && a.discTotal == b.discTotal &&
         a.compilation == b.compilation && sameOptionalText(a.comment, b.comment) &&
         a.artworks == b.artworks;
}

namespace TagNormalization {

std::optional<std::string> trimmedNonEmpty(const std::optional<std::string>& t) {
  return text::trimmedNonEmpty(t);
}

std::optional<std::int64_t> year(const std::optional<std::string>& fromReleaseDate) {
  auto trimmed = trimmedNonEmpty(fromReleaseDate);
  if (!trimmed) return std::nullopt;
  // Only the first run of digits counts, cut at four: "19991231" gives 1999, but "12 May 1999"
  // stops after "12" and gives nothing.
  std::vector<std::string> run;
  for (const std::string& ch : text::characters(*trimmed)) {
    if (text::hasNumericProperty(text::firstScalar(ch))) {
      run.push_back(ch);
      if (run.size() == 4) break;
    } else if (!run.empty()) {
      break;
    }
  }
  if (run.size() != 4) return std::nullopt;
  std::string digits;
  for (const std::string& ch : run) {
    // Numeric characters outside ASCII join the run above and are turned down here, so they leave
    // the date without a year rather than being skipped over.
    if (ch.size() != 1 || !text::isAsciiDigit(static_cast<unsigned char>(ch[0]))) {
      return std::nullopt;
    }
    digits += ch;
  }
  auto value = numbers::parseInt(digits, false);
  if (!value || *value < 1000 || *value > 2999) return std::nullopt;
  return value;
}

TagSet normalized(const TagSet& tags) {
  TagSet t = tags;
  t.title = trimmedNonEmpty(t.title);
  t.artist = trimmedNonEmpty(t.artist);
  t.album = trimmedNonEmpty(t.album);
  t.albumArtist = trimmedNonEmpty(t.albumArtist);
  t.composer = trimmedNonEmpty(t.composer);
  t.genre = trimmedNonEmpty(t.genre);
  t.releaseDate = trimmedNonEmpty(t.releaseDate);
  t.comment = trimmedNonEmpty(t.comment);
  // A year already present wins, even where the release date names another.
  if (!t.year) t.year = year(t.releaseDate);
  auto positive = [](std::optional<std::int64_t>& v) {
    if (v && *v <= 0) v.reset();
  };
  positive(t.trackNumber);
  positive(t.trackTotal);
  positive(t.discNumber);
  positive(t.discTotal);
  // Holds for a stored false but not for an absent value, which leaves true and absent as the two
  // outcomes.
  if (t.compilation == false) t.compilation.reset();
  return t;
}

}  // namespace TagNormalization

namespace AudioFormats {

const std::set<std::string>& supportedExtensions() {
  static const std::set<std::string> kExtensions{"mp3",  "m4a", "flac", "wav",
                                                 "wave", "aif", "aiff", "aifc"};
  return kExtensions;
}

std::optional<AudioFormat> fromFileExtension(std::string_view extension) {
  // Lower-casing lets "MP3" match. The eight spellings tested below are those of
  // `supportedExtensions`, so the two lists need to change together.
  const std::string e = text::lowercased(extension);
  if (e == "mp3") return AudioFormat::mp3;
  if (e == "m4a") return AudioFormat::m4a;
  if (e == "flac") return AudioFormat::flac;
  if (e == "wav" || e == "wave") return AudioFormat::wav;
  if (e == "aif" || e == "aiff" || e == "aifc") return AudioFormat::aiff;
  return std::nullopt;
}

}  // namespace AudioFormats
}  // namespace orv

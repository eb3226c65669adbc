/*
 * Joins the tag reading, normalising and writing steps into one engine. read passes the pictures
 * through ArtworkSpill before returning them; write normalises first, so that the release date is
 * derived from the same values that are written.
 */
#include "tagging/file_tag_engine.h"

#include <algorithm>

#include "support/numbers.h"
#include "tagging/artwork_spill.h"
#include "tagging/tag_file.h"
#include "tagging/tag_reading.h"
#include "tagging/tag_writing.h"

namespace orv {

std::optional<std::string> FileTagEngine::releaseDateToWrite(const TagSet& n) {
  if (n.releaseDate) return n.releaseDate;
  if (n.year && *n.year >= 1 && *n.year <= 9999) {
    std::string y = numbers::format(*n.year);
    // Pads the year to four digits: 987 becomes "0987". Years outside 1 to 9999 give no date.
    return std::string(4 - std::min<std::size_t>(4, y.size()), '0') + y;
  }
  return std::nullopt;
}

TagSet FileTagEngine::read(const std::string& from) const {
  TagSet t = TagReading::read(from, formatOf(from), "read ");
  t.artworks = ArtworkSpill::spill(t.artworks);
  return t;
}

void FileTagEngine::write(const TagSet& tags, const std::string& to) const {
  const TagSet n = TagNormalization::normalized(tags);
  TagWriting::write(n, releaseDateToWrite(n), to, observer_);
}

}  // namespace orv

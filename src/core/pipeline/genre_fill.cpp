/*
 * Decides whether a song lacks a genre and puts a found one into its proposal when the album keys
 * match. filling wraps its single genre in a one-entry map and leaves the decision to settled,
 * which alone keeps the rule that the file's own genre wins. Both sides of the match must use the
 * same trimming and norm, or the lookup misses.
 */
#include "pipeline/genre_fill.h"

#include "model/tag_diff.h"
#include "support/text.h"
#include "textkeys/candidate_text_keys.h"

namespace orv::GenreFill {

bool wantsGenre(const TagSet& tags) {
  return !TagNormalization::trimmedNonEmpty(tags.genre);
}

std::optional<std::string> albumKey(const std::optional<std::string>& album) {
  const auto trimmed = TagNormalization::trimmedNonEmpty(album);
  if (!trimmed) return std::nullopt;
  std::string key = CandidateSelection::norm(*trimmed);
  // Without this, all titles that norm reduces to nothing would share one empty key and so one
  // genre.
  if (key.empty()) return std::nullopt;
  return key;
}

TagSet settled(const TagSet& proposed, const TagSet& current,
               const std::map<std::string, std::string>& known) {
  if (TagNormalization::trimmedNonEmpty(current.genre)) return proposed;
  TagSet p = proposed;
  // The proposal's own genre goes even when `known` has no entry for the album.
  p.genre.reset();
  if (const auto key = albumKey(p.album)) {
    if (auto it = known.find(*key); it != known.end()) p.genre = it->second;
  }
  return TagNormalization::normalized(p);
}

IdentificationService::ReviewRow filling(const IdentificationService::ReviewRow& row,
                                         const std::optional<std::string>& genre,
                                         const std::string& album) {
  const std::string trimmedAlbum = text::trim(album);
  if (trimmedAlbum.empty()) return row;
  const std::string key = CandidateSelection::norm(trimmedAlbum);
  if (key.empty()) return row;
  const auto trimmedGenre = TagNormalization::trimmedNonEmpty(genre);
  if (!trimmedGenre) return row;
  IdentificationService::ReviewRow out = row;
  // If the row proposes another album than `album`, the key misses, and a file without a genre
  // gets a proposal without one.
  out.proposed = settled(row.proposed, row.current, {{key, *trimmedGenre}});
  out.diff = TagDiff::between(row.current, out.proposed);
  return out;
}

}  // namespace orv::GenreFill

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/tag_set.h"

namespace orv {

// Album groups whose album artist is a various-artists tag although every song
// is by one artist, album artists respelled to the matched credit's form, and
// album-artist fixes staged into a proposal. Pure functions.
namespace AlbumArtistNormalization {

// One song of an album group.
struct Track {
  std::optional<std::string> artist;       // the file's current artist
  std::optional<std::string> albumArtist;  // the file's current album artist
  // The artist credit of the row's picked match; absent without a match.
  std::optional<std::string> candidateArtistCredit;
  std::optional<std::string> albumName;     // the file's current album
  std::optional<std::string> landingAlbum;  // the album of the row's proposal

  friend bool operator==(const Track&, const Track&) = default;
};

// The outcome of classify. Only `rename` asks for a change; its `name` is the
// artist's canonical written form, to be staged as the new album artist.
struct Verdict {
  enum class Case { rename, leave, noOpinion };

  Case kind = Case::noOpinion;
  std::string name;  // set for rename only

  static Verdict rename(std::string name) { return {Case::rename, std::move(name)}; }
  static Verdict leave() { return {Case::leave, {}}; }
  static Verdict noOpinion() { return {Case::noOpinion, {}}; }

  friend bool operator==(const Verdict&, const Verdict&) = default;
};

Verdict classify(const std::vector<Track>& tracks);

// The album artist to write instead of `albumArtist`: the matched credit's
// spelling of the same artist. Absent when it stays.
std::optional<std::string> respelledAlbumArtist(const std::optional<std::string>& albumArtist,
                                                const std::optional<std::string>& artistCredit,
                                                const std::vector<std::string>& artists);

// The proposal with the album artist staged (always without a compilation
// mark), or absent when staging would change nothing.
std::optional<TagSet> stagedProposal(const TagSet& base, const std::string& albumArtist);

}  // namespace AlbumArtistNormalization

// The canonical written form among the variants of one artist's name.
namespace ArtistVariantDetection {

struct Variant {
  std::string spelling;  // trimmed
  std::int64_t count = 0;

  friend bool operator==(const Variant&, const Variant&) = default;
};

// The written forms with their counts, most frequent first; on equal counts
// the shorter form first, and on equal length the smaller in scalar order
// after canonical composition. Blank forms are skipped.
std::vector<Variant> variants(const std::vector<std::string>& forms);

// The first of variants(), or none.
std::optional<std::string> canonicalSpelling(const std::vector<std::string>& forms);

}  // namespace ArtistVariantDetection

}  // namespace orv

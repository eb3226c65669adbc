/*
 * Fills the plain records from positional arguments, with defaults for the trailing ones, so that
 * a test spells out just the fields its rule looks at; groups are built first and handed to the
 * song that carries them.
 */
#pragma once

// Small builders of the candidates, release groups and recognition hints that
// the rule tests judge.

#include <optional>
#include <string>
#include <vector>

#include "musicbrainz/candidate.h"
#include "recognition/shazam_hint.h"

namespace orv::test {

inline ShazamHint hint(std::optional<std::string> title, std::optional<std::string> artist = {},
                       std::optional<std::string> isrc = {}) {
  ShazamHint h;
  h.title = std::move(title);
  h.artist = std::move(artist);
  h.isrc = std::move(isrc);
  return h;
}

inline ReleaseGroupRef group(std::string id, std::optional<std::string> title,
                             std::optional<std::string> primaryType = "Album",
                             std::vector<std::string> secondaryTypes = {}) {
  ReleaseGroupRef g;
  g.id = std::move(id);
  g.title = std::move(title);
  // Copied before the next line moves the same argument away; in the other order primaryType would
  // receive a moved-from value.
  g.primaryType = primaryType;
  g.type = std::move(primaryType);
  g.secondaryTypes = std::move(secondaryTypes);
  return g;
}

inline Candidate song(std::string recordingID, std::optional<std::string> title,
                      std::optional<std::string> credit, std::optional<double> length = {},
                      std::vector<ReleaseGroupRef> groups = {}) {
  Candidate c;
  c.recordingID = std::move(recordingID);
  c.title = std::move(title);
  c.artistCredit = credit;
  // The whole credit becomes one artist: "A & B" gives a single entry, not two.
  if (credit) c.artists = {*credit};
  c.recordingDuration = length;
  c.releaseGroups = std::move(groups);
  return c;
}

}  // namespace orv::test

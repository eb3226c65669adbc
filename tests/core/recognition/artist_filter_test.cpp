// The artist filter of the searches: a tag and a credit that write the same
// lead artist differently still agree.

#include "recognition/artist_filter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "testlib/candidate_records.h"

namespace orv {
namespace {

using Ids = std::vector<std::string>;

Ids recordingIDs(const std::vector<Candidate>& candidates) {
  Ids out;
  for (const Candidate& c : candidates) out.push_back(c.recordingID);
  return out;
}

// A recording credited as written, to these artists.
Candidate credited(std::string id, std::string credit, std::vector<std::string> artists,
                   std::vector<std::string> aliases = {}) {
  Candidate c = test::song(std::move(id), "Blue Morning", std::move(credit), 200);
  c.artists = std::move(artists);
  c.leadArtistAliases = std::move(aliases);
  return c;
}

TEST(ArtistFilter, TheWordsThatJoinTwoNamesAreOne) {
  const std::vector<Candidate> answer = {
      credited("amp", "Simon & Garfunkel", {"Simon & Garfunkel"}),
      credited("duo", "Ann & Bob", {"Ann", "Bob"}),
      credited("other", "Simone Garfield", {"Simone Garfield"}),
  };
  struct Case {
    const char* tag;
    Ids kept;
  };
  const Case cases[] = {
      {"Simon and Garfunkel", {"amp"}},
      {"Simon + Garfunkel", {"amp"}},
      {"Simon et Garfunkel", {"amp"}},
      {"Simon und Garfunkel", {"amp"}},
      {"Simon y Garfunkel", {"amp"}},
      {"SIMON & GARFUNKEL", {"amp"}},
      // The lead artists agree: the tag's first artist is the credit's.
      {"Ann and Bob", {"duo"}},
      {"Ann + Bob feat. Cid", {"duo"}},
      // A joining word that starts or ends a name joins nothing.
      {"Y Garfunkel", {}},
      // Only the lead counts: the second artist of a credit is not its artist.
      {"Bob", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recordingIDs(CandidateSelection::filteringByArtist(answer, std::string(c.tag))),
              c.kept)
        << c.tag;
  }
}

TEST(ArtistFilter, ANameTheAnswersArtistAlsoCarries) {
  const std::vector<Candidate> answer = {
      // Credited under a name other than the artist's own.
      credited("as-credited", "Ye", {"Kanye West"}),
      // An artist in another script, with a Latin alias.
      credited("alias", "Кино", {"Кино"}, {"Kino", "Kino (band)"}),
      credited("no-alias", "Кино", {"Кино"}),
  };
  EXPECT_EQ(recordingIDs(CandidateSelection::filteringByArtist(answer, std::string("Kino"))),
            (Ids{"alias"}));
  EXPECT_EQ(recordingIDs(CandidateSelection::filteringByArtist(answer, std::string("Ye"))),
            (Ids{"as-credited"}));
  EXPECT_EQ(recordingIDs(CandidateSelection::filteringByArtist(answer, std::string("Kanye West"))),
            (Ids{"as-credited"}));
  // A tag without any key keeps every hit.
  EXPECT_EQ(CandidateSelection::filteringByArtist(answer, std::string("?!")).size(), 3u);
}

}  // namespace
}  // namespace orv

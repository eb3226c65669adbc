// The review options of recovered albums and the other spellings of a song's
// title that recovery looks for.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "matching/album_recovery.h"

namespace orv {
namespace {

TEST(AlbumRecovery, OptionForAFoundAlbum) {
  const AlbumRef compilation{.id = "rg-1",
                             .title = "Best of Kit",
                             .artistName = "Kit",
                             .isStudio = false,
                             .isCompilation = true,
                             .date = "2004-05"};
  const auto o = AlbumRecovery::option(compilation, "Blue Morning", "Kit");
  EXPECT_EQ(o.adjustedScore, 0.0);
  EXPECT_FALSE(o.keptAlbum);
  const Candidate& c = o.candidate;
  // No recording id: the album's id is no recording, and a look-up by it
  // would be wasted.
  EXPECT_EQ(c.recordingID, "");
  EXPECT_EQ(c.title, "Blue Morning");
  EXPECT_EQ(c.artistCredit, "Kit");
  EXPECT_EQ(c.artists, std::vector<std::string>{"Kit"});
  EXPECT_EQ(c.score, 0.0);
  EXPECT_EQ(c.matchSource, Candidate::MatchSource::musicBrainzText);
  ASSERT_EQ(c.releaseGroups.size(), 1u);
  const ReleaseGroupRef& g = c.releaseGroups[0];
  EXPECT_EQ(g.id, "rg-1");
  EXPECT_EQ(g.type, "Album");
  EXPECT_EQ(g.primaryType, "Album");
  EXPECT_EQ(g.secondaryTypes, std::vector<std::string>{"Compilation"});
  EXPECT_EQ(g.date, "2004-05");
  EXPECT_EQ(g.firstReleaseDate, "2004-05");
  EXPECT_FALSE(g.isBootleg);
  // Resolved to that album.
  EXPECT_EQ(c.releaseGroupID, "rg-1");
  EXPECT_EQ(c.releaseGroupTitle, "Best of Kit");
  EXPECT_EQ(c.releaseGroupType, "Album");
  EXPECT_EQ(c.releaseDate, "2004-05");

  AlbumRef studio = compilation;
  studio.isCompilation = false;
  studio.isStudio = true;
  studio.title = "[Live in the Park]";
  studio.date.reset();
  const auto s = AlbumRecovery::option(studio, "Blue Morning", "Kit");
  EXPECT_TRUE(s.candidate.releaseGroups[0].secondaryTypes.empty());
  EXPECT_EQ(s.candidate.releaseGroupTitle, "Live in the Park");
  EXPECT_FALSE(s.candidate.releaseDate);
}

TEST(AlbumRecovery, AlternateTitles) {
  const auto heard = [](const char* title, const char* artist) {
    Candidate c;
    c.recordingID = "r";
    if (title != nullptr) c.title = title;
    if (artist != nullptr) c.artistCredit = artist;
    c.matchSource = Candidate::MatchSource::fingerprint;
    return CandidateSelection::ScoredCandidate{.candidate = c, .adjustedScore = 1, .keptAlbum = {}};
  };
  auto searched = heard("Blue Mornings", "Kit");
  searched.candidate.matchSource = Candidate::MatchSource::musicBrainzText;
  const std::vector<CandidateSelection::ScoredCandidate> options = {
      heard("BLUE MORNING", "Kit"),               // the song's own title
      searched,                                   // not confirmed by recognition
      heard("Blue Mornin\u2019", " kit "),        // taken, trimmed
      heard("  blue mornin'  ", "KIT"),           // the same match form
      heard("Blue Morning (Live)", "Rowan"),      // another artist
      heard("Blue Morning (Live)", "Kit"),        // taken
      heard("   ", "Kit"),                        // blank title
      heard("Morning Blue", nullptr),             // no credit
      heard("Morning Blue", "\t"),                // blank credit
      heard("The Blue Morning", "The Kit Band"),  // short name: must be equal
  };
  EXPECT_EQ(AlbumRecovery::alternateTitles(options, "Blue Morning", "Kit"),
            (std::vector<std::string>{"Blue Mornin\u2019", "Blue Morning (Live)"}));
  EXPECT_EQ(AlbumRecovery::alternateTitles(options, "Blue Morning", "The Kit Band")[0],
            "The Blue Morning");
  EXPECT_TRUE(AlbumRecovery::alternateTitles({}, "Blue Morning", "Kit").empty());
}

}  // namespace
}  // namespace orv

// The automatic proposal of a confident row: the album kept or overwritten,
// the Various-Artists rules and the compilation mark, the album to keep and
// its owner; also over the tags of real files.
#include <gtest/gtest.h>

#include "identification/identification_service.h"
#include "matching/album_choice.h"
#include "tagging/file_tag_engine.h"
#include "testlib/candidate_records.h"
#include "testlib/tagged_mp3.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

using test::group;
using test::song;

// Sets both dates alike, so a test does not depend on which of them a rule reads. The group is
// taken by value, and the caller's own stays undated.
ReleaseGroupRef dated(ReleaseGroupRef g, const std::string& date) {
  g.date = date;
  g.firstReleaseDate = date;
  return g;
}

// Carries the Compilation type as well as the Various Artists flag, so rules that look at either
// one apply to it.
ReleaseGroupRef variousArtistsCompilation(const std::string& title) {
  ReleaseGroupRef g = group("rg-va", title, "Album", {"Compilation"});
  g.isVariousArtists = true;
  return g;
}

// The winner as the identification hands it over: resolved to the group the
// album choice makes with the file's album as hint.
Candidate winner(const TagSet& current, std::vector<ReleaseGroupRef> groups,
                 std::optional<std::string> credit = "Ann", std::vector<std::string> artists = {}) {
  Candidate c = song("rec-1", "Blue Morning", credit, 203, std::move(groups));
  // An empty list means no override: the candidate keeps the artists song() gave it.
  if (!artists.empty()) c.artists = std::move(artists);
  // The file's album takes part in the choice, so the same groups can resolve differently for
  // another file. When no group is chosen the candidate goes back unresolved.
  const auto chosen = CandidateSelection::bestReleaseGroup(c.releaseGroups, current.album);
  return chosen ? CandidateSelection::resolving(c, *chosen) : c;
}

// Without an argument the album and album artist are absent, which is not the same as a blank
// string such as the one the next test passes.
TagSet file(std::optional<std::string> album, std::optional<std::string> albumArtist = {}) {
  TagSet tags;
  tags.title = "Blue Morning";
  tags.artist = "Ann";
  tags.album = std::move(album);
  tags.albumArtist = std::move(albumArtist);
  return tags;
}

TEST(AlbumOwner, TheAlbumArtistElseTheArtistTrimmed) {
  // A blank album artist counts as none, so the owner falls back to the artist, whose outer spaces
  // are trimmed off.
  TagSet tags = file("X", "  ");
  tags.artist = " Ann ";
  EXPECT_EQ(IdentificationService::albumOwner(tags), "Ann");
  tags.albumArtist = " Bob\n";
  EXPECT_EQ(IdentificationService::albumOwner(tags), "Bob");
  // An empty album artist and an artist of nothing but a tab leave no owner at all, rather than an
  // empty name.
  tags.albumArtist = "";
  tags.artist = "\t";
  EXPECT_FALSE(IdentificationService::albumOwner(tags));
}

TEST(OnFeaturedArtistsAlbum, TheOwnerMustBeAFeaturedArtistOfTheWinner) {
  const std::vector<ReleaseGroupRef> groups = {group("rg-1", "Night Songs")};
  const TagSet bobsAlbum = file("Bob's Record", "Bob");
  // Bob owns the file's album and is credited after Ann, which makes him the featured artist.
  EXPECT_TRUE(IdentificationService::onFeaturedArtistsAlbum(
      bobsAlbum, winner(bobsAlbum, groups, "Ann feat. Bob", {"Ann", "Bob"})));
  // The same file fails once Bob is the only artist credited: he is then the main artist and not a
  // featured one.
  EXPECT_FALSE(IdentificationService::onFeaturedArtistsAlbum(
      bobsAlbum, winner(bobsAlbum, groups, "Bob", {"Bob"})));
  // Credit and owner are those of the first check; only the album title differs, and a best-of
  // title is refused.
  const TagSet bestOf = file("The Best of Bob", "Bob");
  EXPECT_FALSE(IdentificationService::onFeaturedArtistsAlbum(
      bestOf, winner(bestOf, groups, "Ann feat. Bob", {"Ann", "Bob"})));
  // The owner is credited here too, but as the main artist, so being among the artists is not
  // enough.
  const TagSet annsAlbum = file("Ann's Record", "Ann");
  EXPECT_FALSE(IdentificationService::onFeaturedArtistsAlbum(
      annsAlbum, winner(annsAlbum, groups, "Ann feat. Bob", {"Ann", "Bob"})));
}

// The fields up to overridden are the input, the last three the expected tags. An expected nullopt
// means that the tag must be absent, so a compilation of false would fail where nullopt is
// expected. The rows fill the fields by position, so their order matters.
struct ProposalCase {
  const char* name;
  TagSet current;
  std::vector<ReleaseGroupRef> groups;
  std::optional<std::string> credit;
  std::vector<std::string> artists;
  bool overridden;
  std::optional<std::string> album;
  std::optional<bool> compilation;
  std::optional<std::string> albumArtist;
};

TEST(AutomaticProposal, AlbumAndCompilationDecisions) {
  TagSet marked = file("Ann Plays", "Ann");
  marked.compilation = true;
  TagSet discTwo = file("now hits 5 (Disc 2)");
  // The disc number agrees with the suffix in the album name; this agreement is what lets "now
  // hits 5 (Disc 2)" name the group Now Hits 5.
  discTwo.discNumber = 2;
  // Built by a lambda called on the spot, so that the group can be const although its mark is set
  // after creation.
  const ReleaseGroupRef laterEdition = [] {
    ReleaseGroupRef g = group("rg-2", "Road Trip Mix Deluxe");
    g.isLaterEditionOnly = true;
    return g;
  }();
  // Some rows are pairs that differ mainly in overridden. The marked file on Ann Plays loses its
  // compilation mark when it is false and keeps it when it is true. Now Hits 5 credited to Various
  // Artists gets the mark and that album artist when it is false, and neither when it is true.
  const ProposalCase cases[] = {
      {"placeholder album",
       file("  UNKNOWN ALBUM "),
       {group("rg-1", "Night Songs")},
       "Ann",
       {},
       false,
       "Night Songs",
       std::nullopt,
       std::nullopt},
      {"featured artist's own album kept",
       file("Bob's Record", "Bob"),
       {group("rg-1", "Night Songs")},
       "Ann & Bob",
       {"Ann", "Bob"},
       false,
       "Bob's Record",
       std::nullopt,
       "Bob"},
      {"plain album overwrites",
       file("Road Trip Mix"),
       {group("rg-1", "Night Songs")},
       "Ann",
       {},
       false,
       "Night Songs",
       std::nullopt,
       std::nullopt},
      {"later editions name nothing",
       file("Road Trip Mix"),
       {laterEdition, group("rg-3", "Music From The Film", "Album", {"Soundtrack"})},
       "Ann",
       {},
       false,
       "Music From The Film",
       std::nullopt,
       std::nullopt},
      {"unnamed beside an EP is kept",
       file("Road Trip Mix"),
       {group("rg-1", "Night EP", "EP", {"Live"})},
       "Ann",
       {},
       false,
       "Road Trip Mix",
       std::nullopt,
       std::nullopt},
      {"own EP over a named single",
       file("Blue Morning"),
       {dated(group("rg-s", "Blue Morning", "single"), "2010-01-01"),
        dated(group("rg-ep", "Morning EP", "EP"), "2010-06-01")},
       "Ann",
       {},
       false,
       "Morning EP",
       std::nullopt,
       std::nullopt},
      {"various artists credit",
       file(std::nullopt),
       {variousArtistsCompilation("Now Hits 5")},
       "Various Artists",
       {"Various Artists"},
       false,
       "Now Hits 5",
       true,
       "Various Artists"},
      {"one artist, no album artist",
       file("NOW HITS 5"),
       {variousArtistsCompilation("Now Hits 5")},
       "Ann & Bob",
       {"Ann", "Bob"},
       false,
       "NOW HITS 5",
       true,
       "Ann"},
      {"one artist, own album artist",
       file(std::nullopt, "The Mixers"),
       {variousArtistsCompilation("Now Hits 5")},
       "Ann",
       {},
       false,
       "Now Hits 5",
       true,
       "The Mixers"},
      {"agreeing disc suffix names the group",
       discTwo,
       {variousArtistsCompilation("Now Hits 5")},
       "Ann",
       {},
       false,
       "now hits 5",
       true,
       "Ann"},
      {"non-Latin album names the group",
       file("夜の歌"),
       {variousArtistsCompilation("夜の歌")},
       "Ann",
       {},
       false,
       "夜の歌",
       true,
       "Ann"},
      {"own studio album clears the mark",
       marked,
       {group("rg-1", "Ann Plays")},
       "Ann",
       {},
       false,
       "Ann Plays",
       std::nullopt,
       "Ann"},
      {"overridden: mark as the file has it",
       marked,
       {group("rg-1", "Ann Plays")},
       "Ann",
       {},
       true,
       "Ann Plays",
       true,
       "Ann"},
      {"overridden: no Various-Artists decision",
       file(std::nullopt),
       {variousArtistsCompilation("Now Hits 5")},
       "Various Artists",
       {},
       true,
       "Now Hits 5",
       std::nullopt,
       std::nullopt},
  };
  for (const ProposalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The winner is resolved with the same tags the proposal gets, since the file's album steers
    // the choice of group. Different tags here would test a pair that does not belong together.
    const Candidate won = winner(c.current, c.groups, c.credit, c.artists);
    const TagSet proposal = IdentificationService::automaticProposal(c.current, won, c.overridden);
    EXPECT_EQ(proposal.album, c.album);
    EXPECT_EQ(proposal.compilation, c.compilation);
    EXPECT_EQ(proposal.albumArtist, c.albumArtist);
    // Holds for each row: the decisions about the album leave the title alone.
    EXPECT_EQ(proposal.title, "Blue Morning");
  }
}

TEST(AlbumToKeep, OnlyARealOtherAlbumIsOffered) {
  TagSet discTwo = file("Night Songs (Disc 2)");
  discTwo.discNumber = 2;
  // Each entry holds the file's tags, the proposed album and the album expected to be kept. A
  // blank proposal or a placeholder in the file gives nothing to keep. Nor does a name that
  // differs from the proposal only by case, accents, spacing, punctuation, an agreeing disc
  // suffix, an edition suffix or a year. The first entry also shows that a kept name is trimmed.
  const std::tuple<TagSet, std::optional<std::string>, std::optional<std::string>> cases[] = {
      {file("  Road Trip Mix "), "Night Songs", "Road Trip Mix"},
      {file("Road Trip Mix"), "  ", std::nullopt},
      {file("Unknown"), "Night Songs", std::nullopt},
      {file(" "), "Night Songs", std::nullopt},
      {file("Café del Mar!"), " cafe  DEL mar ", std::nullopt},
      {discTwo, "Night Songs", std::nullopt},
      {file("Night Songs (Deluxe Edition)"), "Night Songs", std::nullopt},
      {file("Night Songs 2011"), "Night Songs", std::nullopt},
  };
  for (const auto& [current, proposed, kept] : cases) {
    EXPECT_EQ(IdentificationService::albumToKeep(current, proposed), kept)
        << current.album.value_or("nil") << " / " << proposed.value_or("nil");
  }
}

// Over tags written by a tagger and read back with the tag engine.
TEST(AutomaticProposal, OverTheTagsOfRealFiles) {
  test::TempDir dir;
  // The keys are ID3 frames: TIT2 is the title, TPE1 the artist, TALB the album, TPE2 the album
  // artist and TCMP the compilation mark.
  const std::vector<test::TaggedMp3> files = {
      {dir.file("single.mp3"),
       {{"TIT2", "Blue Morning"}, {"TPE1", "Ann"}, {"TALB", "Blue Morning"}}},
      {dir.file("various.mp3"),
       {{"TIT2", "Blue Morning"},
        {"TPE1", "Ann"},
        {"TALB", "Now Hits 5"},
        {"TPE2", "Various Artists"}}},
      {dir.file("kept.mp3"),
       {{"TIT2", "Blue Morning"}, {"TPE1", "Ann"}, {"TALB", "Road Trip Mix"}}},
      {dir.file("overwritten.mp3"),
       {{"TIT2", "blue morning"}, {"TPE1", "Ann"}, {"TALB", "Greatest Songs Ever"}, {"TCMP", "1"}}},
  };
  // Everything below reads these files, so the test stops here if they could not be written.
  ASSERT_TRUE(test::makeTaggedMp3s(dir.file("work"), files));
  const FileTagEngine engine;
  // Returns the tags as read together with the proposal made from them, so a check can compare the
  // two. The same tags serve as the hint for the winner and as the base of the proposal.
  const auto proposalFor = [&](const std::string& name, std::vector<ReleaseGroupRef> groups,
                               std::optional<std::string> credit = "Ann") {
    const TagSet current = engine.read(dir.file(name));
    return std::pair(current,
                     IdentificationService::automaticProposal(
                         current, winner(current, std::move(groups), std::move(credit)), false));
  };

  const auto [single, singleProposal] =
      proposalFor("single.mp3", {dated(group("rg-s", "Blue Morning", "Single"), "2010")});
  EXPECT_EQ(singleProposal.album, "Blue Morning");
  EXPECT_EQ(singleProposal.artist, "Ann");
  EXPECT_FALSE(singleProposal.compilation);
  // The proposed album equals the file's own, so there is no other album to offer.
  EXPECT_FALSE(IdentificationService::albumToKeep(single, singleProposal.album));

  const auto [various, variousProposal] =
      proposalFor("various.mp3", {variousArtistsCompilation("Now Hits 5")});
  EXPECT_EQ(variousProposal.album, "Now Hits 5");
  // The file has no TCMP frame, so the mark comes from the proposal and not from the tags.
  EXPECT_EQ(variousProposal.compilation, true);
  EXPECT_EQ(variousProposal.albumArtist, "Various Artists");

  // The only group is a live EP, which does not replace the file's album. As the proposal then
  // repeats that album, nothing is left to keep.
  const auto [kept, keptProposal] =
      proposalFor("kept.mp3", {group("rg-1", "Night EP", "EP", {"Live"})});
  EXPECT_EQ(keptProposal.album, "Road Trip Mix");
  EXPECT_FALSE(IdentificationService::albumToKeep(kept, keptProposal.album));

  const auto [overwritten, overwrittenProposal] =
      proposalFor("overwritten.mp3", {dated(group("rg-1", "Night Songs"), "2012-04-02")});
  // Shows that TCMP "1" was read as a set mark. Without this, the check below that the proposal
  // has no mark could pass for a file that never had one.
  EXPECT_EQ(overwritten.compilation, true);
  EXPECT_EQ(overwrittenProposal.album, "Night Songs");
  // The file has the title in lower case, so this spelling must come from the winner.
  EXPECT_EQ(overwrittenProposal.title, "Blue Morning");
  // Only the year of the group's date 2012-04-02 is proposed.
  EXPECT_EQ(overwrittenProposal.year, 2012);
  EXPECT_FALSE(overwrittenProposal.compilation);  // the artist's own studio album
  // The album that was overwritten is handed back as the one to keep, so the user's own name for
  // it is not lost.
  EXPECT_EQ(IdentificationService::albumToKeep(overwritten, overwrittenProposal.album),
            "Greatest Songs Ever");
}

}  // namespace
}  // namespace orv

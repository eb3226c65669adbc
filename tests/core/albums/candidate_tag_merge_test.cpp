// The tags proposed when a candidate is chosen for a file.

#include "albums/candidate_tag_merge.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "matching/album_choice.h"
#include "model/tag_diff.h"
#include "musicbrainz/musicbrainz_response.h"
#include "tagging/file_tag_engine.h"
#include "testlib/temp_dir.h"
#include "testlib/test_paths.h"

namespace orv {
namespace {

using Field = TagDiff::Field;
using CompilationDetection::Decision;

// Text fields and track and disc numbers hold distinct values, so a field that a merge overwrites
// or swaps shows up in a comparison. The year agrees with the release date, so normalisation has
// no conflict to settle.
TagSet fullFile() {
  TagSet t;
  t.title = "full";
  t.artist = "the artist";
  t.album = "the album";
  t.albumArtist = "the album artist";
  t.composer = "the composer";
  t.genre = "the genre";
  t.releaseDate = "2001";
  t.year = 2001;
  t.trackNumber = 2;
  t.trackTotal = 3;
  t.discNumber = 4;
  t.discTotal = 5;
  t.compilation = true;
  t.comment = "the comments";
  return t;
}

// The artist list holds the whole credit as one name; guests after "feat." are not split off here.
// Without a credit the list stays empty.
Candidate song(std::optional<std::string> title, std::optional<std::string> credit) {
  Candidate c;
  c.recordingID = "rec";
  c.title = std::move(title);
  // Copied, not moved, because the next line still reads the credit.
  c.artistCredit = credit;
  if (credit) c.artists = {*credit};
  return c;
}

std::string body(const std::string& path) {
  const auto bytes = test::readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(CandidateTagMerge, TitleArtistAndTheRestKept) {
  const TagSet current = fullFile();
  // The title is trimmed and the guest moves into it: "Ann Lee feat. Bob" becomes the artist "Ann
  // Lee" and the suffix "(feat. Bob)".
  const TagSet proposed = CandidateToTagSet::merge(song(" Blue Morning ", "Ann Lee feat. Bob"),
                                                   current, Decision{}, false);
  EXPECT_EQ(proposed.title, "Blue Morning (feat. Bob)");
  EXPECT_EQ(proposed.artist, "Ann Lee");
  // Comparing the full set of changed fields also shows that the album, date and numbers did not
  // move.
  EXPECT_EQ(TagDiff::between(current, proposed).changedFields,
            (std::set<Field>{Field::title, Field::artist}));
  EXPECT_EQ(proposed.compilation, true);  // never cleared here

  // A candidate without title or credit leaves both.
  EXPECT_EQ(CandidateToTagSet::merge(song(std::nullopt, std::nullopt), current, Decision{}, false),
            TagNormalization::normalized(current));
  // A medley of placeholders gives no title: the file's stays.
  EXPECT_EQ(CandidateToTagSet::merge(song("[untitled] / [data]", "Ann"), current, Decision{}, false)
                .title,
            "full");
}

TEST(CandidateTagMerge, VideoTitlesAreCleaned) {
  Candidate video = song("Song (Official Music Video)", "Ann");
  video.isVideo = true;
  // The empty TagSet leaves the candidate as the only source of the title, so the missing note can
  // only come from cleaning.
  EXPECT_EQ(CandidateToTagSet::merge(video, TagSet{}, Decision{}, false).title, "Song");
  video.isVideo = std::nullopt;  // a recording that is no video keeps its notes
  EXPECT_EQ(CandidateToTagSet::merge(video, TagSet{}, Decision{}, false).title,
            "Song (Official Music Video)");
}

TEST(CandidateTagMerge, AlbumIsWrittenOnlyWhereAllowed) {
  Candidate c = song("Song", "Ann");
  c.releaseGroupTitle = " Blue Days ";
  struct Case {
    std::optional<std::string> fileAlbum;
    bool overwrite;
    std::optional<std::string> album;
  };
  // Without overwrite, the candidate's album fills in only for a blank, absent or placeholder
  // name, and placeholders match regardless of case. With overwrite it replaces a real name too.
  const Case cases[] = {
      {"Real Album", false, "Real Album"}, {"Real Album", true, "Blue Days"},
      {"Unknown", false, "Blue Days"},     {"UNKNOWN ALBUM", false, "Blue Days"},
      {"  ", false, "Blue Days"},          {std::nullopt, false, "Blue Days"},
  };
  for (const Case& k : cases) {
    TagSet current;
    current.album = k.fileAlbum;
    EXPECT_EQ(CandidateToTagSet::merge(c, current, Decision{}, k.overwrite).album, k.album)
        << k.fileAlbum.value_or("(absent)");
  }
  TagSet current;
  current.album = "Real Album";
  // Permission to overwrite erases nothing: this candidate has no release group title, so the
  // file's album stays.
  EXPECT_EQ(CandidateToTagSet::merge(song("Song", "Ann"), current, Decision{}, true).album,
            "Real Album");
}

TEST(CandidateTagMerge, DiscTextAndDate) {
  Candidate c = song("Song", "Ann");
  c.releaseGroupTitle = "Blue Days";
  c.releaseDate = "2005-03-01";
  TagSet current;
  current.album = "Blue Days (Disc 2)";
  current.discNumber = 2;
  current.releaseDate = "1999";
  // The file's album is kept and loses its disc text; the album does not
  // move, so the date stays.
  TagSet proposed = CandidateToTagSet::merge(c, current, Decision{}, false);
  EXPECT_EQ(proposed.album, "Blue Days");
  EXPECT_EQ(proposed.discNumber, 2);
  EXPECT_EQ(proposed.releaseDate, "1999");
  // The file had no year field; it is filled from the date.
  EXPECT_EQ(proposed.year, 1999);

  // Moving to another album writes the candidate's date and its year.
  current.album = "Greatest Hits";
  // The second half starts without a disc number or disc text, so just the change of album is
  // under test.
  current.discNumber = std::nullopt;
  proposed = CandidateToTagSet::merge(c, current, Decision{}, true);
  EXPECT_EQ(proposed.album, "Blue Days");
  EXPECT_EQ(proposed.releaseDate, "2005-03-01");
  EXPECT_EQ(proposed.year, 2005);

  // A file dated 1999 with a year field of 2005: its year counts as 1999.
  current.year = 2005;
  // The year field already holds the candidate's 2005, so if it counted, the two would seem to
  // agree. The date decides, and the candidate's full date is written.
  EXPECT_EQ(CandidateToTagSet::merge(c, current, Decision{}, true).releaseDate, "2005-03-01");
}

TEST(CandidateTagMerge, CompilationAndAlbumArtist) {
  Candidate c = song("Song", "Ann Lee");
  c.artists = {"Ann Lee"};
  TagSet current;
  // The same name as the candidate's artist but for case and a doubled space, so the candidate's
  // spelling takes its place.
  current.albumArtist = "ann  lee";
  EXPECT_EQ(CandidateToTagSet::merge(c, current, Decision{}, false).albumArtist, "Ann Lee");
  // An album artist in the decision takes precedence over that respelling, and is trimmed.
  EXPECT_EQ(
      CandidateToTagSet::merge(c, current, Decision{true, " Various Artists "}, false).albumArtist,
      "Various Artists");
  EXPECT_EQ(CandidateToTagSet::merge(c, current, Decision{true, " "}, false).albumArtist,
            "Ann Lee");  // a blank decision counts as none
  EXPECT_EQ(CandidateToTagSet::merge(c, current, Decision{true, {}}, false).compilation, true);
  // A negative decision leaves the field absent; it does not write false.
  EXPECT_EQ(CandidateToTagSet::merge(c, current, Decision{false, {}}, false).compilation,
            std::nullopt);
}

TEST(CandidateTagMerge, CatalogueCandidatesKeepTheFilesSpelling) {
  Candidate c = song("Don't Stop", "AC/DC");
  // The "lookup:" prefix sets this candidate apart: with the plain id at the end of the test, the
  // same input gives the candidate's spelling.
  c.recordingID = "lookup:123";
  c.releaseGroupTitle = "Blue Days";
  TagSet current;
  // Differs from the candidate's title in case, apostrophe and outer spaces. These do not make it
  // another title, so the file's version is kept, only trimmed.
  current.title = " don’t stop ";
  current.artist = "Ac/Dc";
  current.album = "Unknown";
  const TagSet proposed = CandidateToTagSet::merge(c, current, Decision{}, false);
  EXPECT_EQ(proposed.title, "don’t stop");
  EXPECT_EQ(proposed.artist, "Ac/Dc");
  // Keeping the file's spelling does not extend to a placeholder: "Unknown" still gives way to the
  // release group's title.
  EXPECT_EQ(proposed.album, "Blue Days");
  c.recordingID = "rec";
  EXPECT_EQ(CandidateToTagSet::merge(c, current, Decision{}, false).title, "Don't Stop");
}

TEST(CandidateTagMerge, RealCandidateOverARealFile) {
  const TagSet current = FileTagEngine().read(test::sharedFixture("tagged-audio/b_full.mp3"));
  ASSERT_EQ(current.title, "full");
  ASSERT_EQ(current.compilation, true);

  // A search hit resolved to its album "Feast of Wire".
  const std::vector<Candidate> hits =
      MusicBrainzResponse::decode(body(test::fixture("musicbrainz/recording-search.json")));
  // The third hit is read next, so the test has to stop here if fewer were decoded.
  ASSERT_GE(hits.size(), 3u);
  const Candidate& hit = hits[2];
  const auto feast =
      std::find_if(hit.releaseGroups.begin(), hit.releaseGroups.end(),
                   [](const ReleaseGroupRef& g) { return g.title == "Feast of Wire"; });
  // The iterator is dereferenced below, so a missing group must end the test first.
  ASSERT_NE(feast, hit.releaseGroups.end());
  Candidate resolved = CandidateSelection::resolving(hit, *feast);
  // Set by hand, so the date and year expected below come from this line.
  resolved.releaseDate = "2003-02-11";
  const TagSet proposed = CandidateToTagSet::merge(resolved, current, Decision{}, true);
  EXPECT_EQ(proposed.title, "Alone Again Or");
  EXPECT_EQ(proposed.artist, "Calexico");
  EXPECT_EQ(proposed.album, "Feast of Wire");
  EXPECT_EQ(proposed.releaseDate, "2003-02-11");
  EXPECT_EQ(proposed.year, 2003);
  EXPECT_EQ(TagDiff::between(current, proposed).changedFields,
            (std::set<Field>{Field::title, Field::artist, Field::album, Field::releaseDate,
                             Field::year}));
  // Puts the five changed fields back and compares the whole TagSet, which checks the rest without
  // relying on TagDiff.
  TagSet kept = proposed;
  kept.title = current.title;
  kept.artist = current.artist;
  kept.album = current.album;
  kept.releaseDate = current.releaseDate;
  kept.year = current.year;
  EXPECT_EQ(kept, TagNormalization::normalized(current));

  // A real multi-artist credit: the guests move into the title.
  const auto nights = MusicBrainzResponse::decodeRecording(
      body(test::sharedFixture("musicbrainz-picard/recording_multi_artists_1.json")));
  ASSERT_TRUE(nights);
  // With overwrite off the file's album stays and its date with it, leaving only title and artist
  // to change.
  const TagSet featured = CandidateToTagSet::merge(*nights, current, Decision{}, false);
  EXPECT_EQ(featured.title, "1000 Nights (feat. Meek Mill & A Boogie Wit da Hoodie)");
  EXPECT_EQ(featured.artist, "Ed Sheeran");
  EXPECT_EQ(TagDiff::between(current, featured).changedFields,
            (std::set<Field>{Field::title, Field::artist}));
}

}  // namespace
}  // namespace orv

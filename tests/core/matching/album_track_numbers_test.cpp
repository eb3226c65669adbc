// Track and disc numbers of a proposal: which group to look up or check, the
// fix of a kept album, and the filling of tags.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "matching/album_track_numbers.h"
#include "musicbrainz/musicbrainz_response.h"
#include "testlib/temp_dir.h"
#include "testlib/test_paths.h"

namespace orv {
namespace {

using AlbumTrackNumbers::Entry;
using OptText = std::optional<std::string>;

// Follows the track and disc numbers of a proposal from choice to display. The file's album, the
// proposed album and the candidate's group decide whether a group is looked up for a new album,
// checked for a kept one, or left alone. For a kept album the release entries then yield a fix of
// place and date, which is filled into the tags. The helpers build the inputs; a place is written
// as disc, disc total, track, track total, so at(2, 2, 4, 9) is track 4 of 9 on disc 2 of 2.
AlbumTrackPlace at(std::int64_t disc, std::int64_t discTotal, std::int64_t track,
                   std::int64_t trackTotal) {
  return {.disc = disc, .discTotal = discTotal, .track = track, .trackTotal = trackTotal};
}

// The recording id "r" and the title are the ones the entries of the kept-album test use. The
// match source is left at its default; tests that need Discogs set it themselves.
Candidate onAlbum(OptText groupID, OptText groupTitle) {
  Candidate c;
  c.recordingID = "r";
  c.title = "Come Together";
  c.releaseGroupID = std::move(groupID);
  c.releaseGroupTitle = std::move(groupTitle);
  return c;
}

// Tags of a file with the candidate's title. The disc number matters where the album text has a
// disc suffix.
TagSet withAlbum(OptText album, std::optional<std::int64_t> disc = std::nullopt) {
  TagSet t;
  t.title = "Come Together";
  t.album = std::move(album);
  t.discNumber = disc;
  return t;
}

TEST(AlbumTrackNumbers, WhichGroupToLookUpOrCheck) {
  // Has the ordinary group id "g", so the match source alone is what excludes it.
  Candidate discogs = onAlbum("g", "Abbey Road");
  discogs.matchSource = Candidate::MatchSource::discogsText;
  // lookUp is the group expected when the album changes, check the one expected when the file
  // keeps its album. No case expects both.
  struct Case {
    const char* what;
    Candidate candidate;
    TagSet current;
    OptText proposedAlbum;
    OptText lookUp;
    OptText check;
  };
  // Two comparisons are at work. The file's album meets the proposed one folded, so "abbey road!"
  // is the same album; the group's title meets it only trimmed, so "abbey road" is not "Abbey
  // Road" and neither group is given. A disc suffix is ignored when the disc number agrees: "(Disc
  // 2)" with disc 2 is a kept album, with disc 1 a new one.
  const Case cases[] = {
      {"a new album", onAlbum("g", "Abbey Road"), withAlbum("Let It Be"), "Abbey Road", "g",
       std::nullopt},
      {"the file has no album", onAlbum("g", "Abbey Road"), withAlbum(std::nullopt), "Abbey Road",
       "g", std::nullopt},
      {"the file's album after folding", onAlbum("g", "Abbey Road"), withAlbum("abbey road!"),
       "Abbey Road", std::nullopt, "g"},
      {"the file's album with its disc", onAlbum("g", "Abbey Road"),
       withAlbum("Abbey Road (Disc 2)", 2), "Abbey Road", std::nullopt, "g"},
      {"a disc suffix the disc fields deny", onAlbum("g", "Abbey Road"),
       withAlbum("Abbey Road (Disc 2)", 1), "Abbey Road", "g", std::nullopt},
      {"group title trimmed", onAlbum("g", " Abbey Road\n"), withAlbum("Let It Be"),
       "  Abbey Road ", "g", std::nullopt},
      {"group title in other case", onAlbum("g", "abbey road"), withAlbum("Let It Be"),
       "Abbey Road", std::nullopt, std::nullopt},
      {"no proposed album", onAlbum("g", "Abbey Road"), withAlbum("Let It Be"), " ", std::nullopt,
       std::nullopt},
      {"a Discogs group", onAlbum("discogs:12", "Abbey Road"), withAlbum("Let It Be"), "Abbey Road",
       std::nullopt, std::nullopt},
      {"a Discogs candidate", discogs, withAlbum("Abbey Road"), "Abbey Road", std::nullopt,
       std::nullopt},
      {"an empty group id", onAlbum("", "Abbey Road"), withAlbum("Abbey Road"), "Abbey Road",
       std::nullopt, std::nullopt},
      {"no group", onAlbum(std::nullopt, "Abbey Road"), withAlbum("Abbey Road"), "Abbey Road",
       std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // Starts from the file's tags so that the album is the only field that can differ.
    TagSet proposed = c.current;
    proposed.album = c.proposedAlbum;
    EXPECT_EQ(AlbumTrackNumbers::groupToLookUp(c.candidate, c.current, proposed), c.lookUp)
        << c.what;
    EXPECT_EQ(AlbumTrackNumbers::keptGroupToCheck(c.candidate, c.current, proposed), c.check)
        << c.what;
  }
}

TEST(AlbumTrackNumbers, DiscogsPlace) {
  Candidate c = onAlbum("discogs:7", "Abbey Road");
  c.matchSource = Candidate::MatchSource::discogsText;
  c.discogsTrackPlace = at(1, 1, 1, 17);
  TagSet proposed = withAlbum("Abbey Road");
  // The candidate's own place is used when the proposal moves the file to the candidate's album.
  EXPECT_EQ(AlbumTrackNumbers::discogsPlace(c, withAlbum("Let It Be"), proposed), at(1, 1, 1, 17));
  // The file is on that album already, apart from case, so its numbers are not replaced.
  EXPECT_FALSE(AlbumTrackNumbers::discogsPlace(c, withAlbum("ABBEY ROAD"), proposed));
  // The proposed album is not the candidate's, so the place would belong to another album.
  EXPECT_FALSE(AlbumTrackNumbers::discogsPlace(c, withAlbum("Let It Be"), withAlbum("Let It Be")));
  // Copied while the place is still set, which leaves the match source as the only reason for
  // getting none.
  Candidate searched = c;
  searched.matchSource = Candidate::MatchSource::musicBrainzText;
  EXPECT_FALSE(AlbumTrackNumbers::discogsPlace(searched, withAlbum("Let It Be"), proposed));
  c.discogsTrackPlace.reset();
  EXPECT_FALSE(AlbumTrackNumbers::discogsPlace(c, withAlbum("Let It Be"), proposed));
}

TEST(AlbumTrackNumbers, KeptAlbumFix) {
  // Makes a release entry of group "g". All entries share one date, so date cannot decide between
  // them.
  const auto entry = [](const char* recording, const char* title, AlbumTrackPlace place,
                        const char* status = "Official") {
    Entry e;
    e.recordingID = recording;
    e.recordingTitle = title;
    e.releaseGroupID = "g";
    e.status = status;
    e.date = "1969-09-26";
    e.place = place;
    return e;
  };
  // The same song stands twice on the album, as track 1 of disc 1 and as track 4 of disc 2.
  const std::vector<Entry> entries = {entry("r", "Come Together", at(1, 1, 1, 17)),
                                      entry("r", "Come Together", at(2, 2, 4, 9))};
  // Runs the fix with the given file numbers. The year is set, so no date is expected from it.
  const auto fixFor = [&](std::optional<std::int64_t> track, std::optional<std::int64_t> disc) {
    TagSet current = withAlbum("Abbey Road", disc);
    current.trackNumber = track;
    current.year = 1969;
    return AlbumTrackNumbers::keptAlbumFix(entries, "g", "r", std::string("Come Together"),
                                           std::nullopt, std::string("1969"), current);
  };
  // The album knows track 4 on disc 2: keep it. Without a disc number any disc
  // will do.
  EXPECT_FALSE(fixFor(4, 2).place);
  EXPECT_FALSE(fixFor(4, std::nullopt).place);
  EXPECT_FALSE(fixFor(1, 1).place);
  // Numbering the album does not know for the song.
  EXPECT_EQ(fixFor(4, 1).place, at(1, 1, 1, 17));
  // A file without a track number has no known place either and gets the same place as a wrong
  // number.
  EXPECT_EQ(fixFor(std::nullopt, std::nullopt).place, at(1, 1, 1, 17));
  EXPECT_FALSE(fixFor(4, 1).date);  // the file has a year

  // Matches by title alone; none at all gives no place, whatever the search.
  TagSet current = withAlbum("Abbey Road");
  // Track 9 is neither of the two places, so the file's numbering cannot be the reason when no
  // place comes back.
  current.trackNumber = 9;
  // The recording id fits no entry; the title does, regardless of case.
  EXPECT_EQ(AlbumTrackNumbers::keptAlbumFix(entries, "g", "other", std::string("come together"),
                                            std::nullopt, std::nullopt, current)
                .place,
            at(1, 1, 1, 17));
  EXPECT_FALSE(AlbumTrackNumbers::keptAlbumFix(entries, "g", "other", std::nullopt, std::nullopt,
                                               std::nullopt, current)
                   .place);
  // Both entries have the right recording and a usable place, so it is their status that makes
  // them unfit as a source of numbers.
  const std::vector<Entry> promotions = {
      entry("r", "Come Together", at(1, 1, 1, 17), "Promotion"),
      entry("r", "Come Together", at(1, 1, 1, 17), "Pseudo-Release")};
  EXPECT_FALSE(AlbumTrackNumbers::keptAlbumFix(promotions, "g", "r", std::nullopt, std::nullopt,
                                               std::nullopt, current)
                   .place);
  // An album text that carries the disc keeps the file's numbers.
  TagSet split = withAlbum("Abbey Road (Disc 2)", 2);
  // Under the plain album name track 9 would be replaced. Here the text already says which disc is
  // meant, and the place is left alone.
  split.trackNumber = 9;
  EXPECT_FALSE(AlbumTrackNumbers::keptAlbumFix(entries, "g", "r", std::nullopt, std::nullopt,
                                               std::nullopt, split)
                   .place);

  // The group's first date, only for a file without any year.
  const auto dateFor = [&](OptText releaseDate, std::optional<std::int64_t> year, OptText first) {
    // Only the date fields vary between the calls; the numbering plays no part in these checks.
    TagSet t = withAlbum("Abbey Road");
    t.releaseDate = std::move(releaseDate);
    t.year = year;
    return AlbumTrackNumbers::keptAlbumFix(entries, "g", "r", std::nullopt, std::nullopt, first, t)
        .date;
  };
  // The date is trimmed before it is handed on.
  EXPECT_EQ(dateFor(std::nullopt, std::nullopt, " 1969-09-26\n"), "1969-09-26");
  // A release date without a year in it counts as none, so the group's date is used.
  EXPECT_EQ(dateFor("sometime", std::nullopt, "1969"), "1969");
  // "Sept 1969" contains a year, which is enough to keep the file's own text.
  EXPECT_FALSE(dateFor("Sept 1969", std::nullopt, "1969-09-26"));
  // The year field alone also blocks the date.
  EXPECT_FALSE(dateFor(std::nullopt, 1969, "1969-09-26"));
  // A first date without a year is of no use and is dropped.
  EXPECT_FALSE(dateFor(std::nullopt, std::nullopt, "????"));
  EXPECT_FALSE(dateFor(std::nullopt, std::nullopt, std::nullopt));
}

// A file that keeps its album, Feast of Wire, numbered as on the 2023 pressing
// where the 2010 edition, the earliest, puts the song on disc 2. The entries
// are the group's releases in a real search answer.
TEST(AlbumTrackNumbers, KeptAlbumFromARealAnswer) {
  // The shared fixture is decoded by the same function that reads track places from a search
  // answer.
  const auto bytes = test::readFile(test::sharedFixture("musicbrainz-ws2/recording-search.json"));
  const auto entries =
      MusicBrainzResponse::decodeTrackPlaces(std::string(bytes.begin(), bytes.end()));
  const std::string group = "a22417bc-7068-3caa-8572-52af24a486eb";
  const std::string song = "9408b8ce-9b95-4fb0-ac70-595d054a15c6";

  TagSet current;
  current.title = "Alone Again Or";
  current.artist = "Calexico";
  current.album = "Feast of Wire";
  // Track 3 of 17, with no disc and no year: not a place of this song on the album, and open to a
  // date.
  current.trackNumber = 3;
  current.trackTotal = 17;

  const auto fix = AlbumTrackNumbers::keptAlbumFix(entries, group, song, current.title, 204.5,
                                                   std::string("2003-02-18"), current);
  // Track 6 of 9 on disc 2 of 2 replaces the numbering as a whole, totals included.
  EXPECT_EQ(fix.place, at(2, 2, 6, 9));
  EXPECT_EQ(fix.date, "2003-02-18");
  const TagSet fixed = AlbumTrackNumbers::fillingKept(current, fix.place, fix.date);
  EXPECT_EQ(fixed.trackNumber, 6);
  EXPECT_EQ(fixed.trackTotal, 9);
  EXPECT_EQ(fixed.discNumber, 2);
  EXPECT_EQ(fixed.discTotal, 2);
  EXPECT_EQ(fixed.releaseDate, "2003-02-18");
  // The year is taken from the filled date, "2003-02-18".
  EXPECT_EQ(fixed.year, 2003);
  EXPECT_EQ(fixed.album, "Feast of Wire");

  // Numbered as the 2023 pressing (track 14 of 17): a place the album knows.
  current.trackNumber = 14;
  // With a year present the date is not wanted either, so the fix comes out empty.
  current.year = 2023;
  const auto kept = AlbumTrackNumbers::keptAlbumFix(entries, group, song, current.title, 204.5,
                                                    std::string("2003-02-18"), current);
  EXPECT_EQ(kept, AlbumTrackNumbers::KeptAlbumFix{});
  // Filling an empty fix gives the tags back unchanged.
  EXPECT_EQ(AlbumTrackNumbers::fillingKept(current, kept.place, kept.date), current);
}

TEST(AlbumTrackNumbers, FillingKeptAndChangeText) {
  TagSet tags;
  tags.title = " Come Together ";
  // A track number of 0 shows when the tags are normalised: it survives the first call below and
  // is gone in the dated one.
  tags.trackNumber = 0;
  // With neither place nor date the tags are not even normalised; the spaces around the title and
  // the 0 stay.
  EXPECT_EQ(AlbumTrackNumbers::fillingKept(tags, std::nullopt, std::nullopt), tags);

  const TagSet placed = AlbumTrackNumbers::fillingKept(tags, at(1, 0, 1, 17), std::nullopt);
  EXPECT_EQ(placed.title, "Come Together");  // normalised
  EXPECT_EQ(placed.trackNumber, 1);
  EXPECT_EQ(placed.trackTotal, 17);
  EXPECT_EQ(placed.discNumber, 1);
  // A total of 0 in the place means unknown and is left unset instead of being written.
  EXPECT_FALSE(placed.discTotal);
  EXPECT_FALSE(placed.releaseDate);

  // The date is stored as given, but a text without a year sets no year.
  const TagSet dated = AlbumTrackNumbers::fillingKept(tags, std::nullopt, std::string("Autumn"));
  EXPECT_EQ(dated.releaseDate, "Autumn");
  EXPECT_FALSE(dated.year);
  EXPECT_FALSE(dated.trackNumber);

  struct Case {
    std::optional<std::int64_t> track;
    std::optional<std::int64_t> total;
    OptText text;
  };
  // A missing track with a known total shows as "-", a missing total leaves the bare number, and
  // with neither there is no text.
  const Case cases[] = {{3, 12, "3 of 12"},
                        {std::nullopt, 12, "- of 12"},
                        {7, std::nullopt, "7"},
                        {std::nullopt, std::nullopt, std::nullopt}};
  for (const Case& c : cases) {
    TagSet t;
    t.trackNumber = c.track;
    t.trackTotal = c.total;
    // Set in every case to show that the disc number does not enter the text, not even when it is
    // the only number there.
    t.discNumber = 2;
    EXPECT_EQ(AlbumTrackNumbers::changeText(t), c.text);
  }
}

}  // namespace
}  // namespace orv

// The place of a song on an album, chosen from the entries of a search of the
// album's recordings: hand-made tables and real answers.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "musicbrainz/album_track_place.h"
#include "musicbrainz/musicbrainz_response.h"
#include "testlib/temp_dir.h"
#include "testlib/test_paths.h"

namespace orv {
namespace {

using AlbumTrackNumbers::Entry;
using Place = AlbumTrackPlace;
using OptPlace = std::optional<AlbumTrackPlace>;

std::string placeAnswer(const std::string& name) {
  const auto bytes = test::readFile(test::sharedFixture(name));
  return std::string(bytes.begin(), bytes.end());
}

Place at(std::int64_t disc, std::int64_t discTotal, std::int64_t track, std::int64_t trackTotal) {
  return {.disc = disc, .discTotal = discTotal, .track = track, .trackTotal = trackTotal};
}

Entry entry(const char* recording, const char* title, std::optional<std::string> date, Place place,
            const char* status = "Official", const char* group = "g") {
  Entry e;
  e.recordingID = recording;
  e.recordingTitle = title;
  e.releaseGroupID = group;
  if (status != nullptr) e.status = status;
  e.date = std::move(date);
  e.place = place;
  return e;
}

OptPlace placeOf(const std::vector<Entry>& entries, const char* recording,
                 std::optional<std::string> title = std::nullopt,
                 std::optional<double> duration = std::nullopt) {
  return AlbumTrackNumbers::place(entries, "g", recording, title, duration);
}

TEST(AlbumTrackPlace, WhichEntriesCount) {
  Entry video = entry("r", "Song", "1990", at(1, 1, 1, 10));
  video.isVideo = true;
  Entry other = entry("r", "Song", "1990", at(1, 1, 2, 10));
  other.releaseGroupID = "h";
  Entry noGroup = other;
  noGroup.releaseGroupID.reset();
  EXPECT_FALSE(placeOf({video, other, noGroup}, "r"));
  EXPECT_FALSE(placeOf({entry("r", "Song", "1990", at(1, 1, 1, 9), "Promotion"),
                        entry("r", "Song", "1990", at(1, 1, 1, 9), "Bootleg"),
                        entry("r", "Song", "1990", at(1, 1, 1, 9), nullptr)},
                       "r"));
  EXPECT_FALSE(placeOf({}, "r"));

  // Undated official releases serve when no official one has a year; a
  // pseudo-release only when nothing is official.
  const Entry undated = entry("r", "Song", std::nullopt, at(1, 1, 3, 10), "OFFICIAL");
  const Entry pseudo = entry("r", "Song", "1980", at(1, 1, 4, 10), "pseudo-release");
  EXPECT_EQ(placeOf({pseudo, undated}, "r"), at(1, 1, 3, 10));
  EXPECT_EQ(placeOf({pseudo}, "r"), at(1, 1, 4, 10));
  EXPECT_EQ(placeOf({undated, entry("r", "Song", "1999", at(1, 1, 5, 10))}, "r"), at(1, 1, 5, 10));
}

TEST(AlbumTrackPlace, EarliestYearAndTheSearchedRecording) {
  const std::vector<Entry> entries = {
      entry("other", "Song", "1990-02", at(1, 1, 7, 12)),
      entry("r", "Song", "1990", at(1, 1, 8, 12)),
      entry("x", "Intro", "1985-11-02", at(1, 1, 1, 10)),
  };
  // Only the 1985 release takes part in the first three rules; it does not
  // hold the song, so the recording is found on the 1990 release.
  EXPECT_EQ(placeOf(entries, "r", std::string("Song")), at(1, 1, 8, 12));
  // By title, only among the earliest entries: the 1985 release has no "Song".
  EXPECT_FALSE(placeOf(entries, "unknown", std::string("Song")));
  EXPECT_EQ(placeOf(entries, "unknown", std::string("INTRO")), at(1, 1, 1, 10));
  EXPECT_EQ(placeOf(entries, "unknown", std::string("Intro (Remastered)")), at(1, 1, 1, 10));
  EXPECT_FALSE(placeOf(entries, "unknown"));
}

TEST(AlbumTrackPlace, NearestRecordingOfTheTitle) {
  Entry shortTake = entry("a", "Song", "1990", at(1, 1, 3, 12));
  shortTake.recordingLength = 200;
  Entry longTake = entry("b", "Song", "1990", at(1, 1, 9, 12));
  longTake.recordingLength = 215;
  Entry unknownLength = entry("c", "Song", "1990", at(1, 1, 11, 12));
  const std::vector<Entry> entries = {shortTake, longTake, unknownLength};
  EXPECT_EQ(placeOf(entries, "r", std::string("Song"), 212.0), at(1, 1, 9, 12));
  EXPECT_EQ(placeOf(entries, "r", std::string("Song"), 203.0), at(1, 1, 3, 12));
  // Unmeasured: all three stay, one vote each, the first wins.
  EXPECT_EQ(placeOf(entries, "r", std::string("Song"), 0.0), at(1, 1, 3, 12));
  EXPECT_EQ(placeOf(entries, "r", std::string("Song")), at(1, 1, 3, 12));
  // Titles that are only alike: "Song Part" against "Song Part Two".
  const Entry alike = entry("d", "Song Part Two", "1990", at(1, 1, 4, 12));
  EXPECT_EQ(placeOf({alike}, "r", std::string("Song Part")), at(1, 1, 4, 12));
  EXPECT_EQ(placeOf({alike}, "r", std::string("The Song Part Two")), at(1, 1, 4, 12));
  EXPECT_EQ(placeOf({alike}, "r", std::string("Song")), std::nullopt);
}

// A demo that only the deluxe edition holds (disc 2, track 1 of 5), beside
// the album version of its title on every edition (track 3 of 10).
TEST(AlbumTrackPlace, TheRecordingOnALaterEditionBeforeAnotherOfItsTitle) {
  const auto timed = [](Entry e, double seconds) {
    e.recordingLength = seconds;
    return e;
  };
  const std::vector<Entry> entries = {
      timed(entry("album", "Song", "2005-03-01", at(1, 1, 3, 10)), 203),
      timed(entry("album", "Song", "2006-11-10", at(1, 2, 3, 10)), 203),
      timed(entry("demo", "Song (Demo)", "2006-11-10", at(2, 2, 1, 5)), 200),
  };
  EXPECT_EQ(placeOf(entries, "demo", std::string("Song (Demo)"), 200.0), at(2, 2, 1, 5));
  EXPECT_EQ(placeOf(entries, "album", std::string("Song"), 203.0), at(1, 1, 3, 10));

  // Without the recording (an album offered by name), the title finds the
  // song only in its own version: another version is another recording.
  struct Case {
    const char* title;
    OptPlace place;
  };
  for (const Case& c : {Case{"Song", at(1, 1, 3, 10)}, Case{"song (Remastered)", at(1, 1, 3, 10)},
                        Case{"Song (Demo)", std::nullopt}, Case{"Song (Club Remix)", std::nullopt},
                        Case{"Song (Live)", std::nullopt}}) {
    EXPECT_EQ(placeOf(entries, "the album's own id", std::string(c.title), 201.0), c.place)
        << c.title;
  }
}

TEST(AlbumTrackPlace, Vote) {
  const auto track = [](const char* date, std::int64_t n) {
    return entry("r", "Song", std::string(date), at(1, 1, n, 12));
  };
  // Three at track 5, two at track 6: track 5 whatever the order.
  EXPECT_EQ(placeOf({track("1985-01", 6), track("1985-02", 6), track("1985-03", 5),
                     track("1985-04", 5), track("1985-05", 5)},
                    "r"),
            at(1, 1, 5, 12));
  // Two and two: the earliest; a year alone sorts after the full dates.
  EXPECT_EQ(placeOf({track("1985", 6), track("1985-12", 6), track("1985-11-02", 5),
                     track("1985-11-30", 5)},
                    "r"),
            at(1, 1, 5, 12));
  EXPECT_EQ(placeOf({track("1985", 5), track("1985-11-02", 6), track("1985-12-01", 5),
                     track("1985-11", 6)},
                    "r"),
            at(1, 1, 6, 12));
  // A bonus-track edition is another place.
  EXPECT_EQ(placeOf({entry("r", "Song", "1985", at(1, 1, 5, 13)), track("1985-03", 5)}, "r"),
            at(1, 1, 5, 12));
  // Without years: by disc, then track.
  EXPECT_EQ(placeOf({entry("r", "Song", std::nullopt, at(2, 2, 1, 9)),
                     entry("r", "Song", std::nullopt, at(1, 2, 2, 9))},
                    "r"),
            at(1, 2, 2, 9));
}

// Calexico, "Alone Again Or": a real recording search whose releases lie on
// several groups, read as the group-scoped answers the client reads.
TEST(AlbumTrackPlace, RealRecordingSearch) {
  const auto entries =
      MusicBrainzResponse::decodeTrackPlaces(placeAnswer("musicbrainz-ws2/recording-search.json"));
  const auto placeIn = [&](const char* group, const char* recording,
                           std::optional<std::string> title) {
    return AlbumTrackNumbers::place(entries, group, recording, title, 204.48);
  };
  const char* const song = "9408b8ce-9b95-4fb0-ac70-595d054a15c6";
  // Feast of Wire: two 2023 pressings (disc 1, track 14 of 17), one undated and
  // the 2010 edition (disc 2 of 2, offset 5 of 9). The 2010 edition decides.
  EXPECT_EQ(placeIn("a22417bc-7068-3caa-8572-52af24a486eb", song, std::nullopt), at(2, 2, 6, 9));
  // Another recording of the same title there: found by its title.
  EXPECT_EQ(placeIn("a22417bc-7068-3caa-8572-52af24a486eb", "unknown", "alone again or"),
            at(2, 2, 6, 9));
  // Convict Pool: two releases of 2004-04-06, the song first of 6 and of 7
  // tracks (one vote each: the first listed); the video on it never counts.
  EXPECT_EQ(placeIn("8bc7cb34-4e74-301d-969c-e750deea884c", song, std::nullopt), at(1, 1, 1, 6));
  EXPECT_FALSE(placeIn("8bc7cb34-4e74-301d-969c-e750deea884c",
                       "c55783d6-f68b-409c-b923-e8a3511e8f45", "El Kabong Rides Again"));
  // Road Atlas, a nine-disc box: disc 7, track 9 of 14.
  EXPECT_EQ(placeIn("b23c7a64-ec5f-4db3-9005-6efc37645ff1", "cc5b461e-7ee4-46b9-959a-468fba47efa6",
                    std::nullopt),
            at(7, 9, 9, 14));
  EXPECT_EQ(placeIn("b23c7a64-ec5f-4db3-9005-6efc37645ff1", "none", "Alone Again Or"),
            at(7, 9, 9, 14));
  // A sampler known only from a promotion: no place.
  EXPECT_FALSE(placeIn("a2d3abca-342d-3991-a359-ebb1e9c30afe", song, std::nullopt));
  // Aerocalexico: the official release (18 of 22), not the promotion (18 of 23).
  EXPECT_EQ(placeIn("14064ebe-550f-4cc0-bade-73df5d10ee10", "x",
                    "At the Table He Sat Alone With a Glass and Bottle of Wine"),
            at(1, 1, 18, 22));
}

// A real two-medium release (a CD and a DVD of music videos), as the entries a
// search of its group would give: one per track, disc = the medium's position,
// track = its offset + 1.
TEST(AlbumTrackPlace, RealMultiMediumRelease) {
  const auto release =
      nlohmann::json::parse(placeAnswer("musicbrainz-picard/release_multidisc.json"));
  std::vector<Entry> entries;
  const auto& media = release["media"];
  for (const auto& medium : media) {
    std::int64_t offset = 0;
    for (const auto& track : medium["tracks"]) {
      Entry e;
      const auto& recording = track["recording"];
      e.recordingID = recording["id"].get<std::string>();
      e.recordingTitle = recording["title"].get<std::string>();
      e.recordingLength = recording["length"].get<double>() / 1000;
      e.releaseGroupID = release["release-group"]["id"].get<std::string>();
      e.status = release["status"].get<std::string>();
      e.date = release["date"].get<std::string>();
      e.isVideo = recording["video"].get<bool>();
      e.place = at(medium["position"].get<std::int64_t>(), static_cast<std::int64_t>(media.size()),
                   ++offset, medium["track-count"].get<std::int64_t>());
      entries.push_back(e);
    }
  }
  ASSERT_EQ(entries.size(), 7u);
  const std::string group = "b89c4dbd-1734-4536-a16d-dde648f735c0";
  const auto placeOfTitle = [&](const char* recording, const char* title) {
    return AlbumTrackNumbers::place(entries, group, recording, std::string(title), 250.0);
  };
  EXPECT_EQ(placeOfTitle("unknown", "ケアレス"), at(1, 2, 1, 4));
  EXPECT_EQ(placeOfTitle("unknown", "Starry"), at(1, 2, 3, 4));
  // "Bye‐Bye" with U+2010 on the release, a hyphen-minus in the tag: the
  // words still agree.
  EXPECT_EQ(placeOfTitle("unknown", "Bye-Bye Butterfly"), at(1, 2, 2, 4));
  // The music video's own recording is never placed; its title leads to the
  // song on the CD.
  EXPECT_FALSE(AlbumTrackNumbers::place(entries, group, "187a4c6f-3920-46ee-869a-30077ff7feb8",
                                        std::nullopt, std::nullopt));
  EXPECT_EQ(placeOfTitle("unknown", "ケアレス (Music Video)"), at(1, 2, 1, 4));
  EXPECT_EQ(placeOfTitle("unknown", "ケアレス -Instrumental-"), at(1, 2, 4, 4));
}

}  // namespace
}  // namespace orv

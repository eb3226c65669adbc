// The whole identification of songs whose names are not plain English: a
// Japanese song and a Norwegian artist whose tags lack the letter ø, each
// found once from the file's tags alone and once heard by the recogniser,
// through the real MusicBrainz client and a loopback server.
#include <gtest/gtest.h>

#include <set>

#include "end_to_end_rig.h"
#include "model/tag_diff.h"
#include "testlib/candidate_records.h"

namespace orv {
namespace {

using test::credit;
using test::hint;
using test::Json;
using test::recording;
using test::release;
using test::releaseGroup;
using Reply = test::HttpTestServer::Reply;
using Lines = std::vector<std::string>;
using Fields = std::set<TagDiff::Field>;

// The leading " AND " lets this be appended straight to a title and artist query. "NOT
// secondarytype:*" drops a release group that has any secondary type, such as Live or Compilation.
// The tests compare whole requests, so its wording and its place before the length clause must
// match what the client sends.
const std::string kOnlyStudioAlbums =
    " AND primarytype:album AND status:official AND NOT secondarytype:*";

// Both names go in as quoted phrases with nothing escaped, so this suits names without quotes or
// backslashes. The non-ASCII letters are left as they are here; turning the query into a request
// is left to rig.search.
std::string titleArtistQuery(const std::string& title, const std::string& artist) {
  return "recording:\"" + title + "\" AND artist:\"" + artist + "\"";
}

// Keeps the order of the options, so comparing the result checks their number and order as well as
// their content. An option without a release group title ends in "-".
Lines optionTexts(const IdentificationService::ReviewRow& row) {
  Lines lines;
  for (const auto& o : row.options) {
    lines.push_back(o.candidate.recordingID + " | " + o.candidate.releaseGroupTitle.value_or("-"));
  }
  return lines;
}

// A set, so the order in which the diff lists its fields does not matter to a comparison.
Fields changedFields(const IdentificationService::ReviewRow& row) {
  return {row.diff.changedFields.begin(), row.diff.changedFields.end()};
}

// A set drops duplicates, so the sizes agree only when no request was sent twice: four requests
// with one repeated would give 3 against 4.
void expectNoRepeats(const Lines& asked) {
  EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()).size(), asked.size());
}

// --- 宮下遥, "花火" on the album ひかり (2019), track 4 of 10.

const std::string kMiyashita = "宮下遥";
const std::string kMiyashitaID = "0c6a1f3e-5b2d-4e8a-9f71-3d2c4b5a6e7f";
const std::string kHanabi = "4d3c2b1a-6f5e-4a7b-8c9d-0e1f2a3b4c5d";
// The ID of the release group, not of the release inside it, which has its own ID in hanabi(). The
// editions request is built from this one.
const std::string kHikari = "7a6b5c4d-3e2f-4a1b-9c8d-7e6f5a4b3c2d";

// One recording on one release, so however many searches return it there is one album to offer.
// Lengths are in milliseconds here, and 245000 equals the 245 seconds of japaneseSong().
Json hanabi() {
  return recording(kHanabi, "花火", credit(kMiyashita, kMiyashitaID), 245000, "2019-03-06",
                   Json::array({release("1e2d3c4b-5a69-4788-96a5-b4c3d2e1f0a9", "ひかり",
                                        "2019-03-06", releaseGroup(kHikari, "ひかり", "Album"),
                                        credit(kMiyashita, kMiyashitaID), 1, 1, 4, 10, 245000)}));
}

// Title, artist, album and track all agree with hanabi(). That is why even a confident verdict has
// nothing to change in this file.
std::string japaneseSong(test::EndToEndRig& rig) {
  return rig.song("04 花火.mp3", 245,
                  {{"TIT2", "花火"}, {"TPE1", kMiyashita}, {"TALB", "ひかり"}, {"TRCK", "4"}});
}

// Nothing is scripted as heard, so the tags are the sole lead. The recording found is offered as
// an option, but the verdict stays unconfident and the row proposes the tags the file already has.
TEST(IdentificationScriptsEndToEnd, AJapaneseSongIsFoundFromItsTags) {
  test::EndToEndRig rig;
  const std::string path = japaneseSong(rig);
  // Unlike the searches for a heard song, this query carries no length clause.
  const std::string seeded = rig.search(titleArtistQuery("花火", kMiyashita));
  rig.server.route(seeded, Reply::ok(test::searchAnswer({hanabi()})));

  const auto row = rig.identify(path);

  // Checks the title as read from the file first, so that a damaged tag is told apart from a
  // failed search.
  EXPECT_EQ(rig.current.title, "花火");
  EXPECT_EQ(rig.asked(), Lines{seeded});
  EXPECT_FALSE(row.verdict.isConfident);
  EXPECT_EQ(row.proposed, row.current);
  EXPECT_EQ(optionTexts(row), Lines{kHanabi + " | ひかり"});
}

// Two equal hints lead to a confident verdict after four requests: a title search, one look-up, a
// search of studio albums and a search within the album found.
TEST(IdentificationScriptsEndToEnd, AHeardJapaneseSongIsTheFilesSong) {
  test::EndToEndRig rig;
  const std::string path = japaneseSong(rig);
  rig.recognizer->heard = {hint("花火", kMiyashita), hint("花火", kMiyashita)};
  // The same window goes into all three searches, so they must be built from this file's length to
  // match the requests sent.
  const auto window = rig.window(path);
  const std::string titleSearch =
      rig.search(titleArtistQuery("花火", kMiyashita) + rig.lengths(window));
  const std::string studioSearch =
      rig.search(titleArtistQuery("花火", kMiyashita) + kOnlyStudioAlbums + rig.lengths(window));
  const std::string editions = rig.inGroup(kHikari, "花火", window);
  // The routes must be in place before identify() runs, because the requests are made during that
  // call. The look-up takes an answer of a different shape from the searches.
  rig.server.route(titleSearch, Reply::ok(test::searchAnswer({hanabi()})));
  rig.server.route(rig.lookup(kHanabi), Reply::ok(test::lookupAnswer(hanabi())));
  rig.server.route(studioSearch, Reply::ok(test::searchAnswer({hanabi()})));
  rig.server.route(editions, Reply::ok(test::searchAnswer({hanabi()})));

  const auto row = rig.identify(path);

  // The heard title's copy completed, the studio albums, ひかり's editions.
  EXPECT_EQ(rig.asked(), (Lines{titleSearch, rig.lookup(kHanabi), studioSearch, editions}));
  // The recording comes back from three searches yet is looked up once. The exact list above
  // implies this already; the check states the rule by itself.
  expectNoRepeats(rig.asked());
  EXPECT_TRUE(row.verdict.isConfident);
  // An assertion, because the next line dereferences the candidate.
  ASSERT_TRUE(row.verdict.candidate);
  EXPECT_EQ(row.verdict.candidate->recordingID, kHanabi);
  EXPECT_EQ(row.proposed, row.current);  // the tags were right
  EXPECT_TRUE(changedFields(row).empty());
  // Three searches returned the recording, but it makes a single option.
  EXPECT_EQ(optionTexts(row), Lines{kHanabi + " | ひかり"});
  EXPECT_EQ(row.shazamHint, rig.recognizer->heard.front());
}

// --- Halvard Øyen, "Fjellvind" on the album Nordlys (2016), track 3 of 11;
// the file's tags spell the artist without the ø.

const std::string kOyen = "Halvard Øyen";
const std::string kOyenID = "5f4e3d2c-1b0a-4998-8776-65544332211f";
const std::string kFjellvind = "9e8d7c6b-5a4f-4e3d-8c2b-1a0f9e8d7c6b";
// The release group's ID, which the editions request needs; the release in fjellvind() has
// another.
const std::string kNordlys = "2b3c4d5e-6f70-4182-93a4-b5c6d7e8f901";

// The credit keeps the ø while the file's tags and the hints say "Oyen", so a comparison of
// artists has to treat the two spellings as one. The other values agree with norwegianSong().
Json fjellvind() {
  return recording(kFjellvind, "Fjellvind", credit(kOyen, kOyenID), 214000, "2016-09-23",
                   Json::array({release("6c5b4a39-2817-4605-b4f3-e2d1c0b9a887", "Nordlys",
                                        "2016-09-23", releaseGroup(kNordlys, "Nordlys", "Album"),
                                        credit(kOyen, kOyenID), 1, 1, 3, 11, 214000)}));
}

// The artist is the one tag that differs from fjellvind(), so it is also the one field that a
// correct proposal may change.
std::string norwegianSong(test::EndToEndRig& rig) {
  return rig.song(
      "03 Fjellvind.mp3", 214,
      {{"TIT2", "Fjellvind"}, {"TPE1", "Halvard Oyen"}, {"TALB", "Nordlys"}, {"TRCK", "3"}});
}

// The query uses the spelling from the tags, and the hit credited to "Øyen" is still accepted as
// an option. With no confident verdict the row does not correct the artist.
TEST(IdentificationScriptsEndToEnd, ANorwegianSongIsFoundFromTagsWithoutTheLetterO) {
  test::EndToEndRig rig;
  const std::string path = norwegianSong(rig);
  const std::string seeded = rig.search(titleArtistQuery("Fjellvind", "Halvard Oyen"));
  rig.server.route(seeded, Reply::ok(test::searchAnswer({fjellvind()})));

  const auto row = rig.identify(path);

  EXPECT_EQ(rig.asked(), Lines{seeded});
  EXPECT_FALSE(row.verdict.isConfident);
  EXPECT_EQ(row.proposed, row.current);
  EXPECT_EQ(optionTexts(row), Lines{kFjellvind + " | Nordlys"});
}

TEST(IdentificationScriptsEndToEnd, AHeardNorwegianSongIsByTheFilesArtist) {
  // The recogniser spells the artist as the file does; the music database
  // writes the ø, and its hits are still the heard artist's.
  test::EndToEndRig rig;
  const std::string path = norwegianSong(rig);
  // Since both hints use the file's spelling, the ø can reach the row only through the music
  // database's answers.
  rig.recognizer->heard = {hint("Fjellvind", "Halvard Oyen"), hint("Fjellvind", "Halvard Oyen")};
  const auto window = rig.window(path);
  const std::string titleSearch =
      rig.search(titleArtistQuery("Fjellvind", "Halvard Oyen") + rig.lengths(window));
  const std::string studioSearch = rig.search(titleArtistQuery("Fjellvind", "Halvard Oyen") +
                                              kOnlyStudioAlbums + rig.lengths(window));
  // The group ID is known to the code under test only from the earlier answers, so this request
  // shows that the hits credited to "Øyen" were kept.
  const std::string editions = rig.inGroup(kNordlys, "Fjellvind", window);
  rig.server.route(titleSearch, Reply::ok(test::searchAnswer({fjellvind()})));
  rig.server.route(rig.lookup(kFjellvind), Reply::ok(test::lookupAnswer(fjellvind())));
  rig.server.route(studioSearch, Reply::ok(test::searchAnswer({fjellvind()})));
  rig.server.route(editions, Reply::ok(test::searchAnswer({fjellvind()})));

  const auto row = rig.identify(path);

  // The file's artist and the heard one are one artist: no alias question.
  EXPECT_EQ(rig.asked(), (Lines{titleSearch, rig.lookup(kFjellvind), studioSearch, editions}));
  expectNoRepeats(rig.asked());
  EXPECT_TRUE(row.verdict.isConfident);
  ASSERT_TRUE(row.verdict.candidate);
  EXPECT_EQ(row.verdict.candidate->recordingID, kFjellvind);
  // Starting from the current tags and changing the artist alone makes the comparison fail if any
  // other tag is altered.
  TagSet proposed = row.current;
  proposed.artist = kOyen;  // spelled as the artist spells it
  EXPECT_EQ(row.proposed, proposed);
  EXPECT_EQ(changedFields(row), Fields{TagDiff::Field::artist});
  EXPECT_EQ(optionTexts(row), Lines{kFjellvind + " | Nordlys"});
}

}  // namespace
}  // namespace orv

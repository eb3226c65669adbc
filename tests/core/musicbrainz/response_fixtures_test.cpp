// Every decoder over real answers of the web service, with hand-checked values.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "musicbrainz/musicbrainz_response.h"
#include "testlib/temp_dir.h"
#include "testlib/test_paths.h"

namespace orv {
namespace {

namespace MB = MusicBrainzResponse;

std::string answer(const std::string& name) {
  const auto bytes = test::readFile(test::fixture("musicbrainz/" + name));
  return std::string(bytes.begin(), bytes.end());
}

// The pointer leads into the candidate's own list, so it is good only while that candidate lives.
// It is nullptr when no group has the id; ids are compared exactly.
const ReleaseGroupRef* findGroup(const Candidate& c, const std::string& id) {
  for (const ReleaseGroupRef& g : c.releaseGroups) {
    if (g.id == id) return &g;
  }
  return nullptr;
}

// The answer lists all 9 hits it counts, which the group-scoped checks below depend on.
TEST(ResponseFixtures, RecordingSearch) {
  const std::string body = answer("recording-search.json");
  const std::vector<Candidate> candidates = MB::decode(body);
  ASSERT_EQ(candidates.size(), 9u);
  EXPECT_EQ(MB::decodeCount(body), 9);

  const Candidate& first = candidates[0];
  EXPECT_EQ(first.recordingID, "89d8f933-7c31-47c6-8f80-4927e93e7896");
  EXPECT_EQ(first.title, "Alone Again Or");
  // The best hit has the score 1.0 and a weaker one further down 0.92, so scores lie on a scale
  // that ends at 1.
  EXPECT_DOUBLE_EQ(first.score, 1.0);
  // Lengths arrive in milliseconds and are kept in seconds, 195173 becoming 195.173. A missing
  // length turns into 0 and fails the comparison instead of throwing.
  EXPECT_DOUBLE_EQ(first.recordingDuration.value_or(0), 195.173);
  EXPECT_EQ(first.artistCredit, "Calexico");
  EXPECT_EQ(first.leadArtistAliases, (std::vector<std::string>{"Calexio", "Calexico vs. Buscemi"}));
  ASSERT_EQ(first.releaseGroups.size(), 1u);
  EXPECT_EQ(first.releaseGroups[0].title, "FM4 Soundselection: 9");
  EXPECT_EQ(first.releaseGroups[0].secondaryTypes, std::vector<std::string>{"Compilation"});
  EXPECT_EQ(first.releaseGroups[0].date, "2003-09-29");  // the group gives no date of its own
  EXPECT_FALSE(first.releaseGroups[0].firstReleaseDate);
  EXPECT_TRUE(first.releasedLengths.empty());  // search hits list only the matching track

  const Candidate& third = candidates[2];
  EXPECT_EQ(third.recordingID, "9408b8ce-9b95-4fb0-ac70-595d054a15c6");
  EXPECT_EQ(third.isrcs, std::vector<std::string>{"USA4C0409001"});
  ASSERT_EQ(third.releaseGroups.size(), 7u);
  // The groups are also checked by position, so a change in their order shows up here; the
  // look-ups by id after this do not depend on it.
  EXPECT_EQ(third.releaseGroups[0].id, "a22417bc-7068-3caa-8572-52af24a486eb");
  EXPECT_EQ(third.releaseGroups[1].primaryType, "EP");
  const ReleaseGroupRef* feast = findGroup(third, "a22417bc-7068-3caa-8572-52af24a486eb");
  ASSERT_NE(feast, nullptr);
  EXPECT_EQ(feast->title, "Feast of Wire");
  EXPECT_EQ(feast->date, "2010-11-15");  // earliest dated release; one has an empty date
  // Every earlier group the answer lists is at least five years older.
  EXPECT_EQ(feast->isLateAlbum, true);
  const ReleaseGroupRef* sampler = findGroup(third, "a2d3abca-342d-3991-a359-ebb1e9c30afe");
  ASSERT_NE(sampler, nullptr);
  EXPECT_EQ(sampler->isBootleg, true);  // a promotion only
  EXPECT_FALSE(findGroup(third, "64fdbd19-9486-3ffd-9bbc-5359da37e848")->isBootleg);

  EXPECT_DOUBLE_EQ(candidates[3].score, 0.92);
  EXPECT_EQ(candidates[3].artistCredit, "Calexico feat. Nicolai Dunger");
  // The credit text keeps its joining words, while the list holds the bare names in the order of
  // the credit.
  EXPECT_EQ(candidates[3].artists, (std::vector<std::string>{"Calexico", "Nicolai Dunger"}));
  // The first credited artist's aliases only.
  EXPECT_EQ(candidates[3].leadArtistAliases, first.leadArtistAliases);
  EXPECT_EQ(candidates[4].title, "Alone Again Or (Live at China Theatre Stockholm, 04.25.2003)");
  EXPECT_EQ(candidates[6].title, "El Kabong Rides Again");
  // The video flag is read per recording; the first hit, with a null there, must not get it.
  EXPECT_EQ(candidates[6].isVideo, true);
  EXPECT_FALSE(candidates[0].isVideo);  // "video": null
  const ReleaseGroupRef* aero = findGroup(candidates[8], "14064ebe-550f-4cc0-bade-73df5d10ee10");
  ASSERT_NE(aero, nullptr);
  EXPECT_FALSE(aero->isBootleg);  // one official release, one promotion
}

TEST(ResponseFixtures, RecordingSearchAsGroupScopedAnswers) {
  const std::string body = answer("recording-search.json");

  const auto places = MB::decodeTrackPlaces(body);
  // One entry for each usable release of each recording, so 9 recordings give 24 places, in the
  // order of the answer.
  ASSERT_EQ(places.size(), 24u);
  EXPECT_EQ(places[0].recordingID, "89d8f933-7c31-47c6-8f80-4927e93e7896");
  // Track 19 stands for an offset of 18, as the service counts the tracks before it. The totals
  // are the discs of the release and the tracks of this disc.
  EXPECT_EQ(places[0].place,
            (AlbumTrackPlace{.disc = 1, .discTotal = 2, .track = 19, .trackTotal = 22}));
  EXPECT_EQ(places[0].status, "Official");
  EXPECT_EQ(places[0].date, "2003-09-29");
  EXPECT_EQ(places[0].releaseGroupID, "e5c21634-6987-3984-85ef-898d66dc5d0a");
  EXPECT_DOUBLE_EQ(places[0].recordingLength.value_or(0), 195.173);
  // Disc 7 of 9 is taken from the medium's own position, even though the answer lists only the
  // medium with the matching track.
  EXPECT_EQ(places[1].place,
            (AlbumTrackPlace{.disc = 7, .discTotal = 9, .track = 9, .trackTotal = 14}));
  EXPECT_FALSE(places[5].date);  // the release dated ""
  // The flag comes from the recording and is copied to its places, so it ends where the next
  // recording's entries begin.
  EXPECT_TRUE(places[20].isVideo);
  EXPECT_FALSE(places[21].isVideo);

  const auto dates =
      MB::decodeEditionDates(body, "a22417bc-7068-3caa-8572-52af24a486eb", "Alone Again Or");
  // The list has one entry per release and does not merge equal dates, hence 2023-05-26 twice. The
  // release without a date stays as no value. The earliest date, 2010-11-15, is the one decode
  // gives this group above.
  EXPECT_EQ(dates, (std::vector<std::optional<std::string>>{"2023-05-26", "2023-05-26",
                                                            std::nullopt, "2010-11-15"}));

  // With every listed group asked for, no recording can be without an asked group, and the result
  // has to be the whole set.
  std::set<std::string> every;
  for (const Candidate& c : MB::decode(body)) {
    for (const ReleaseGroupRef& g : c.releaseGroups) every.insert(g.id);
  }
  EXPECT_EQ(MB::decodeSongAlbumIDs(body, every), every);
  // Taking away the last recording's only group leaves that recording without an asked one, so the
  // answer settles nothing. A group whose recordings are also on other asked groups would not have
  // this effect.
  std::set<std::string> lacking = every;
  lacking.erase("14064ebe-550f-4cc0-bade-73df5d10ee10");  // the last recording's only group
  EXPECT_FALSE(MB::decodeSongAlbumIDs(body, lacking));
}

TEST(ResponseFixtures, RecordingLookUp) {
  const auto c = MB::decodeRecording(answer("recording-get.json"));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->recordingID, "9408b8ce-9b95-4fb0-ac70-595d054a15c6");
  EXPECT_EQ(c->title, "Alone Again Or");
  // 204480 milliseconds in the answer.
  EXPECT_DOUBLE_EQ(c->recordingDuration.value_or(0), 204.48);
  // A look-up has no ranking, so the score stays 0 instead of counting as a perfect match.
  EXPECT_DOUBLE_EQ(c->score, 0.0);
  EXPECT_FALSE(c->isVideo);
  EXPECT_FALSE(c->note);  // empty disambiguation
  EXPECT_EQ(c->artists, std::vector<std::string>{"Calexico"});
  EXPECT_TRUE(c->releaseGroups.empty());  // asked without release groups
}

TEST(ResponseFixtures, ReleaseLookUpInsideAnswers) {
  const std::string release = answer("release-get.json");
  // The release as the one release of a group's release list.
  const auto titles =
      MB::decodeReleaseTrackTitles(R"({"release-count":1,"releases":[)" + release + "]}");
  // The wrapper says that this is the group's single release, the case in which a bootleg would
  // give no titles; this release gives all 19.
  ASSERT_EQ(titles.size(), 19u);
  EXPECT_EQ(titles.front(), "Wind Blown Waltz");
  // The typographic apostrophe comes through unchanged; titles are not restyled while decoding.
  EXPECT_EQ(titles[9], "We Don’t Play Tonight");
  EXPECT_EQ(titles.back(), "New River");

  // The release as a release of a looked-up recording, credited to the
  // release's own artist (Giant Sand) or to another one (Calexico).
  const auto recording = [&](const std::string& artistID) {
    // The credited name is "N" in both calls and only the id changes, so the checks below show
    // that the id decides whose release it is.
    return MB::decodeRecording(R"({"id":"r","artist-credit":[{"name":"N","artist":{"id":")" +
                               artistID + R"("}}],"releases":[)" + release + "]}");
  };
  const auto c = recording("249eb550-505e-43ef-ac50-e8c605706ff1");
  ASSERT_TRUE(c);
  ASSERT_EQ(c->releaseGroups.size(), 1u);
  const ReleaseGroupRef& g = c->releaseGroups[0];
  EXPECT_EQ(g.id, "96daddd3-165b-4fdd-a422-e930ee6b3bc8");
  EXPECT_EQ(g.title, "Tucson");
  EXPECT_EQ(g.firstReleaseDate, "2012-06-11");
  // The song's artist id equals the release's artist id here. With the other id below the two
  // credit flags change places.
  EXPECT_EQ(g.isCreditedToSongArtist, true);
  EXPECT_FALSE(g.isCreditedToOtherArtist);
  EXPECT_FALSE(g.isVariousArtists);
  EXPECT_FALSE(g.isBootleg);
  const auto other = recording("5e372a49-5672-4fb8-ba14-18c90780c4f9");
  EXPECT_FALSE(other->releaseGroups.at(0).isCreditedToSongArtist);
  EXPECT_EQ(other->releaseGroups.at(0).isCreditedToOtherArtist, true);
  // A looked-up recording carries the full track list, so there is one length for each of the 19
  // titles above, where a search hit gives none.
  ASSERT_EQ(c->releasedLengths.size(), 19u);
  // Lengths are put in ascending order, not track order, so the last one is the longest.
  EXPECT_TRUE(std::is_sorted(c->releasedLengths.begin(), c->releasedLengths.end()));
  EXPECT_DOUBLE_EQ(c->releasedLengths.back(), 386.093);
}

TEST(ResponseFixtures, ReleaseGroupAnswers) {
  EXPECT_EQ(MB::decodeFirstReleaseDate(answer("releasegroup-get.json")), "1976-01-05");

  const auto titles = MB::decodeReleaseGroupTitles(answer("releasegroup-search.json"));
  ASSERT_EQ(titles.size(), 10u);
  EXPECT_EQ(titles[0], "The Minnesota Tapes");
  EXPECT_EQ(titles[8], "2005-07-31: Les Schwab Amphitheatre, Bend, OR, USA");
  // The count is the total the service found, far above the 10 titles on this page. Comparing the
  // two is how a caller can see that more exist.
  EXPECT_EQ(MB::decodeCount(answer("releasegroup-search.json")), 6904);

  const auto albums = MB::decodeAlbumReleaseGroups(answer("releasegroup-browse.json"));
  ASSERT_EQ(albums.size(), 10u);
  EXPECT_EQ(albums[0].id, "00351ca9-c8e0-4ac3-9f59-b2c485da9be0");
  EXPECT_EQ(albums[0].title, "Glory");
  EXPECT_EQ(albums[0].date, "2016-08-26");
  EXPECT_TRUE(albums[0].isStudio);
  EXPECT_FALSE(albums[0].isCompilation);
  EXPECT_EQ(albums[0].artistName, "");  // the browse page gives no credit
  EXPECT_EQ(albums[6].title, "Your #1 Requests... And More!");
  // A compilation is not a studio album: the two flags are opposite here and for the first album.
  EXPECT_FALSE(albums[6].isStudio);
  EXPECT_TRUE(albums[6].isCompilation);
  // The leading ellipsis belongs to the title and is kept.
  EXPECT_EQ(albums[9].title, "…Baby One More Time");
}

TEST(ResponseFixtures, ReleaseBrowseCoverFronts) {
  const std::string body = answer("release-browse.json");
  // The vectors are compared in order, so this checks the ranking by status, date and id on a real
  // page, not only which releases have a front cover.
  EXPECT_EQ(MB::decodeReleaseFrontIDs(body),
            (std::vector<std::string>{
                "396cf1fd-28a7-421a-9d7c-26187866eb79", "3f6ba929-ff4a-4af8-a896-2803ca3112c0",
                "187623a9-98a0-4d51-a76e-6e6fc81b2e59", "89b623b3-6e29-470f-a4de-b734f3a00aad",
                "97c94c5f-ad3b-44f9-b45a-d885243b6802", "c4ee48d3-8498-427f-a5b4-1908c62e3039",
                "fdb91076-f55a-3bcc-8ae4-c9a35c98777d", "4a4e03f8-d1da-48f8-964c-1e98758c5d44"}));
}

// The track titles of a browsed release: every medium of the first release,
// in order.
TEST(ResponseFixtures, ReleaseBrowseTrackTitles) {
  const auto bytes =
      test::readFile(test::sharedFixture("musicbrainz-picard/release_multidisc.json"));
  const std::string release(bytes.begin(), bytes.end());
  // Wrapped as a group's single release, as in the release look-up above, so that the decoder
  // meets the shape of a browse answer.
  const auto titles =
      MB::decodeReleaseTrackTitles(R"({"release-count":1,"releases":[)" + release + "]}");
  // Titles in Japanese script, with hyphens and bracketed additions, have to come through
  // character for character.
  EXPECT_EQ(titles, (std::vector<std::string>{"ケアレス", "Bye-Bye Butterfly", "Starry",
                                              "ケアレス -Instrumental-", "ケアレス (Music Video)",
                                              "ケアレス (15秒CM)",
                                              "ケアレス (30秒メッセージコメント入りCM)"}));
}

TEST(ResponseFixtures, ArtistSearch) {
  const std::string body = answer("artist-search.json");
  // The name must match by key; being the first hit of the page is not enough.
  EXPECT_EQ(MB::decodeArtistID(body, "Bob Dylan"), "72c536dc-7137-4477-a521-567eeb840fa8");
  EXPECT_EQ(MB::decodeArtistID(body, "bob marley and the wailers"),
            "c296e10c-110a-4103-9e77-47bfebb7fb2e");
  // Dots and blanks both drop out of the key, so "b o b" and "B.o.B" become the same.
  EXPECT_EQ(MB::decodeArtistID(body, "b o b"), "94c338ff-1985-4429-9dc8-997b61bb5932");  // B.o.B
  // The whole key must be equal. A longer name does not fall back to the artist whose name it
  // begins with.
  EXPECT_FALSE(MB::decodeArtistID(body, "Bob Dylan & The Band"));
  EXPECT_TRUE(MB::decodeHasAlias(body, "Bob Dylan", "Robert Zimmerman"));
  EXPECT_TRUE(
      MB::decodeHasAlias(body, "Bob Sinclar", "Bob Sinclair presente a space funk project"));
  // Bob Marley is an artist's name in its own right, not an alias of the artist asked about.
  EXPECT_FALSE(MB::decodeHasAlias(body, "Bob Dylan", "Bob Marley"));
  // Again the service's total, not the number of artists on the page.
  EXPECT_EQ(MB::decodeCount(body), 4856);
}

}  // namespace
}  // namespace orv

// Questions about one song inside one release group: first dates, editions,
// track places and the recent search bodies they share.

#include <gtest/gtest.h>

#include "musicbrainz/album_track_place.h"
#include "shaped_answers.h"
#include "support/orvellion_error.h"
#include "web/network_reach.h"

namespace orv {
namespace {

using test::kGroup;
using test::kRecording;
using test::Reply;

TEST(ClientEditions, SongWindowsAndCleanedTitles) {
  struct Window {
    std::optional<double> duration;
    std::optional<LengthRange> window;
  };
  for (const Window& c :
       {Window{3, LengthRange{0, 10}}, Window{212.5, LengthRange{205.5, 219.5}},
        Window{0, std::nullopt}, Window{-4, std::nullopt}, Window{std::nullopt, std::nullopt}}) {
    const auto window = MusicBrainzClient::songWindow(c.duration);
    ASSERT_EQ(window.has_value(), c.window.has_value());
    if (window) {
      EXPECT_EQ(window->lower, c.window->lower);
      EXPECT_EQ(window->upper, c.window->upper);
    }
  }
  const std::vector<std::pair<std::string, std::string>> titles = {
      {"Alone Again Or (Remastered 2003) feat. Someone Else", "Alone Again Or"},
      {"Alone  Again [Live]  Or ft. X", "Alone Again Or"},
      {"Song featuring", "Song featuring"},
      {"(Intro)", "(Intro)"},
      {"  ", "  "},
  };
  for (const auto& [title, cleaned] : titles) {
    EXPECT_EQ(MusicBrainzClient::cleanedTitle(title), cleaned) << title;
  }
}

TEST(ClientEditions, AGroupTheServiceDoesNotKnowStaysUnknown) {
  test::ClientRig rig;
  test::routeRealAnswers(rig);
  const std::string unknown = "00000000-0000-4000-8000-00000000dead";
  rig.server.route("/ws/2/release-group/" + unknown, Reply::withStatus(404));
  for (int round = 0; round < 2; ++round) {
    EXPECT_FALSE(rig.client->songEditions(unknown, "Alone Again Or", std::nullopt));
    EXPECT_FALSE(rig.client->firstReleaseDate(unknown));
  }
  EXPECT_EQ(rig.targets(),
            std::vector<std::string>{"/ws/2/release-group/" + unknown + "?fmt=json"});
}

TEST(ClientEditions, EditionsComeFromTheGroupAndOneSearch) {
  test::ClientRig rig;
  test::routeRealAnswers(rig);
  const auto editions = rig.client->songEditions(kGroup, "Alone Again Or", std::nullopt);
  ASSERT_TRUE(editions);
  EXPECT_EQ(editions->groupFirstDate, "1976-01-05");
  EXPECT_EQ(editions->editionDates.size(), 4u);
  EXPECT_EQ(rig.client->songEditions(kGroup, "Alone Again Or", std::nullopt), editions);
  EXPECT_EQ(rig.asked(), 2u);
}

TEST(ClientEditions, ATrackPlaceIsChosenFromTheSearchAndRememberedEvenWhenAbsent) {
  test::ClientRig rig;
  test::routeRealAnswers(rig);
  MusicBrainzClient& mb = *rig.client;
  const std::string title = "Alone Again Or (2003 Remaster)";
  // Feast of Wire: its earliest dated official release (2010, limited deluxe
  // edition) holds the song as track 6 of 9 on disc 2 of 2; the 2023 editions
  // have it on disc 1.
  const auto place = mb.albumTrackPlace(kGroup, kRecording, title, 204.5);
  EXPECT_EQ(place, (AlbumTrackPlace{2, 2, 6, 9}));
  const auto entries = mb.albumEditions(kGroup, title, 204.5);
  EXPECT_EQ(AlbumTrackNumbers::place(entries, kGroup, kRecording, title, 204.5), place);
  EXPECT_EQ(rig.asked(), 1u);

  // No place on a group the search does not show; that is remembered too.
  const std::string other = "b0000000-0000-4000-8000-000000000002";
  EXPECT_FALSE(mb.albumTrackPlace(other, kRecording, title, 204.5));
  auto record = std::make_shared<NetworkReach::Box>();
  {
    NetworkReach::Binding binding(record);
    EXPECT_FALSE(mb.songTrackPlace(other, kRecording, "alone again or 2003 remaster", 204.5));
  }
  EXPECT_TRUE(record->gotAnswer());  // from the remembered places, not a recent body
  EXPECT_EQ(rig.asked(), 2u);
}

// The bodies of the last sixteen group-scoped searches are kept for the
// editions of a song; the track entries of every search are remembered for
// the run, so that a later question about the same song and album (a pick's,
// after many songs) asks nothing again.
TEST(ClientEditions, SixteenSearchBodiesAreKeptAndTheTrackEntriesOfEverySearch) {
  test::ClientRig rig;
  rig.server.route("/ws/2/recording", Reply::ok(test::searchAnswer({}, 0)));
  rig.server.answer("/ws/2/release-group/", [](const test::HttpTestServer::Request&) {
    return Reply::ok(R"({"first-release-date":"2001"})");
  });
  const auto searches = [&] { return rig.server.requests("/ws/2/recording").size(); };
  const auto entries = [&](int group) {
    rig.client->albumEditions("g-" + std::to_string(group), "Alone Again Or", std::nullopt);
  };
  const auto editions = [&](int group) {
    EXPECT_TRUE(
        rig.client->songEditions("g-" + std::to_string(group), "Alone Again Or", std::nullopt));
  };
  for (int group = 0; group < 16; ++group) entries(group);
  entries(0);
  editions(0);
  EXPECT_EQ(searches(), 16u);
  entries(16);  // pushes out the oldest body
  editions(1);
  EXPECT_EQ(searches(), 17u);
  editions(0);
  EXPECT_EQ(searches(), 18u);
  for (int group = 0; group <= 16; ++group) entries(group);
  EXPECT_EQ(searches(), 18u);
}

}  // namespace
}  // namespace orv

// Questions about one song inside one release group: first dates, editions,
// track places and the recent search bodies they share.

#include <gtest/gtest.h>

#include "shaped_answers.h"
#include "support/orvellion_error.h"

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
  rig.place = std::nullopt;
  const std::string title = "Alone Again Or (2003 Remaster)";
  EXPECT_FALSE(rig.client->albumTrackPlace(kGroup, kRecording, title, 204.5));
  EXPECT_FALSE(rig.client->songTrackPlace(kGroup, kRecording, title, 204.5));
  EXPECT_EQ(rig.asked(), 1u);
  ASSERT_EQ(rig.placeCalls.size(), 1u);
  const auto& call = rig.placeCalls[0];
  EXPECT_EQ(call.releaseGroupID, kGroup);
  EXPECT_EQ(call.recordingID, kRecording);
  EXPECT_EQ(call.title, title);  // as passed, not cleaned
  EXPECT_EQ(call.fileDuration, 204.5);
  EXPECT_EQ(call.entries, rig.client->albumEditions(kGroup, title, 204.5));
  ASSERT_FALSE(call.entries.empty());
  EXPECT_EQ(call.entries[0].place, (AlbumTrackPlace{1, 2, 19, 22}));  // FM4 Soundselection: 9

  rig.place = AlbumTrackPlace{1, 2, 14, 17};
  EXPECT_EQ(rig.client->albumTrackPlace(kGroup, kRecording, "alone again or", 204.5),
            rig.place);  // another title key: asked from the recent body
  EXPECT_EQ(rig.asked(), 2u);
}

TEST(ClientEditions, SixteenSearchBodiesAreKept) {
  test::ClientRig rig;
  rig.server.route("/ws/2/recording", Reply::ok(test::searchAnswer({}, 0)));
  const auto ask = [&](int group) {
    rig.client->albumEditions("g-" + std::to_string(group), "Alone Again Or", std::nullopt);
  };
  for (int group = 0; group < 16; ++group) ask(group);
  ask(0);
  EXPECT_EQ(rig.asked(), 16u);
  ask(16);  // pushes out the oldest
  ask(1);
  EXPECT_EQ(rig.asked(), 17u);
  ask(0);
  EXPECT_EQ(rig.asked(), 18u);
}

}  // namespace
}  // namespace orv

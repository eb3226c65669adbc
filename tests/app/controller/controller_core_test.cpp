// The controller's core: coalesced pushes, announcements, the error sheet's
// remembered lines, the scan's lines, the settings the look-ups are composed
// from, and the time-left wording.

#include <QSignalSpy>

#include "controller/time_left.h"
#include "controller_fixture.h"
#include "views/note_clock.h"
#include "views/review_actions.h"

namespace orv::test {
namespace {

TEST_F(ControllerTest, ABurstOfRefreshesPushesTheModelOnce) {
  auto& c = controller();
  QSignalSpy pushes(&c.model(), &ReviewModel::displaysChanged);
  for (int i = 0; i < 10; ++i) {
    c.refresh();
    timers_.advance(0.01);
  }
  EXPECT_EQ(pushes.count(), 0);
  timers_.advance(0.06);  // 0.16 s after the first call
  EXPECT_EQ(pushes.count(), 1);
  c.scheduleModelPush();
  c.scheduleModelPush();
  timers_.advance(MatchReviewController::modelPushDelay);
  EXPECT_EQ(pushes.count(), 2);
}

TEST_F(ControllerTest, WhileTheWindowsNoteTurnsPushesLandWithItsSteps) {
  auto& c = controller();
  NoteClock note;
  c.model().setPacer(&note);
  note.setRunning(true);
  QSignalSpy pushes(&c.model(), &ReviewModel::displaysChanged);
  QSignalSpy steps(&note, &NoteClock::stepped);
  c.refresh();
  c.scheduleModelPush();
  timers_.advance(MatchReviewController::refreshDelay);
  EXPECT_EQ(pushes.count(), 0);
  ASSERT_TRUE(steps.wait(5000));
  EXPECT_EQ(pushes.count(), 2);
  // A push held when the controller closes never lands.
  c.refresh();
  timers_.advance(MatchReviewController::refreshDelay);
  c.close();
  ASSERT_TRUE(steps.wait(5000));
  EXPECT_EQ(pushes.count(), 2);
}

TEST_F(ControllerTest, ASettledStatusIsAnnouncedOnceAndNeverWhileProgressShows) {
  auto& c = controller();
  c.setStatus("Done. 1 identified, 1 confident, 0 to review.");
  c.syncProgressToModel();
  c.syncProgressToModel();
  EXPECT_EQ(announcer_.spoken.size(), 1u);
  c.state().progressBar.hidden = false;  // a run shows its progress
  c.syncProgressToModel();
  c.state().progressBar.hidden = true;
  c.syncProgressToModel();
  EXPECT_EQ(announcer_.spoken.size(), 2u);  // the same text again after the run
  c.setSyncBusy("Syncing…");
  EXPECT_EQ(announcer_.spoken.size(), 2u);
  EXPECT_TRUE(c.model().isIndeterminate());
}

TEST_F(ControllerTest, TheErrorSheetRemembersItsLineWithTheHomeFolderHidden) {
  auto& c = controller();
  c.presentError("Couldn't write /home/tester/Music/a.mp3.", "Orvellion");
  c.presentError("Couldn't write /home/tester/Music/a.mp3.", "Orvellion");  // kept once
  c.presentError("The file /home/testers/b.mp3 changed.", "Apply failed", "Try again.",
                 "Show in File Manager");
  EXPECT_EQ(c.state().sessionProblems,
            (std::vector<std::string>{"Couldn't write ~/Music/a.mp3.",
                                      "Apply failed: The file /home/testers/b.mp3 changed."}));
  ASSERT_EQ(alerts_.shown.size(), 3u);
  EXPECT_EQ(alerts_.shown[2].informative, "The file /home/testers/b.mp3 changed.\n\nTry again.");
  EXPECT_EQ(alerts_.shown[2].buttons, (std::vector<std::string>{"OK", "Show in File Manager"}));
  bool second = false;
  c.presentError("m", "t", std::nullopt, "Again", [&] { second = true; });
  alerts_.answers.back()(1);
  EXPECT_TRUE(second);
}

TEST_F(ControllerTest, ScanAddsWhatNeedsRepairAndSaysWhenItIsAllListed) {
  auto a = song("lib/a.mp3");
  auto b = song("lib/sub/b.flac");
  auto& c = controller();
  c.scanFolder();
  ASSERT_EQ(panel_.requests.size(), 1u);
  EXPECT_EQ(panel_.requests[0].prompt, "Scan");
  EXPECT_FALSE(panel_.requests[0].chooseFiles);
  c.scanFolder();  // the panel is up: nothing
  EXPECT_EQ(panel_.requests.size(), 1u);
  panel_.answer({folder_.file("lib")});
  ASSERT_TRUE(waitUntil([&] { return !c.isScanning() && c.items().size() == 2; }));
  ASSERT_TRUE(settle());

  c.runScan(folder_.file("lib"));
  ASSERT_TRUE(waitUntil([&] { return !c.isScanning(); }));
  EXPECT_EQ(c.statusText(),
            "Scanned 2 files in lib - the 2 needing attention are already in your list.");
  EXPECT_FALSE(c.model().progress());
}

TEST_F(ControllerTest, TheAddMusicPanelTakesFilesAndFoldersAndAddsWhatItGets) {
  auto a = song("a.mp3");
  auto& c = controller();
  ReviewActions actions;
  c.wire(actions);
  alerts_.sheet = true;
  actions.addMusic();
  EXPECT_TRUE(panel_.requests.empty());  // a sheet is up
  alerts_.sheet = false;
  actions.addMusic();
  ASSERT_EQ(panel_.requests.size(), 1u);
  EXPECT_EQ(panel_.requests[0].message, "Choose audio files or a folder to identify and tag.");
  EXPECT_TRUE(panel_.requests[0].chooseFolders);
  panel_.answer({a});
  EXPECT_EQ(c.items().size(), 1u);
  actions.openInFinder(0);
  EXPECT_EQ(reveal_.revealed, std::vector<std::string>{a});
  actions.openInFinder(7);  // not listed
  EXPECT_EQ(reveal_.revealed.size(), 1u);
  ASSERT_TRUE(settle());
}

// Where no file manager shows a song, or no browser opens a row's link, the
// user is told so with the file's path or the address, which a button copies:
// the path as a path, its own bytes with its link (a name need not be UTF-8).
TEST_F(ControllerTest, WhatTheDesktopDoesNotOpenIsToldWithItsPathOrAddressToCopy) {
  const std::string a = song("caf\xe9.mp3");
  const std::string link = "https://music.example.com/song/heatwave";
  auto& c = controller();
  ReviewActions actions;
  c.wire(actions);
  c.enqueue({a});
  struct Case {
    std::function<void()> fail;
    std::string title, shown, copyButton;
    bool isPath;
  };
  const Case cases[] = {
      {[&] {
         reveal_.opens = false;
         actions.openInFinder(0);
       },
       "The file manager did not open", a, "Copy Path", true},
      {[&] { c.tellLinkDidNotOpen(link); }, "The browser did not open", link, "Copy Address",
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.title);
    alerts_.shown.clear();
    alerts_.answers.clear();
    clipboard_.copied.clear();
    clipboard_.copiedPaths.clear();
    k.fail();
    ASSERT_EQ(alerts_.shown.size(), 1u);
    const AlertRequest& told = alerts_.shown[0];
    EXPECT_EQ(told.title, k.title);
    EXPECT_NE(told.informative.find("\n\n" + k.shown), std::string::npos) << told.informative;
    EXPECT_EQ(told.buttons, (std::vector<std::string>{"OK", k.copyButton}));
    EXPECT_EQ(told.escapeButton, 0u);
    alerts_.answers[0](0);
    EXPECT_TRUE(clipboard_.copied.empty() && clipboard_.copiedPaths.empty()) << "OK copies nothing";

    k.fail();
    ASSERT_EQ(alerts_.answers.size(), 2u);
    alerts_.answers[1](1);
    EXPECT_EQ(k.isPath ? clipboard_.copiedPaths : clipboard_.copied,
              std::vector<std::string>{k.shown});
    EXPECT_TRUE(k.isPath ? clipboard_.copied.empty() : clipboard_.copiedPaths.empty());
  }
  ASSERT_TRUE(settle());
}

TEST(ControllerSettings, TheLookupsAreComposedFromTheUsersSettings) {
  auto settings = std::make_shared<InMemorySettingsStore>();
  auto composed = MatchReviewController::pipelineSettings(settings);
  EXPECT_EQ(composed.musicBrainz.contact, MatchReviewController::defaultSupportAddress);
  EXPECT_EQ(composed.userSettings, settings);
  settings->setString(MatchReviewController::supportAddressSetting, "help@example.org");
  EXPECT_EQ(MatchReviewController::pipelineSettings(settings).musicBrainz.contact,
            "help@example.org");
  settings->setString(MatchReviewController::contactSetting, " me@example.org ");
  settings->setString(MatchReviewController::musicBrainzHostSetting, "http://127.0.0.1:9");
  settings->setString(CoverServices::storeSetting, "http://127.0.0.1:8");
  composed = MatchReviewController::pipelineSettings(settings);
  EXPECT_EQ(composed.musicBrainz.contact, "me@example.org");
  EXPECT_EQ(composed.musicBrainz.baseURL, "http://127.0.0.1:9");
  EXPECT_EQ(composed.coverServices.storeBaseURL, "http://127.0.0.1:8");
}

TEST(TimeLeft, PhrasesRoundToTheirStep) {
  const std::vector<std::pair<double, std::string>> cases = {
      {59, "less than a minute left"}, {60, "about 1 min left"},
      {90, "about 2 min left"},        {599, "about 10 min left"},
      {700, "about 10 min left"},      {760, "about 15 min left"},
      {3540, "about 1 hr left"},       {4000, "about 1 hr 10 min left"},
      {36000, "about 10 hr left"},
  };
  for (const auto& [seconds, phrase] : cases)
    EXPECT_EQ(TimeLeft::phrase(seconds), phrase) << seconds;
}

}  // namespace
}  // namespace orv::test

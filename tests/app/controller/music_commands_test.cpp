#include "controller/music_commands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "controller/match_review_controller.h"
#include "musicbridge/music_copies.h"
#include "musicbridge/music_copy_memory.h"
#include "musicbridge/music_reach.h"
#include "review/review_status_text.h"
#include "testlib/memory_tag_engine.h"
#include "testlib/scripted_music_app.h"
#include "testlib/temp_dir.h"
#include "views/review_actions.h"
#include "views/review_menus.h"
#include "views/review_view_state.h"

namespace orv {
namespace {

using Script = test::ScriptedMusicApp::Script;
using Permission = MusicReach::Permission;

// Worker results reach the controller through the event loop: the tests run
// in an application object (the folder's own, when it has one).
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (QCoreApplication::instance()) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "music_commands";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};
[[maybe_unused]] const auto* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class StillTimers final : public Timers {
 public:
  double now() const override { return 0; }
  std::unique_ptr<TimerHandle> after(double, std::function<void()>) override {
    return std::make_unique<Handle>();
  }

 private:
  struct Handle final : TimerHandle {
    void cancel() override {}
  };
};

class RecordingAlerts final : public Alerts {
 public:
  bool sheetShown() const override { return sheet; }
  void present(const AlertRequest& request, std::function<void(int)> done) override {
    shown.push_back(request);
    answers.push_back(std::move(done));
  }
  bool sheet = false;
  std::vector<AlertRequest> shown;
  std::vector<std::function<void(int)>> answers;
};

Artwork picture(const std::string& tail) {
  return Artwork(Bytes::fromString(std::string("\x89PNG\r\n\x1a\n", 8) + tail),
                 Artwork::PictureType::frontCover);
}

std::vector<std::uint8_t> bytesOf(const Artwork& artwork) {
  return artwork.data.toVector();
}

// A controller with the Music commands over a scripted Music application
// (or the Linux bridge), songs in memory and on disk.
class MusicCommandsTest : public ::testing::Test {
 protected:
  void start(std::shared_ptr<MusicBridge> bridge) {
    MatchReviewController::Dependencies deps;
    deps.settings = settings;
    deps.makePipeline = [this](const std::shared_ptr<SettingsStore>&) {
      MatchPipeline::Parts parts;
      parts.tagEngine = disk;
      return MatchPipeline(std::move(parts));
    };
    deps.tagEngine = disk;
    deps.homeFolder = "/home/tester";
    MatchReviewController::Ports ports;
    ports.timers = &timers;
    ports.alerts = &alerts;
    controller = std::make_unique<MatchReviewController>(std::move(deps), ports);
    commands = std::make_unique<MusicCommands>(*controller, std::move(bridge), folder.path());
  }
  void startScripted() { start(app); }

  ~MusicCommandsTest() override {
    commands.reset();
    controller.reset();
  }

  // A song file on disk whose tags the memory engine holds, listed in the review.
  int song(const std::string& name, TagSet tags) {
    const std::string path = folder.file("songs/" + name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path).put('\0');
    disk->put(path, tags);
    ReviewItem& item = controller->appendItem(path);
    item.current = tags;
    return item.id;
  }
  std::string pathOf(int id) { return controller->item(id)->url; }

  // Runs the event loop until no Music exchange is left and every answer has landed.
  bool settle() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      if (!commands->busy()) {
        QCoreApplication::processEvents();
        if (!commands->busy()) return true;
      }
      QThread::msleep(1);
    }
    return false;
  }

  std::optional<std::string> rememberedID(int id) {
    return MusicCopyMemory(*settings).persistentID(pathOf(id));
  }
  std::set<std::string> carried(int id) {
    return MusicCopies::carried(pathOf(id), MusicCopyMemory(*settings).storedCarried());
  }
  std::string label() const { return controller->state().progressLabel; }

  // Opens the song in Music and takes Add to Music from the offer.
  void addThroughOffer(int id) {
    const std::size_t before = alerts.shown.size();
    commands->openInMusic(id);
    ASSERT_TRUE(settle());
    ASSERT_EQ(alerts.shown.size(), before + 1);
    alerts.answers.back()(0);
    ASSERT_TRUE(settle());
  }

  test::TempDir folder;
  std::shared_ptr<test::MemoryTagEngine> disk = std::make_shared<test::MemoryTagEngine>();
  std::shared_ptr<test::ScriptedMusicApp> app = std::make_shared<test::ScriptedMusicApp>(*disk);
  std::shared_ptr<InMemorySettingsStore> settings = std::make_shared<InMemorySettingsStore>();
  StillTimers timers;
  RecordingAlerts alerts;
  std::unique_ptr<MatchReviewController> controller;
  std::unique_ptr<MusicCommands> commands;
};

TEST_F(MusicCommandsTest, AddedCopiesAreSyncedFromTheirRepairedFiles) {
  startScripted();
  app->copyAddedFilesInto(folder.file("Music Media"));
  TagSet own;
  own.title = "Lazy Bird";
  own.artworks = {picture("own")};
  const int ownID = song("own.mp3", own);
  app->addTrack({"0WN0000000000001", pathOf(ownID), true, {}});
  TagSet a;
  a.title = "Blue Train";
  a.artist = "John Coltrane";
  a.genre = "Jazz";
  a.artworks = {picture("a")};
  const int aID = song("a.mp3", a);
  TagSet b;
  b.title = "Naima";
  b.artist = "Coltrane";
  b.artworks = {picture("b")};
  const int bID = song("b.mp3", b);

  // Open in Music offers Add to Music for a song Music does not hold.
  commands->openInMusic(aID);
  ASSERT_TRUE(settle());
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0].title, "“Blue Train” isn't in your Music library");
  EXPECT_EQ(alerts.shown[0].informative, "Add it to your Music library to open it there.");
  EXPECT_EQ(alerts.shown[0].buttons, (std::vector<std::string>{"Add to Music", "Cancel"}));
  EXPECT_EQ(alerts.shown[0].escapeButton, 1u) << "Escape cancels";
  EXPECT_TRUE(controller->state().sessionProblems.empty());
  alerts.answers[0](1);  // Cancel adds nothing
  ASSERT_TRUE(settle());
  EXPECT_EQ(app->tracks().size(), 1u);

  addThroughOffer(aID);
  addThroughOffer(bID);
  const auto aCopy = rememberedID(aID);
  const auto bCopy = rememberedID(bID);
  ASSERT_TRUE(aCopy && bCopy);
  const std::string aCopyPath = app->track(*aCopy)->location;
  const std::string bCopyPath = app->track(*bCopy)->location;
  EXPECT_NE(aCopyPath, pathOf(aID));
  EXPECT_EQ(carried(aID), (std::set<std::string>{"artist", "genre", "name"}));
  EXPECT_TRUE(commands->musicShowsAfterSync(pathOf(aID)));
  EXPECT_FALSE(commands->musicShowsAfterSync(pathOf(ownID)));

  // The user repairs both files: a new title, a cleared genre, a new artist and cover.
  a.title = "Blue Train (2003 Remaster)";
  a.genre.reset();
  a.artworks = {picture("a, repaired")};
  disk->put(pathOf(aID), a);
  b.artist = "John Coltrane";
  disk->put(pathOf(bID), b);

  commands->syncToAppleMusic();
  EXPECT_TRUE(controller->state().isSyncing);
  EXPECT_EQ(label(), "Reading your Music library…");
  commands->syncToAppleMusic();  // a second click while it runs does nothing
  ASSERT_TRUE(settle());

  std::size_t indexRuns = 0;
  for (const auto& run : app->runs()) indexRuns += run.script == Script::libraryIndex ? 1 : 0;
  EXPECT_EQ(indexRuns, 1u);
  EXPECT_EQ(disk->at(aCopyPath).title, a.title);
  EXPECT_EQ(disk->at(aCopyPath).genre.value_or(""), "");
  EXPECT_EQ(disk->at(aCopyPath).artist, "John Coltrane");
  EXPECT_EQ(disk->at(bCopyPath).artist, "John Coltrane");
  // Each track's cover comes from its file; a copy's from the original.
  EXPECT_EQ(app->track("0WN0000000000001")->picture, bytesOf(own.artworks[0]));
  EXPECT_EQ(app->track(*aCopy)->picture, bytesOf(a.artworks[0]));
  EXPECT_EQ(app->track(*bCopy)->picture, bytesOf(b.artworks[0]));
  EXPECT_EQ(label(), ReviewStatusText::synced(3, 2));
  EXPECT_FALSE(controller->state().isSyncing);
  EXPECT_TRUE(controller->state().progressBar.hidden);
  EXPECT_EQ(controller->model().scanStatus(), ReviewStatusText::synced(3, 2));
  // The cleared genre is no longer carried, so a later sync leaves it alone.
  EXPECT_EQ(carried(aID), (std::set<std::string>{"artist", "name"}));
  EXPECT_EQ(alerts.shown.size(), 3u);
}

TEST_F(MusicCommandsTest, CoverBatchesShowTheirProgress) {
  startScripted();
  TagSet tags;
  tags.artworks = {picture("x")};
  for (int i = 0; i < 51; ++i) {
    const std::string path = folder.file("lib/" + std::to_string(i) + ".mp3");
    disk->put(path, tags);
    app->addTrack({"T" + std::to_string(i), path, true, {}});
  }
  std::vector<std::string> lines;
  QObject::connect(&controller->model(), &ReviewModel::changed, [&] {
    const std::string line = controller->model().scanStatus().value_or("");
    if (lines.empty() || lines.back() != line) lines.push_back(line);
  });
  commands->syncToAppleMusic();
  ASSERT_TRUE(settle());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Reading your Music library…", "Syncing artwork… 50 of 51 (50 updated)",
                       "Syncing artwork… 51 of 51 (51 updated)", ReviewStatusText::synced(51, 0)}));
}

TEST_F(MusicCommandsTest, NothingToSyncIsExplained) {
  startScripted();
  app->addTrack({"GONE", "/nowhere/song.mp3", false, {}});  // no readable location
  commands->syncToAppleMusic();
  ASSERT_TRUE(settle());
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0].title, MusicCommands::nothingToSyncTitle);
  EXPECT_EQ(alerts.shown[0].informative, MusicCommands::nothingToSyncText);
  EXPECT_EQ(
      controller->state().sessionProblems.back(),
      std::string(MusicCommands::nothingToSyncTitle) + ": " + MusicCommands::nothingToSyncText);
  EXPECT_EQ(label(), "");
  EXPECT_FALSE(controller->state().isSyncing);
  EXPECT_TRUE(controller->state().progressBar.hidden);
}

// When Music gives no answer, the message follows the permission state, and
// the retry phrase names the command.
TEST_F(MusicCommandsTest, FailuresAreWordedByThePermission) {
  startScripted();
  TagSet tags;
  tags.title = "Naima";
  const int id = song("naima.mp3", tags);
  app->answer(Script::libraryIndex, std::nullopt);
  app->answer(Script::reveal, std::nullopt);
  for (Permission permission :
       {Permission::granted, Permission::switchedOff, Permission::notAnswered,
        Permission::musicNotRunning, Permission::unknown}) {
    SCOPED_TRACE(static_cast<int>(permission));
    app->setPermission(permission);
    alerts.shown.clear();
    commands->syncToAppleMusic();
    ASSERT_TRUE(settle());
    commands->openInMusic(id);
    ASSERT_TRUE(settle());
    ASSERT_EQ(alerts.shown.size(), 2u);
    const std::string syncMessage = MusicReach::failedMessage(permission, MusicCommands::syncAgain);
    const std::string openMessage = MusicReach::failedMessage(permission, MusicCommands::openAgain);
    EXPECT_EQ(alerts.shown[0].title, "Orvellion");
    EXPECT_EQ(alerts.shown[0].informative, syncMessage);
    EXPECT_EQ(alerts.shown[1].informative, openMessage);
    EXPECT_EQ(label(), "");
    EXPECT_FALSE(controller->state().isSyncing);
    const auto& problems = controller->state().sessionProblems;
    ASSERT_GE(problems.size(), 2u);
    EXPECT_EQ(problems[problems.size() - 2], syncMessage);
    EXPECT_EQ(problems.back(), openMessage);
  }
  EXPECT_EQ(MusicReach::failedMessage(Permission::notAnswered, MusicCommands::syncAgain),
            "Orvellion needs your permission to use the Music app.  Click Sync to Music again, "
            "then allow it when macOS asks.");
}

// What a song's row shows when Music holds no track of it, or adds none.
TEST_F(MusicCommandsTest, NotInLibraryMessages) {
  startScripted();
  app->refuseToAdd([](const std::string& path) { return !path.ends_with(".mp3"); });
  struct Case {
    std::string file;
    std::optional<std::string> title;
    bool offered;  // Add to Music is offered (and taken)
    std::string message;
  };
  const std::vector<Case> cases = {
      {"Song.FLAC", std::nullopt, false,
       "Apple Music can't play FLAC files, so “Song” isn't in your Music library."},
      {"Naima.m4a", "", true, "The Music app didn't add “Naima” to your Music library."},
      {"Alabama.m4a", "Alabama (Live)", true,
       "The Music app didn't add “Alabama (Live)” to your Music library."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TagSet tags;
    tags.title = c.title;
    const int id = song(c.file, tags);
    alerts.shown.clear();
    alerts.answers.clear();
    commands->openInMusic(id);
    ASSERT_TRUE(settle());
    ASSERT_EQ(alerts.shown.size(), 1u);
    if (c.offered) {
      alerts.answers[0](0);
      ASSERT_TRUE(settle());
      ASSERT_EQ(alerts.shown.size(), 2u);
    }
    EXPECT_EQ(alerts.shown.back().title, "Orvellion");
    EXPECT_EQ(alerts.shown.back().informative, c.message);
    EXPECT_EQ(controller->state().sessionProblems.back(), c.message);
    EXPECT_FALSE(MusicCopyMemory(*settings).storedCopies().has_value());
  }
}

TEST_F(MusicCommandsTest, OpenInMusicForgetsADeletedCopyAndFindsMissingFiles) {
  startScripted();
  TagSet tags;
  tags.title = "Equinox";
  const int id = song("equinox.mp3", tags);
  const int other = song("other.mp3", tags);
  MusicCopyMemory(*settings).rememberMusicCopy(pathOf(id), std::string("DELETED"));
  MusicCopyMemory(*settings).rememberMusicCopy(pathOf(other), std::string("ALSODELETED"));
  MusicCopyMemory(*settings).rememberCarried({{pathOf(id), {"name"}}});

  commands->openInMusic(id);
  ASSERT_TRUE(settle());
  ASSERT_FALSE(app->runs().empty());
  const auto asked = app->runs().back().values;  // by the file, and by the remembered ID
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front(), pathOf(id));
  EXPECT_EQ(asked.back(), "DELETED");
  EXPECT_FALSE(rememberedID(id));
  EXPECT_TRUE(carried(id).empty());
  ASSERT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(alerts.shown[0].title, "“Equinox” isn't in your Music library");

  // While a sheet is shown, a second offer does not stack; the copy is still forgotten.
  alerts.sheet = true;
  commands->openInMusic(other);
  ASSERT_TRUE(settle());
  EXPECT_EQ(alerts.shown.size(), 1u);
  EXPECT_FALSE(rememberedID(other));
  alerts.sheet = false;

  // Added in place: nothing to remember.
  alerts.answers[0](0);
  ASSERT_TRUE(settle());
  EXPECT_EQ(app->tracks().size(), 1u);
  EXPECT_FALSE(rememberedID(id));

  std::filesystem::remove(pathOf(id));
  const std::size_t runs = app->runs().size();
  commands->openInMusic(id);
  ASSERT_TRUE(settle());
  EXPECT_EQ(app->runs().size(), runs);  // Music is not asked
  EXPECT_EQ(alerts.shown.back().informative,
            "Orvellion can't find “Equinox” where it was.  The file may have been moved or "
            "renamed.");
}

TEST_F(MusicCommandsTest, AnAddedCopyIsRememberedAfterTheWindowCloses) {
  startScripted();
  app->copyAddedFilesInto(folder.file("Music Media"));
  TagSet tags;
  tags.title = "Mr. P.C.";
  tags.year = 1960;
  const int id = song("pc.mp3", tags);
  const std::string path = pathOf(id);
  commands->addToMusic(path, "Mr. P.C.");
  controller->close();
  ASSERT_TRUE(settle());
  EXPECT_TRUE(MusicCopyMemory(*settings).persistentID(path));
  EXPECT_EQ(MusicCopies::carried(path, MusicCopyMemory(*settings).storedCarried()),
            (std::set<std::string>{"name", "year"}));
  EXPECT_TRUE(alerts.shown.empty());
}

// On Linux there is no Music application: no command is installed, the menus
// leave it out, and a call that still arrives changes nothing.
TEST_F(MusicCommandsTest, LinuxHasNoMusicCommands) {
  start(std::make_shared<LinuxMusicBridge>());
  TagSet tags;
  tags.title = "Giant Steps";
  const int id = song("giant.mp3", tags);
  EXPECT_FALSE(commands->available());
  EXPECT_FALSE(controller->commands().syncToAppleMusic);
  EXPECT_FALSE(controller->commands().openInMusic);
  EXPECT_FALSE(commands->musicShowsAfterSync(pathOf(id)));

  ReviewActions actions;
  controller->wire(actions);
  controller->updateReviewModel();
  actions.syncToMusic();
  actions.openInMusic(id);
  commands->syncToAppleMusic();
  commands->openInMusic(id);
  ASSERT_TRUE(settle());
  EXPECT_TRUE(alerts.shown.empty());
  EXPECT_TRUE(controller->state().sessionProblems.empty());
  EXPECT_FALSE(controller->state().isSyncing);
  EXPECT_EQ(label(), "");
  EXPECT_FALSE(controller->model().isIndeterminate());

  test::ScriptedMusicApp scripted(*disk);
  for (bool shown : {commands->available(), scripted.available()}) {
    SCOPED_TRACE(shown);
    struct Silent final : Announcer {
      void announce(const std::string&) override {}
    } announcer;
    ReviewViewState state(controller->model(), actions, announcer);
    QWidget host;
    ReviewMenus menus(state, actions, host);
    menus.setMusicCommandsShown(shown);
    ASSERT_FALSE(controller->model().displays().empty());
    std::unique_ptr<QMenu> menu(menus.contextMenu(controller->model().displays()[0], nullptr));
    QStringList entries;
    for (QAction* entry : menu->actions()) entries << entry->text();
    EXPECT_EQ(entries.contains("Open in Music"), shown);
  }
}

}  // namespace
}  // namespace orv

// A library made at test time, run through the review controller with a
// stand-in identification and a scripted music database: the album groups,
// the staged album-artist fix, consolidation and the album-check pass.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

#include "controller/album_commands.h"
#include "controller/consolidation_proposal.h"
#include "fake_ports.h"
#include "matching/album_choice.h"
#include "model/tag_diff.h"
#include "tagging/file_tag_engine.h"
#include "testlib/candidate_records.h"
#include "testlib/scripted_music_database.h"
#include "testlib/tagged_mp3.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

// The application refers to argc and argv for as long as it lives, so they are static: locals
// would dangle once this returns.
void ensureScenarioApplication() {
  static int argc = 1;
  static char name[] = "album-groups-test";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);  // kept for the process
}

using test::waitUntil;

// Time that moves only when told; delayed calls wait for it.
class StillTimers final : public Timers {
 public:
  double now() const override { return 0; }
  // The callback is discarded, so whatever state these tests reach came about without a delayed
  // call.
  std::unique_ptr<TimerHandle> after(double, std::function<void()>) override {
    struct Handle final : TimerHandle {
      void cancel() override {}
    };
    return std::make_unique<Handle>();
  }
};

// Stores each request and its callback at the same index and answers nothing by itself. A question
// stays open until the test calls answers[i] with a button index, which lets it check that nothing
// was staged before the answer.
class RecordingAlerts final : public Alerts {
 public:
  bool sheetShown() const override { return false; }
  void present(const AlertRequest& request, std::function<void(int)> done) override {
    requests.push_back(request);
    answers.push_back(std::move(done));
  }
  std::vector<AlertRequest> requests;
  std::vector<std::function<void(int)>> answers;
};

// Calls made by the album-check pass run on its own worker threads; the
// identification marks the run's threads, and the album-name question asks
// only albumNameKnown.
thread_local bool onRunThread = false;

// `file` ties the parts together: the MP3 is made under that name with `frames` as its tags, and
// identify() finds `match` again by the end of the path.
struct Song {
  std::string file;
  std::vector<std::pair<std::string, std::string>> frames;
  Candidate match;
};

ReleaseGroupRef compilation(std::string id, std::string title) {
  return test::group(std::move(id), std::move(title), "Album", {"Compilation"});
}

// Five pairs of songs, one situation each. The n and k songs share an album title under two
// artists, the m songs are filed under Various Artists though both are Marlow's, the t songs span
// two discs, and the d songs split one album name between two artists.
std::vector<Song> library() {
  auto frames = [](std::string title, std::string artist, std::string album,
                   std::string albumArtist = {}, std::string disc = {}, bool flag = false) {
    std::vector<std::pair<std::string, std::string>> f = {
        {"TIT2", title}, {"TPE1", artist}, {"TALB", album}};
    // An empty argument leaves the frame out instead of writing it blank, so the file really lacks
    // that tag.
    if (!albumArtist.empty()) f.push_back({"TPE2", albumArtist});
    if (!disc.empty()) f.push_back({"TPOS", disc});
    if (flag) f.push_back({"TCMP", "1"});
    return f;
  };
  // The same title under two ids: these songs are tied to different release groups, and the name
  // alone must not join them.
  const ReleaseGroupRef nordlysHits = compilation("rg-n", "Greatest Hits");
  const ReleaseGroupRef kestrelHits = compilation("rg-k", "Greatest Hits");
  const ReleaseGroupRef harbour = test::group("rg-m", "Harbour Lights");
  const ReleaseGroupRef tidewater = test::group("rg-t", "Tidewater");
  return {
      {"n1.mp3", frames("One", "Nordlys", "Greatest Hits", "Nordlys"),
       test::song("rec-n1", "One", "Nordlys", 200, {nordlysHits})},
      {"k1.mp3", frames("Two", "Kestrel", "Greatest Hits", "Kestrel"),
       test::song("rec-k1", "Two", "Kestrel", 200, {kestrelHits})},
      {"n2.mp3", frames("Three", "Nordlys", "Greatest Hits", "Nordlys"),
       test::song("rec-n2", "Three", "Nordlys", 200, {nordlysHits})},
      {"k2.mp3", frames("Four", "Kestrel", "Greatest Hits", "Kestrel"),
       test::song("rec-k2", "Four", "Kestrel", 200, {kestrelHits})},
      {"m1.mp3", frames("Quay", "Marlow", "Harbour Lights", "Various Artists", "", true),
       test::song("rec-m1", "Quay", "Marlow", 200, {harbour})},
      {"m2.mp3", frames("Gull", "Marlow", "Harbour Lights", "VA", "", true),
       test::song("rec-m2", "Gull", "Marlow", 200, {harbour})},
      {"t1.mp3", frames("Ebb", "Halden", "Tidewater", "Halden", "1/2"),
       test::song("rec-t1", "Ebb", "Halden", 200, {tidewater})},
      {"t2.mp3", frames("Flow", "Halden", "Tidewater", "Halden", "2"),
       test::song("rec-t2", "Flow", "Halden", 200, {tidewater})},
      {"d1.mp3", frames("Cellar", "Pell", "Basement Demos", "Pell"),
       test::song("rec-d1", "Cellar", "Pell", 200, {test::group("rg-p", "Tapes")})},
      {"d2.mp3", frames("Attic", "Quarry", "Basement Demos", "Quarry"),
       test::song("rec-d2", "Attic", "Quarry", 200, {test::group("rg-q", "Reels")})},
  };
}

class AlbumGroupsScenario : public ::testing::Test {
 protected:
  // The songs the library is made of.
  virtual std::vector<Song> songsToMake() const { return library(); }

  void SetUp() override {
    ensureScenarioApplication();
    // A virtual call, so a derived scenario swaps the songs and keeps the rest of the set-up. This
    // works in SetUp because the object is fully constructed by then.
    songs = songsToMake();
    std::vector<test::TaggedMp3> files;
    for (const Song& song : songs) {
      files.push_back({dir.path() + "/library/" + song.file, song.frames, false});
    }
    // The skip returns from SetUp and the test body doesn't run. TearDown still does, with both
    // pointers null, where reset() does nothing.
    if (!test::makeTaggedMp3s(dir.path(), files)) GTEST_SKIP() << "ffmpeg or mutagen missing";
    for (const auto& file : files) {
      paths.push_back(file.path);
      before[file.path] = test::readFile(file.path);
    }
    // The scripts are in place before the controller exists, so no look-up can meet a
    // half-scripted database.
    scriptDatabase();

    MatchPipeline::Parts parts;
    parts.identify = [this](const std::string& url, const TagSet& current) {
      // The flag is thread-local and stays set, so later database calls on this thread also count
      // as the run's and stay out of passCalls.
      onRunThread = true;
      return identify(url, current);
    };
    // A real tag engine, shared by the pipeline and the controller: tags are read from the files
    // made above, and a stray write would show in their bytes.
    parts.tagEngine = std::make_shared<FileTagEngine>();
    parts.albumBrowser = db;
    MatchReviewController::Dependencies deps;
    deps.makePipeline = [parts](const std::shared_ptr<SettingsStore>&) {
      return MatchPipeline(parts);
    };
    deps.tagEngine = parts.tagEngine;
    MatchReviewController::Ports ports;
    ports.timers = &timers;
    ports.alerts = &alerts;
    controller = std::make_unique<MatchReviewController>(std::move(deps), ports);
    albums = std::make_unique<AlbumCommands>(*controller);
  }

  // The order matters beyond `albums` using the controller: passMutex and passCalls are declared
  // after `controller`, so if this were left to the destructor they would be gone before it.
  void TearDown() override {
    albums.reset();
    controller.reset();
  }

  void scriptDatabase() {
    db->script<bool>("albumNameKnown").on("basement demos", false);
    db->script<std::optional<std::string>>("artistMBID")
        .on("Nordlys", std::optional<std::string>("ar-n"));
    db->script<std::vector<AlbumRef>>("albumReleaseGroups")
        .on("ar-n",
            std::vector<AlbumRef>{{"rg-aurora", "Aurora", "Nordlys", true, false, "2001"},
                                  {"rg-n", "Greatest Hits", "Nordlys", false, true, "2010"}});
    // Says of whatever song is asked about that "Aurora" holds it. The track list scripted next is
    // therefore what separates "One", which is on it, from "Three", which is not.
    db->script<std::optional<std::set<std::string>>>("albumsHoldingSong")
        .otherwise(std::optional<std::set<std::string>>(std::set<std::string>{"rg-aurora"}));
    db->script<std::vector<std::string>>("releaseTrackTitles")
        .on("rg-aurora", std::vector<std::string>{"One", "Northern Sky"});
    db->onCall = [this](const std::string& call) {
      if (onRunThread || call.starts_with("albumNameKnown")) return;  // the run's, the question's
      std::unique_lock lock(passMutex);
      passCalls.push_back(call);
      // Stops the pass inside its first call so that a test can act while the check is under way.
      // One condition variable serves both directions: it tells the test that the call has come,
      // then waits for `released`.
      if (holdFirstPassCall && passCalls.size() == 1) {
        passCallSeen.notify_all();
        // Waiting gives up passMutex, so the test can read passCalls meanwhile. The time limit
        // keeps a failed test from hanging the worker.
        passCallSeen.wait_for(lock, std::chrono::seconds(20), [this] { return released; });
      }
    };
  }

  // The stand-in identification: the song's match, proposed over the file's
  // tags (its album kept) with the title and credit of the match, confident.
  IdentificationService::ReviewRow identify(const std::string& url, const TagSet& current) {
    const Song* song = nullptr;
    for (const Song& s : songs) {
      // The slash makes the whole file name match, not just the end of a longer one.
      if (url.size() >= s.file.size() && url.ends_with("/" + s.file)) song = &s;
    }
    IdentificationService::ReviewRow row;
    row.url = url;
    row.current = current;
    if (!song) return row;
    // Starting from the file's tags keeps album, album artist and disc as they were. What the
    // tests later see changed in those fields was staged by the controller and not by the match.
    TagSet proposed = current;
    proposed.title = song->match.title;
    proposed.artist = song->match.artistCredit;
    proposed.year = 2010;
    proposed = TagNormalization::normalized(proposed);
    row.proposed = proposed;
    // Both sides are normalized, so a mere difference in spacing or form doesn't show up as a
    // change.
    row.diff = TagDiff::between(TagNormalization::normalized(current), proposed);
    row.verdict.candidate = song->match;
    row.verdict.isConfident = true;
    row.verdict.adjustedScore = 0.95;
    row.verdict.margin = 0.5;
    row.fingerprint.duration = 200;
    // A single option, so a second one found on a row later must come from the album check.
    row.options = {{song->match, 0.95, std::nullopt}};
    return row;
  }

  void runAll() {
    controller->enqueue(paths);
    // Being idle is not enough: a row that ended in any other state would leave the ready count
    // short of the number of paths, and the wait would fail.
    ASSERT_TRUE(waitUntil([&] {
      return !controller->isProcessing() &&
             controller->countItems(ReviewItem::Status::ready) == paths.size();
    }));
  }

  ReviewItem& row(const std::string& file) {
    for (const auto& item : controller->items()) {
      if (item->url.ends_with("/" + file)) return *item;
    }
    // A reference can't stand for "not found", so a wrong name ends the test with a clear message.
    throw std::logic_error("no row for " + file);
  }

  void expectFilesUnchanged() {
    for (const auto& [path, bytes] : before) {
      // Comparing whole files catches any write, even one that leaves the tags reading the same.
      EXPECT_EQ(test::readFile(path), bytes) << path;
    }
  }

  // Returns a copy taken under the lock, because the pass may still be adding calls on its own
  // thread.
  std::vector<std::string> passCallsSoFar() {
    std::lock_guard lock(passMutex);
    return passCalls;
  }

  test::TempDir dir;
  std::vector<Song> songs;
  std::vector<std::string> paths;
  std::map<std::string, std::vector<std::uint8_t>> before;
  std::shared_ptr<test::ScriptedMusicDatabase> db = std::make_shared<test::ScriptedMusicDatabase>();
  StillTimers timers;
  RecordingAlerts alerts;
  std::unique_ptr<MatchReviewController> controller;
  std::unique_ptr<AlbumCommands> albums;

  std::mutex passMutex;
  std::condition_variable passCallSeen;
  std::vector<std::string> passCalls;
  // Set this before runAll(); once the pass has made its first call it has no effect.
  bool holdFirstPassCall = false;
  bool released = false;
};

TEST_F(AlbumGroupsScenario, GroupsFixesAndConsolidationAreStagedAndNothingIsWritten) {
  runAll();
  ASSERT_TRUE(waitUntil([&] { return !controller->state().albumPassActive; }));
  // The album-name question is separate from the album-check pass, so the end of the pass doesn't
  // show that its answer has arrived.
  ASSERT_TRUE(waitUntil(
      [&] { return controller->state().albumNamesUnknown.count("basement demos") != 0; }));

  // Two artists' "Greatest Hits" are two groups of the same album name.
  EXPECT_EQ(row("n1.mp3").groupKey, row("n2.mp3").groupKey);
  EXPECT_EQ(row("k1.mp3").groupKey, row("k2.mp3").groupKey);
  EXPECT_NE(row("n1.mp3").groupKey, row("k1.mp3").groupKey);
  // A group key starts with the folded album name and a separator. Both keys share that part, so
  // the difference found above lies in what follows it.
  EXPECT_TRUE(row("n1.mp3").groupKey->starts_with("greatest hits\x1F"));
  EXPECT_TRUE(row("k1.mp3").groupKey->starts_with("greatest hits\x1F"));
  // The split name the database does not know became one group, asked once;
  // "Greatest Hits" is tied to release groups and was never asked about.
  EXPECT_EQ(row("d1.mp3").groupKey, row("d2.mp3").groupKey);
  // The exact list shows two things: one question served both "Basement Demos" songs, and no other
  // album name was asked about.
  EXPECT_EQ(db->calls("albumNameKnown"),
            std::vector<std::string>{"albumNameKnown(basement demos)"});

  // The compilation filed under Various Artists is Marlow's album.
  for (const char* file : {"m1.mp3", "m2.mp3"}) {
    const ReviewItem& m = row(file);
    EXPECT_EQ(m.proposed.albumArtist, "Marlow") << file;
    // The files carry the compilation flag. The fix removes it rather than setting it to false.
    EXPECT_EQ(m.proposed.compilation, std::nullopt) << file;
    EXPECT_TRUE(m.albumArtistFixStaged) << file;
    EXPECT_TRUE(m.consolidated) << file;
  }
  // The fix is told ahead of the Done line, which stays the line the passes
  // renew: it no longer says the album check is running.
  const std::string status = controller->statusText();
  // Only the start is compared, up to the Done line, so the test doesn't depend on the rest of
  // that line.
  EXPECT_TRUE(
      status.starts_with("Flagged 2 misfiled album-artist tracks (Various Artists / VA) - review, "
                         "then Apply.  Done. "))
      << status;
  EXPECT_EQ(controller->state().shownDoneLine, status);
  EXPECT_EQ(status.find("Still checking"), std::string::npos) << status;

  // The two-disc album: one disc total for both songs.
  const std::string tidewater = *row("t1.mp3").groupKey;
  ASSERT_EQ(row("t2.mp3").groupKey, tidewater);
  const auto plan = albums->consolidationPlan(tidewater);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->targets, (std::vector<int>{row("t1.mp3").id, row("t2.mp3").id}));
  // Only t1 states a total, in "1/2"; t2 has a plain "2". The plan takes the total of 2 for the
  // whole group.
  EXPECT_EQ(plan->groupDiscTotal, 2);
  EXPECT_FALSE(plan->decision.isCompilation);
  EXPECT_EQ(plan->title, "Tidewater");
  // True here and false at the end of the test: once the plan is staged, the same computation must
  // find nothing left to change.
  EXPECT_TRUE(albums->consolidationChangesByKey().at(tidewater));
  for (const ReviewDisplay& shown : controller->makeDisplays()) {
    if (shown.groupKey == tidewater) {
      EXPECT_TRUE(shown.consolidateWouldChange);
    }
  }

  // This only puts the question. The proposals change when the stored callback is called with a
  // button.
  controller->commands().consolidate(tidewater);
  ASSERT_EQ(alerts.requests.size(), 1u);
  EXPECT_EQ(alerts.requests[0].title, "Consolidate 2 files into \u201CTidewater\u201D?");
  EXPECT_EQ(alerts.requests[0].informative,
            ConsolidationProposal::sheetDetails(2, plan->decision, true));
  EXPECT_EQ(alerts.requests[0].buttons, (std::vector<std::string>{"Consolidate", "Cancel"}));
  EXPECT_EQ(alerts.requests[0].escapeButton, 1u) << "Escape cancels";
  // Index 0 is "Consolidate" in the button list above. The checks follow without a wait, so the
  // staging has to happen within this call.
  alerts.answers[0](0);
  for (const char* file : {"t1.mp3", "t2.mp3"}) {
    EXPECT_EQ(row(file).proposed.discTotal, 2) << file;
    EXPECT_EQ(row(file).proposed.album, "Tidewater") << file;
    EXPECT_TRUE(row(file).consolidated) << file;
  }
  // The disc number from the file survives. Only the total was missing, and the diff must list it
  // as a change.
  EXPECT_EQ(row("t2.mp3").proposed.discNumber, 2);
  EXPECT_TRUE(row("t2.mp3").diff.contains(TagDiff::Field::discTotal));
  EXPECT_EQ(controller->statusText(),
            "Consolidated 2 files into \u201CTidewater\u201D - review, then Apply.");
  EXPECT_FALSE(albums->consolidationChangesByKey().at(tidewater));

  // Nothing of it reached the files.
  expectFilesUnchanged();
}

// Two songs of a live album, each confidently matched to its live take: the
// match changes the title and the credit, and the album stays.
class LiveAlbumScenario : public AlbumGroupsScenario {
 protected:
  std::vector<Song> songsToMake() const override {
    const ReleaseGroupRef pier = test::group("rg-l", "Live at the Pier", "Album", {"Live"});
    // The tags differ from the match in two ways: the title lacks the "(Live at the Pier)" ending,
    // and the artist is in lower case. Consolidation could undo either of them.
    auto frames = [](std::string title, std::string track) {
      return std::vector<std::pair<std::string, std::string>>{{"TIT2", std::move(title)},
                                                              {"TPE1", "marlow"},
                                                              {"TALB", "Live at the Pier"},
                                                              {"TRCK", std::move(track)}};
    };
    return {{"l1.mp3", frames("Night Ferry", "1"),
             test::song("rec-l1", "Night Ferry (Live at the Pier)", "Marlow", 200, {pier})},
            {"l2.mp3", frames("Quay", "2"),
             test::song("rec-l2", "Quay (Live at the Pier)", "Marlow", 200, {pier})}};
  }
};

TEST_F(LiveAlbumScenario, ConsolidationKeepsEveryOtherChangeAndTheRowsApply) {
  runAll();
  ASSERT_TRUE(waitUntil([&] { return !controller->state().albumPassActive; }));
  const std::string key = *row("l1.mp3").groupKey;
  ASSERT_EQ(row("l2.mp3").groupKey, key);
  // The proposals as they stood before consolidation, kept so that title, year and track number
  // can be compared with what remains afterwards.
  std::map<std::string, TagSet> confident;
  for (const char* file : {"l1.mp3", "l2.mp3"}) {
    ASSERT_TRUE(row(file).verdict.isConfident) << file;
    confident[file] = row(file).proposed;
  }

  controller->commands().consolidate(key);
  ASSERT_EQ(alerts.answers.size(), 1u);
  alerts.answers[0](0);

  const auto displays = controller->makeDisplays();
  for (const char* file : {"l1.mp3", "l2.mp3"}) {
    SCOPED_TRACE(file);
    const ReviewItem& live = row(file);
    EXPECT_TRUE(live.consolidated);
    // The album-consistent fields are the group's; the title and the credit
    // the match proposed stay.
    EXPECT_EQ(live.proposed.album, "Live at the Pier");
    EXPECT_EQ(live.proposed.title, confident[file].title);
    // The credit from the match, not the "marlow" of the file: consolidation must not fall back to
    // the file's tags.
    EXPECT_EQ(live.proposed.artist, "Marlow");
    EXPECT_EQ(live.proposed.year, confident[file].year);
    EXPECT_EQ(live.proposed.trackNumber, confident[file].trackNumber);
    EXPECT_TRUE(live.diff.contains(TagDiff::Field::title));
    EXPECT_TRUE(live.diff.contains(TagDiff::Field::artist));
    // Consolidation must leave the row ready to apply by itself, with no cover search left running
    // that would hold it back.
    EXPECT_TRUE(live.canApplySingle());
    EXPECT_FALSE(live.artworkFetchInFlight);
    for (const ReviewDisplay& shown : displays) {
      if (shown.id == live.id) {
        EXPECT_FALSE(shown.changes.empty());
      }
    }
  }
  EXPECT_EQ(controller->statusText(),
            "Consolidated 2 files into \u201CLive at the Pier\u201D - review, then Apply.");
  expectFilesUnchanged();
}

TEST_F(AlbumGroupsScenario, TheAlbumCheckOffersTheStudioAlbumAndAsksABoundedNumberOfTimes) {
  runAll();
  // The pass is also inactive before it starts. Asking for a task that exists and has finished
  // shows that it really ran.
  ASSERT_TRUE(waitUntil([&] {
    return !controller->state().albumPassActive && controller->state().albumRecoveryTask &&
           controller->state().albumRecoveryTask->isFinished();
  }));
  // Only the four "Greatest Hits" songs are on a compilation; each is checked once.
  const ReviewItem& one = row("n1.mp3");
  ASSERT_EQ(one.options.size(), 2u);
  EXPECT_EQ(one.options[1].candidate.releaseGroupTitle, "Aurora");
  EXPECT_EQ(one.proposed.album, "Greatest Hits") << "the proposal stays until a pick";
  // The database says that "Aurora" holds this song too, but the track list has only "One" and
  // "Northern Sky", so the album isn't offered.
  EXPECT_EQ(row("n2.mp3").options.size(), 1u) << "\"Three\" is not on the studio album";
  EXPECT_EQ(row("k1.mp3").options.size(), 1u);
  EXPECT_EQ(row("t1.mp3").options.size(), 1u);
  for (const char* file : {"n1.mp3", "n2.mp3", "k1.mp3", "k2.mp3"}) {
    EXPECT_TRUE(row(file).albumRecoveryStarted) << file;
  }
  // "Tidewater" is a plain studio album, so its rows need no check and the pass leaves them
  // unmarked.
  EXPECT_FALSE(row("t1.mp3").albumRecoveryStarted);

  // "One": artist, albums, holding check, the studio album's tracks (4);
  // "Three": the same, then the holding check of the compilations, which
  // leaves none (5); Kestrel is unknown to the database (1 each).
  const auto calls = passCallsSoFar();
  // 4 + 5 + 1 + 1 = 11. A larger number would mean that the pass repeats look-ups or checks rows
  // that don't need it.
  EXPECT_EQ(calls.size(), 11u) << ::testing::PrintToString(calls);
  // Kestrel has no scripted id, so each of its two songs ends at this first question.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "artistMBID(Kestrel)"), 2);
  expectFilesUnchanged();
}

TEST_F(AlbumGroupsScenario, ClearingTheListStopsTheAlbumCheck) {
  // Set ahead of runAll() so that the very first call is caught. The run can still finish, because
  // the pass blocks on a thread of its own.
  holdFirstPassCall = true;
  runAll();
  {
    std::unique_lock lock(passMutex);
    // The condition is tested before waiting, so it doesn't matter if the call came before the
    // test got here.
    ASSERT_TRUE(passCallSeen.wait_for(lock, std::chrono::seconds(20),
                                      [this] { return !passCalls.empty(); }));
  }
  // The list is cleared while the worker is held inside a look-up, the moment at which a pass has
  // rows in hand that no longer exist.
  controller->clearList();
  {
    std::lock_guard lock(passMutex);
    // Changed under the lock and then notified, so the worker can't miss the wake-up between
    // testing `released` and going to sleep.
    released = true;
  }
  passCallSeen.notify_all();
  ASSERT_TRUE(waitUntil([&] {
    return controller->state().albumRecoveryTask &&
           controller->state().albumRecoveryTask->isFinished();
  }));
  // A fixed pause: the proof is that nothing more happens, and there is no event to wait for.
  waitUntil([] { return false; }, 300);  // anything still queued has run
  // Only the call already under way was made. Had the pass gone on, the albums of "ar-n" would
  // have been asked for next.
  EXPECT_EQ(passCallsSoFar(), std::vector<std::string>{"artistMBID(Nordlys)"});
  EXPECT_TRUE(controller->items().empty());
  EXPECT_FALSE(controller->state().albumPassActive);
}

}  // namespace
}  // namespace orv

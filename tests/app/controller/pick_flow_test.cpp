// Picks, preselection and typed values through the review controller,
// against a loopback MusicBrainz service, cover archive and music store: the
// proposal changes at once, the refresh fills in date, track place and genre,
// a newer pick supersedes an older one, a pick made offline completes once
// the connection is back, and typed values stay on top until forgotten.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "controller/edit_tags_sheet.h"
#include "controller/match_review_controller.h"
#include "controller/pick_commands.h"
#include "controller/tag_edit_commands.h"
#include "loopback_pipeline.h"
#include "matching/ranked_options.h"
#include "musicbrainz/musicbrainz_searching.h"
#include "pipeline/network_path.h"
#include "support/clock.h"
#include "tagging/artwork_spill.h"
#include "testlib/http_test_server.h"
#include "testlib/log_capture.h"
#include "testlib/musicbrainz_catalogue.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

using Reply = test::HttpTestServer::Reply;
using Field = TagEdits::Field;

// These ids tie the fakes together: the catalogue's releases carry them, and the service answers
// each album's date under /ws/2/release-group/<id>. A test changes one album's answer by routing
// that path again.
const std::string kLanterns = "0f3c1c2d-4b5a-4c6d-8e7f-90a1b2c3d4e5";
const std::string kHarbour = "1a2b3c4d-4b5a-4c6d-8e7f-90a1b2c3d4e6";
// A later album of the same title.
const std::string kReissue = "2b3c4d5e-4b5a-4c6d-8e7f-90a1b2c3d4e7";

// Timers that fire only when the test moves their time on.
class ManualTimers final : public Timers {
 public:
  // This time is apart from the real clock in runUntil, so pumping events never makes one of these
  // timers due.
  double now() const override { return now_; }
  // The list and the returned handle share the entry. Dropping the handle cancels the timer, so a
  // caller must keep it for as long as the work is wanted.
  std::unique_ptr<TimerHandle> after(double seconds, std::function<void()> work) override {
    auto entry = std::make_shared<Entry>(Entry{now_ + seconds, std::move(work), false});
    entries_.push_back(entry);
    return std::make_unique<Handle>(entry);
  }
  // Moves the time first, then fires whatever is due, in the order of registration rather than of
  // due time. From 1000, advance(31) fires an entry set with after(30). If its work sets another
  // after(30), that one is due at 1061 and stays in the list.
  void advance(double seconds) {
    now_ += seconds;
    for (bool fired = true; fired;) {
      fired = false;
      for (std::size_t i = 0; i < entries_.size(); ++i) {
        // A copy of the shared pointer, since the erase below drops the list's own reference while
        // the work still has to run.
        auto entry = entries_[i];
        // Cancelled entries are passed over here, not removed from the list.
        if (entry->cancelled || entry->at > now_) continue;
        // The entry leaves the list before its work runs, because the work may call after() and
        // grow the vector. It also cannot fire a second time.
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
        entry->cancelled = true;
        entry->work();
        fired = true;
        // After the erase and the work, the index no longer fits the list, so the scan starts
        // again from the front until a full pass fires nothing.
        break;
      }
    }
  }

 private:
  struct Entry {
    // An absolute time on the scale of now_, not a delay.
    double at;
    std::function<void()> work;
    bool cancelled;
  };
  struct Handle final : TimerHandle {
    explicit Handle(std::shared_ptr<Entry> e) : entry(std::move(e)) {}
    // Ties the timer's life to its handle: a timer whose owner is gone does not fire.
    ~Handle() override { cancel(); }
    void cancel() override { entry->cancelled = true; }
    std::shared_ptr<Entry> entry;
  };
  double now_ = 1000;
  std::vector<std::shared_ptr<Entry>> entries_;
};

// The sheet as a test answers it: what it was asked to show, and the answer
// the test gives when it is shown.
class AnsweringSheet final : public EditTagsSheet {
 public:
  // Every content in the order shown, so a reopened sheet is the next element.
  std::vector<Content> shown;
  // Left empty, the sheet is shown and its completion is dropped without being called.
  std::function<void(Completion&)> answer;
  bool sheetAttached() const override { return false; }
  void show(Content content, Completion done) override {
    // Recorded before the answer runs, as the answer is given inside show() and may lead to
    // further calls while this one is still on the stack.
    shown.push_back(std::move(content));
    if (answer) answer(done);
  }
};

// Builds one recording with one release. Title, artist and length are the same for each call, so
// only the album and the track place tell the results apart.
test::CatalogueRecording nightDrive(const std::string& id, const std::string& group,
                                    const std::string& album, int track, int tracks) {
  test::CatalogueArtist band{"5b11f4ce-a62d-471e-81fc-a69a8278c7da", "The Quiet Hours", {}};
  test::CatalogueRecording r;
  r.id = id;
  r.title = "Night Drive";
  // In milliseconds; it equals the 241 seconds of the fingerprints the tests give their rows.
  r.lengthMs = 241000;
  r.credit = {{band, "", ""}};
  test::CatalogueRelease release;
  // Takes the first eight characters of the recording id, so "aaaaaaaa-0000-..." gives
  // "aaaaaaaa-rel0-4000-8000-000000000001" and the releases differ as long as those characters do.
  release.id = id.substr(0, 8) + "-rel0-4000-8000-000000000001";
  release.group = {group, album, "Album", {}, ""};
  release.track = track;
  release.trackCount = tracks;
  r.releases = {release};
  return r;
}

// The values are pasted into the JSON as they are, so they must hold no quotes or backslashes.
std::string groupAnswer(const std::string& id, const std::string& title, const std::string& date) {
  return R"({"id":")" + id + R"(","title":")" + title +
         R"(","primary-type":"Album","secondary-types":[],"first-release-date":")" + date + R"("})";
}

// The store's answer: the song on both albums, each in its own genre.
std::string storeAnswer() {
  auto song = [](const std::string& album, const std::string& genre) {
    return R"({"wrapperType":"track","kind":"song","artistName":"The Quiet Hours",)"
           R"("collectionName":")" +
           album + R"(","trackName":"Night Drive","primaryGenreName":")" + genre +
           R"(","trackTimeMillis":241000,"country":"USA"})";
  };
  // The count must be kept in step with the songs listed. Both albums called Lanterns share the
  // Folk entry, as the store's answer knows albums by name only.
  return R"({"resultCount":2,"results":[)" + song("Lanterns", "Folk") + "," +
         song("Harbour Lights", "Alternative") + "]}";
}

// Holds a whole controller over one loopback server. Lookups run for real and their results reach
// the row through the Qt event loop, so a test has to pump with runUntil or refreshed before it
// checks looked-up values.
class PickFlowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static because QCoreApplication keeps a reference to argc and uses argv for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "pick_flow_test";
    static char* argv[] = {name, nullptr};
    // An application that exists already is used and left alone: app_ then stays null and the
    // teardown deletes nothing.
    if (!QCoreApplication::instance()) app_ = new QCoreApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }

  PickFlowTest() {
    ::unsetenv("FANART_API_KEY");
    // Process-wide, so it is set before the controller exists and put back in the destructor.
    ArtworkSpill::setCacheFolder(caches.path());
    catalogue.serve(server);
    server.route("/ws/2/release-group/" + kLanterns,
                 Reply::ok(groupAnswer(kLanterns, "Lanterns", "1998-03-02")));
    server.route("/ws/2/release-group/" + kHarbour,
                 Reply::ok(groupAnswer(kHarbour, "Harbour Lights", "2004-06-01")));
    server.route("/ws/2/release-group/" + kReissue,
                 Reply::ok(groupAnswer(kReissue, "Lanterns", "2011-05-05")));
    // One answer for every store search, whatever the term; the album name in it decides which
    // genre applies.
    server.route("/search", Reply::ok(storeAnswer()));

    MatchReviewController::Dependencies deps;
    // The callback reads the fixture's server, clock and path through this, so the controller must
    // not outlive them.
    deps.makePipeline = [this](const std::shared_ptr<SettingsStore>& settings) {
      return MatchPipeline::make(
          test::loopbackPipelineSettings(settings, server, server, clock, path));
    };
    MatchReviewController::Ports ports;
    ports.timers = &timers;
    controller = std::make_unique<MatchReviewController>(std::move(deps), ports);
    // Both command objects are built on the controller, and edits on picks as well, which fixes
    // the order here and its reverse in the destructor.
    picks = std::make_unique<PickCommands>(*controller);
    edits = std::make_unique<TagEditCommands>(*controller, *picks, sheet);
  }
  ~PickFlowTest() override {
    // Users go before what they use: edits refers to picks and the controller, picks to the
    // controller.
    edits.reset();
    picks.reset();
    controller.reset();
    // Undone while the temporary folder still exists, so that no later test is left pointing at a
    // deleted one.
    ArtworkSpill::setCacheFolder(std::nullopt);
  }

  // The options the music database offers for Night Drive, as a search finds
  // them: Night Drive on Lanterns, on Harbour Lights and on the later
  // Lanterns.
  std::vector<CandidateSelection::ScoredCandidate> options() {
    auto* search =
        dynamic_cast<MusicBrainzSearching*>(controller->pipeline().parts().albumBrowser.get());
    EXPECT_TRUE(search);
    auto out = MusicBrainzSelection::rankedOptions(
        search->searchRecordings("Night Drive", "The Quiet Hours", 25), 8, "Old Songs", false);
    std::vector<CandidateSelection::ScoredCandidate> ordered;
    // Sorts the ranked result into a fixed order, so that index 0 is Lanterns, 1 Harbour Lights
    // and 2 the later Lanterns whatever the ranking says. The tests pick by these numbers.
    for (const std::string& group : {kLanterns, kHarbour, kReissue}) {
      for (const auto& option : out) {
        if (option.candidate.releaseGroupID == group) ordered.push_back(option);
      }
    }
    return ordered;
  }

  // A row identified without a confident verdict and with no artist tag, so
  // nothing picks for the user.
  ReviewItem& identifiedRow() {
    TagSet current;
    current.title = "Night Drive";
    current.album = "Old Songs";
    MatchOutcome::Identified identified;
    identified.row = IdentificationService::ReviewRow::proposingNothing(
        "/music/Night Drive.mp3", current, Fingerprint{241, ""}, options(), std::nullopt);
    // The row has to be in the list first, since the outcome is matched to it by path.
    ReviewItem& item = controller->appendItem("/music/Night Drive.mp3");
    controller->applyOutcome("/music/Night Drive.mp3", MatchOutcome{identified});
    // An EXPECT because an ASSERT cannot be used in a function that returns a value. An album the
    // search missed shows up here, before its absence shifts the indexes.
    EXPECT_EQ(item.options.size(), 3u);
    return item;
  }

  // Runs the interface thread's events until `done` holds (10 s at most).
  bool runUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Tested before any event is handled, so a condition that holds already returns at once
    // without pumping.
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      // processEvents returns immediately when nothing is pending; without the pause the loop
      // would spin and take time from the threads that answer.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // For checking that nothing more happens: events are still delivered meanwhile, which a plain
  // sleep would not do. runUntil's limit caps it at 10 s.
  void pumpFor(double seconds) {
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    runUntil([&] { return std::chrono::steady_clock::now() > until; });
  }
  // Both flags are needed: a pick that waits for the connection is still in flight although no
  // lookup is running.
  bool refreshed(const ReviewItem& item) {
    return runUntil([&] { return item.artworkSearchEnded && !item.artworkFetchInFlight; });
  }

  static inline QCoreApplication* app_ = nullptr;
  test::LogCapture log;
  test::TempDir caches;
  test::HttpTestServer server;
  // The track places 3 of 10, 7 of 12 and 5 of 12 all differ, so a checked number shows which
  // album it came from.
  test::MusicBrainzCatalogue catalogue{
      {nightDrive("aaaaaaaa-0000-4000-8000-000000000001", kLanterns, "Lanterns", 3, 10),
       nightDrive("bbbbbbbb-0000-4000-8000-000000000002", kHarbour, "Harbour Lights", 7, 12),
       nightDrive("cccccccc-0000-4000-8000-000000000003", kReissue, "Lanterns", 5, 12)}};
  FakeClock clock;
  ManualTimers timers;
  std::shared_ptr<SettableNetworkPath> path = std::make_shared<SettableNetworkPath>();
  AnsweringSheet sheet;
  // Declared after the server, timers, path and sheet it works with, so those are still there when
  // the destructor lets go of it.
  std::unique_ptr<MatchReviewController> controller;
  std::unique_ptr<PickCommands> picks;
  std::unique_ptr<TagEditCommands> edits;
};

TEST_F(PickFlowTest, PickingTheSecondOptionChangesTheProposalAtOnceThenTheRefreshFillsIt) {
  ReviewItem& item = identifiedRow();
  controller->commands().pickItem(item.id, 1);
  // At once, from the candidate alone.
  EXPECT_EQ(item.pickedIndex, 1);
  EXPECT_EQ(item.proposed.album, "Harbour Lights");
  EXPECT_EQ(item.proposed.artist, "The Quiet Hours");
  // Date and track place are not taken from the candidate; they stay empty until the lookups
  // answer, and no event has been pumped yet.
  EXPECT_EQ(item.proposed.releaseDate, std::nullopt);
  EXPECT_EQ(item.proposed.trackNumber, std::nullopt);
  EXPECT_TRUE(item.artworkFetchInFlight);

  ASSERT_TRUE(refreshed(item));
  EXPECT_EQ(item.proposed.releaseDate, "2004-06-01");
  // Follows from the full date: "2004-06-01" gives 2004.
  EXPECT_EQ(item.proposed.year, 2004);
  EXPECT_EQ(item.proposed.trackNumber, 7);
  EXPECT_EQ(item.proposed.trackTotal, 12);
  EXPECT_EQ(item.proposed.genre, "Alternative");
  // The file has no genre of its own, so the found one counts as a change.
  EXPECT_TRUE(item.diff.contains(TagDiff::Field::genre));
  EXPECT_FALSE(item.artworkSearchCutOff);
}

TEST_F(PickFlowTest, TwoQuickPicksLeaveTheSecondOnesValues) {
  ReviewItem& item = identifiedRow();
  // The first pick, the later Lanterns, answers its date late; the second
  // lands on an album of the same name, where that date would fit.
  server.route("/ws/2/release-group/" + kReissue,
               Reply::ok(groupAnswer(kReissue, "Lanterns", "2011-05-05")).after(0.5));
  controller->commands().pickItem(item.id, 2);
  // No events are pumped between the two picks, so nothing the first one finds can be written
  // before the second takes over.
  controller->commands().pickItem(item.id, 0);
  EXPECT_EQ(item.proposed.album, "Lanterns");
  ASSERT_TRUE(refreshed(item));
  // The late answer of the first pick arrives and changes nothing.
  ASSERT_TRUE(server.waitForRequests("/ws/2/release-group/" + kReissue, 1));
  // Longer than the 0.5 s delay, and started only once the request has reached the server, so the
  // late answer falls within the wait.
  pumpFor(1.0);
  EXPECT_EQ(item.proposed.album, "Lanterns");
  // Had the older pick won, this would be 2011-05-05 and the track 5 of 12. The album name could
  // not show it, being the same.
  EXPECT_EQ(item.proposed.releaseDate, "1998-03-02");
  EXPECT_EQ(item.proposed.trackNumber, 3);
  EXPECT_EQ(item.proposed.trackTotal, 10);
  EXPECT_EQ(item.proposed.genre, "Folk");
}

TEST_F(PickFlowTest, APickMadeWhileOfflineWaitsAndCompletesWhenTheConnectionReturns) {
  ReviewItem& item = identifiedRow();
  // The connection goes: the album's date cannot be asked.
  controller->connectionChanged(false);
  // The controller's notice and the pipeline's view of the network are separate, so both are
  // switched, here and on the way back.
  path->setOnline(false);
  server.route("/ws/2/release-group/" + kHarbour, Reply::dropped());

  controller->commands().pickItem(item.id, 1);
  EXPECT_EQ(item.proposed.album, "Harbour Lights");
  ASSERT_TRUE(runUntil([&] { return item.pickWaitsForConnection; }));
  // Waiting counts as in flight: the pick is unfinished, not failed.
  EXPECT_TRUE(item.artworkFetchInFlight);
  EXPECT_EQ(item.pickCutOffs, 0);  // offline: not counted
  // The cut-off timer fires while still offline: the pick keeps waiting.
  timers.advance(31);
  ASSERT_TRUE(runUntil([&] { return item.pickWaitsForConnection; }));
  EXPECT_FALSE(item.artworkSearchEnded);

  // The good answer must be in place before the controller hears of the connection, because that
  // is what sets the waiting pick going again.
  server.route("/ws/2/release-group/" + kHarbour,
               Reply::ok(groupAnswer(kHarbour, "Harbour Lights", "2004-06-01")));
  path->setOnline(true);
  controller->connectionChanged(true);
  ASSERT_TRUE(refreshed(item));
  EXPECT_FALSE(item.pickWaitsForConnection);
  EXPECT_EQ(item.proposed.releaseDate, "2004-06-01");
  EXPECT_EQ(item.proposed.trackNumber, 7);
  EXPECT_EQ(item.proposed.genre, "Alternative");
  EXPECT_FALSE(item.artworkSearchCutOff);
}

TEST_F(PickFlowTest, TypedValuesSurviveALaterPickAndWinUntilForgotten) {
  ReviewItem& item = identifiedRow();
  controller->commands().pickItem(item.id, 0);
  ASSERT_TRUE(refreshed(item));
  EXPECT_EQ(item.proposed.genre, "Folk");

  // The last argument holds the tags the values were typed over.
  edits->saveEdits(item.id, {{Field::title, "Night Drive (Home Cut)"}, {Field::genre, "Jazz"}},
                   item.proposed);
  EXPECT_EQ(item.proposed.title, "Night Drive (Home Cut)");
  EXPECT_EQ(item.proposed.genre, "Jazz");

  controller->commands().pickItem(item.id, 1);
  // Checked before any pumping: the new pick's proposal carries the typed title from the start,
  // not only after the refresh.
  EXPECT_EQ(item.proposed.title, "Night Drive (Home Cut)");
  ASSERT_TRUE(refreshed(item));
  // The pick's own findings arrived, the typed values stayed on top.
  EXPECT_EQ(item.proposed.album, "Harbour Lights");
  EXPECT_EQ(item.proposed.trackNumber, 7);
  EXPECT_EQ(item.proposed.title, "Night Drive (Home Cut)");
  EXPECT_EQ(item.proposed.genre, "Jazz");
  // The store's genre is kept under the lower-case album name even while the typed "Jazz" hides
  // it.
  EXPECT_EQ(item.storeGenres.count("harbour lights"), 1u);

  // Forgetting them brings the match's values back, looked up again.
  sheet.answer = [](EditTagsSheet::Completion& done) { done(EditTagsSheet::Response::third, {}); };
  // The sheet answers inside show(), so the edits are already gone when this returns and can be
  // checked without pumping.
  controller->commands().editTags(item.id);
  ASSERT_EQ(sheet.shown.size(), 1u);
  ASSERT_TRUE(sheet.shown[0].third);
  EXPECT_EQ(sheet.shown[0].third->title, "Use Match Values");
  EXPECT_FALSE(item.edits);
  EXPECT_EQ(item.proposed.title, "Night Drive");
  // Forgetting starts a new search for the same option, which is why the index below is still 1.
  ASSERT_TRUE(refreshed(item));
  EXPECT_EQ(item.proposed.genre, "Alternative");
  EXPECT_EQ(item.proposed.trackNumber, 7);
  EXPECT_EQ(item.pickedIndex, 1);
}

TEST_F(PickFlowTest, AYearThatIsNotFourDigitsReopensTheSheetWithWhatWasTyped) {
  ReviewItem& item = identifiedRow();
  int answers = 0;
  sheet.answer = [&](EditTagsSheet::Completion& done) {
    // Only the first showing is answered. Giving "71" again would reopen the sheet each time.
    if (answers++ == 0) {
      done(EditTagsSheet::Response::save,
           {{Field::title, "Night Drive"}, {Field::year, "71"}, {Field::album, "Mine"}});
    }
  };
  controller->commands().editTags(item.id);
  ASSERT_TRUE(runUntil([&] { return sheet.shown.size() == 2; }));
  // A refused save keeps nothing, not even the valid title and album; they live on only in the
  // reopened sheet.
  EXPECT_FALSE(item.edits);
  EXPECT_EQ(sheet.shown[1].explanation, EditTagsSheet::yearNote);
  EXPECT_EQ(sheet.shown[1].fields[3].text, "71");
  EXPECT_EQ(sheet.shown[1].fields[2].text, "Mine");

  // An empty year is accepted and clears it.
  edits->saveEdits(item.id, {{Field::year, ""}, {Field::album, "Mine"}}, item.proposed);
  ASSERT_TRUE(item.edits);
  EXPECT_EQ(item.proposed.album, "Mine");
}

TEST_F(PickFlowTest, AFailedRowWithReadTagsBecomesReadyThroughTypedValues) {
  TagSet current;
  current.title = "track01";
  current.artist = "Unknown";
  ReviewItem& item = controller->appendItem("/music/track01.mp3");
  controller->applyOutcome("/music/track01.mp3",
                           MatchOutcome{MatchOutcome::Failed{"No matches found.", current}});
  ASSERT_EQ(item.status, ReviewItem::Status::failed);

  // Typed values that change nothing leave it failed.
  edits->saveEdits(item.id, {{Field::title, "track01"}}, item.current);
  EXPECT_EQ(item.status, ReviewItem::Status::failed);
  EXPECT_FALSE(item.edits);

  edits->saveEdits(item.id, {{Field::title, "Night Drive"}}, item.current);
  EXPECT_EQ(item.status, ReviewItem::Status::ready);
  // The reason is set aside while the row is ready, so that it can return once the typed values
  // are gone.
  EXPECT_EQ(item.failedReasonBeforeEdits, "No matches found.");
  EXPECT_EQ(item.proposed.title, "Night Drive");
  EXPECT_TRUE(item.diff.contains(TagDiff::Field::title));

  // Leaves the sheet unanswered; the test only looks at what it was asked to show.
  sheet.answer = [](EditTagsSheet::Completion&) {};
  controller->commands().editTags(item.id);
  // With no match behind the row, the third button offers to forget the typed values instead of
  // using the match's.
  ASSERT_TRUE(sheet.shown.back().third);
  EXPECT_EQ(sheet.shown.back().third->title, "Forget Typed Values");
  EXPECT_EQ(sheet.shown.back().fields[0].text, "Night Drive");  // the values it would write

  // Typing the file's own title back returns it to its failure.
  edits->saveEdits(item.id, {{Field::title, "track01"}}, item.proposed);
  EXPECT_EQ(item.status, ReviewItem::Status::failed);
  EXPECT_EQ(item.detail, "No matches found.");
  EXPECT_FALSE(item.edits);
}

TEST_F(PickFlowTest, AnOutcomeWhoseFirstMatchIsPlainlyTheSongIsPreselected) {
  TagSet current;
  current.title = "Night Drive";
  // The artist tag is what sets this row apart from identifiedRow(): with it, the first option is
  // picked without the user.
  current.artist = "The Quiet Hours";
  MatchOutcome::Identified identified;
  identified.row = IdentificationService::ReviewRow::proposingNothing(
      "/music/The Quiet Hours - Night Drive.mp3", current, Fingerprint{241, ""}, options(),
      std::nullopt);
  ReviewItem& item = controller->appendItem("/music/The Quiet Hours - Night Drive.mp3");
  controller->applyOutcome("/music/The Quiet Hours - Night Drive.mp3", MatchOutcome{identified});
  EXPECT_TRUE(item.pickIsPreselected);
  EXPECT_TRUE(item.preselectChecked);
  EXPECT_EQ(item.pickedIndex, 0);
  EXPECT_EQ(item.proposed.album, "Lanterns");
  ASSERT_TRUE(refreshed(item));
  EXPECT_EQ(item.proposed.trackNumber, 3);

  // A user's pick ends the preselection.
  controller->commands().pickItem(item.id, 1);
  EXPECT_FALSE(item.pickIsPreselected);
  ASSERT_TRUE(refreshed(item));
}

TEST_F(PickFlowTest, OverridesRecomputeTheOptionInForceAndAPickDropsThem) {
  ReviewItem& item = identifiedRow();
  // Passes for an unset mark as well as for false; only a compilation from the outset would spoil
  // the toggles below.
  ASSERT_NE(item.proposed.compilation, true);
  controller->commands().toggleCompilationOverride(item.id);
  EXPECT_EQ(item.compilationOverride, true);
  // No option was picked before, so the override takes the first one and makes it the pick.
  EXPECT_EQ(item.pickedIndex, 0);
  EXPECT_EQ(item.proposed.compilation, true);
  EXPECT_EQ(item.proposed.albumArtist, "The Quiet Hours");
  // Again on the now-compilation proposal: off, which clears the mark.
  controller->commands().toggleCompilationOverride(item.id);
  EXPECT_EQ(item.compilationOverride, false);
  // Unset rather than false: the proposal writes no compilation mark at all.
  EXPECT_EQ(item.proposed.compilation, std::nullopt);

  controller->commands().toggleAlbumOverride(item.id);
  EXPECT_TRUE(item.forceStudioAlbum);
  EXPECT_EQ(item.proposed.album, "Lanterns");
  EXPECT_EQ(item.pickedIndex, 0);

  controller->commands().pickItem(item.id, 1);
  EXPECT_FALSE(item.forceStudioAlbum);
  EXPECT_FALSE(item.compilationOverride);
  EXPECT_EQ(item.proposed.album, "Harbour Lights");
  // Unknown rows and options outside the list change nothing.
  const int generation = item.artworkFetchToken;
  // Three options give the indexes 0 to 2, so this is one past the end and the next call one
  // before the start.
  controller->commands().pickItem(item.id, 3);
  controller->commands().pickItem(item.id, -1);
  controller->commands().pickItem(item.id + 100, 0);
  // An unchanged token shows that no new refresh began, which would have superseded the one still
  // running for Harbour Lights.
  EXPECT_EQ(item.artworkFetchToken, generation);
  EXPECT_EQ(item.pickedIndex, 1);
  ASSERT_TRUE(refreshed(item));
}

TEST_F(PickFlowTest, SavingNothingNewAndForgettingWithoutAPick) {
  ReviewItem& item = identifiedRow();
  const TagSet before = item.proposed;
  // Saving what is shown keeps no edits.
  std::map<Field, std::string> same;
  // Fills in each field as the sheet would show it, as if the user pressed save without typing.
  for (Field f : TagEdits::allFields()) same[f] = TagEdits::shown(f, item.proposed);
  edits->saveEdits(item.id, same, item.proposed);
  EXPECT_FALSE(item.edits);
  EXPECT_EQ(item.proposed, before);

  // Typed on a row without a pick or an automatic proposal: forgetting goes
  // back to the file's own tags.
  edits->saveEdits(item.id, {{Field::artist, "The Quiet Hours"}}, item.proposed);
  ASSERT_TRUE(item.edits);
  EXPECT_EQ(item.proposed.artist, "The Quiet Hours");
  edits->useMatchValues(item.id);
  EXPECT_FALSE(item.edits);
  EXPECT_EQ(item.proposed, item.current);
  EXPECT_TRUE(item.diff.isEmpty());
  // Holds no index at all; 0 would mean that the first option is picked.
  EXPECT_FALSE(item.pickedIndex);
}

TEST_F(PickFlowTest, APreselectionWaitsForItsCoverSearchOrTheUsersPick) {
  ReviewItem& item = identifiedRow();
  bool done = false;
  picks->preselectFirstEntry(item, {}, [&] { done = true; });
  EXPECT_TRUE(item.pickIsPreselected);
  EXPECT_EQ(item.pickedIndex, 0);
  // The callback comes only once the cover search has ended, so the flag can be checked directly
  // afterwards.
  ASSERT_TRUE(runUntil([&] { return done; }));
  EXPECT_TRUE(item.artworkSearchEnded);
  EXPECT_EQ(item.proposed.trackNumber, 3);

  // The user's pick ends the wait before the new pick's search ended.
  server.route("/ws/2/release-group/" + kHarbour,
               Reply::ok(groupAnswer(kHarbour, "Harbour Lights", "2004-06-01")).after(1.0));
  done = false;
  picks->preselectFirstEntry(item, {}, [&] { done = true; });
  controller->commands().pickItem(item.id, 1);
  ASSERT_TRUE(runUntil([&] { return done; }));
  // The Harbour Lights date is held back for 1 s, so its search is still running here. This shows
  // that the pick itself ended the wait, not the end of a search.
  EXPECT_FALSE(item.artworkSearchEnded);
  // Lets the running search finish before the fixture is taken down.
  ASSERT_TRUE(refreshed(item));
}

}  // namespace
}  // namespace orv

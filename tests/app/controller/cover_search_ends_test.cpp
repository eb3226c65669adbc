// Cover searches that find nothing: when the cover services answer no
// picture, or do not answer at all, every row's search still ends, no row is
// left loading, and the rows with changes can be applied without a cover.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <iostream>
#include <set>
#include <string_view>
#include <vector>

#include "controller/cover_pass.h"
#include "controller/journal_access.h"
#include "controller/pick_commands.h"
#include "controller/selected_cover_fetch.h"
#include "cover_test_rig.h"

namespace orv::test::covers {
namespace {

using Note = ReviewMatchState::ChangesCoverNote;

constexpr std::string_view kStillLoading = "Missing cover art - will add when its cover loads";

class CoverSearchEndsTest : public CoverControllerTest {
 protected:
  void SetUp() override {
    journalAccess_ =
        JournalAccess::open(journalFolder_.path(), [] { return std::int64_t{1} << 40; });
    ASSERT_TRUE(journalAccess_.isOpen());
    journal_ = journalAccess_.sharedJournal();
    // The window's groups: picks (with preselection), the pass after a run,
    // and the cover of a selected row.
    picks_ = std::make_unique<PickCommands>(controller());
    pass_ = std::make_unique<CoverPass>(controller());
    pass_->collaborators().preselectFirstEntry = [this](ReviewItem& item, std::stop_token stop,
                                                        std::function<void()> done) {
      picks_->preselectFirstEntry(item, std::move(stop), std::move(done));
    };
    selected_ = std::make_unique<SelectedCoverFetch>(controller());
  }
  void TearDown() override {
    selected_.reset();
    pass_.reset();
    picks_.reset();
  }

  std::string runSong(const std::string& name, const std::string& title, const std::string& artist,
                      std::optional<std::string> album, bool hasGenre, int group) {
    TagSet tags;
    tags.title = title;
    tags.artist = artist;
    tags.album = std::move(album);
    const std::string file = song(name, tags);
    if (!hasGenre) {
      tags.genre.reset();  // the store is asked for one
      engine_->put(file, tags);
    }
    groups_[file] = group;
    return file;
  }

  // A run of three songs (the second keeps an album of its own, for which the
  // store is asked a genre), then the cover pass, with the cut-off timer fired
  // whenever something waits for the connection.
  void runAndPass() {
    const std::vector<std::string> files{
        runSong("anchor.mp3", "Anchor", "the quiet hours", std::nullopt, true, 1),
        runSong("beacon.mp3", "Beacon", "the quiet hours", "Old Album", false, 2),
        runSong("stranger.mp3", "Stranger", "Somebody Else", std::nullopt, true, 3)};
    controller().enqueue(files);
    for (int round = 0; round < 8; ++round) {
      ASSERT_TRUE(waitUntil([&] { return passIdle(); }));
      spin(200);
      if (passIdle() && everySearchEnded()) break;
      timers_.advance(31);  // the cut-off timer: look-ups are tried again
      spin(100);
    }
  }

  // What every row shows once the pass is over.
  void expectNoRowLoading(bool cutOff) {
    const auto& items = controller().items();
    ASSERT_EQ(items.size(), 3u);
    for (const auto& item : items) {
      SCOPED_TRACE(item->url);
      EXPECT_FALSE(loading(display(item->id)));
      EXPECT_FALSE(item->artworkFetchInFlight);
      EXPECT_TRUE(item->artworkSearchEnded);
      EXPECT_EQ(item->artworkSearchCutOff, cutOff);
      EXPECT_FALSE(item->artwork);
    }
    // The songs whose first match is the same song were preselected; their
    // pick writes the match's capitals of the artist, so they can be applied.
    for (int i : {0, 1}) {
      const ReviewDisplay& d = display(items[i]->id);
      EXPECT_TRUE(items[i]->pickIsPreselected) << i;
      EXPECT_TRUE(d.canApply) << i << ": " << d.applyTooltip();
      ASSERT_TRUE(d.coverNote) << i;
      EXPECT_EQ(*d.coverNote, cutOff ? Note::noAnswer : Note::noneFound) << i;
    }
    // The other song waits for the user's pick, with its search over.
    EXPECT_FALSE(items[2]->pickedIndex);
    EXPECT_FALSE(display(items[2]->id).canApply);
    const std::string status = controller().statusText();
    EXPECT_TRUE(status.starts_with("Done. ")) << status;
    EXPECT_EQ(status.find("Still checking"), std::string::npos) << status;
  }

  const ReviewDisplay& display(int id) {
    displays_ = controller().makeDisplays();
    for (const auto& d : displays_)
      if (d.id == id) return d;
    static ReviewDisplay none;
    ADD_FAILURE() << "no row " << id;
    return none;
  }
  bool loading(const ReviewDisplay& d) const {
    return d.artworkFetchInFlight || d.emptyDiffNote == std::string(kStillLoading) ||
           (d.coverNote && *d.coverNote == Note::stillLoading);
  }
  bool everySearchEnded() {
    for (const auto& item : controller().items())
      if (!item->artworkSearchEnded || item->artworkFetchInFlight) return false;
    return true;
  }
  bool passIdle() {
    auto task = controller().state().artFillTask;
    return !controller().isProcessing() && task && task->isFinished() &&
           !controller().state().coverPassActive;
  }

  TempDir journalFolder_;
  JournalAccess journalAccess_{std::string("unset")};
  ReviewDisplayList displays_;
  std::unique_ptr<PickCommands> picks_;
  std::unique_ptr<CoverPass> pass_;
  std::unique_ptr<SelectedCoverFetch> selected_;
};

// After a run and its cover pass, rows preselected by the pass and rows
// searched by it end their searches without a cover: none still loads, the
// preselected rows (whose pick changes the album) can be applied, and the
// Done line no longer says covers are being checked.
TEST_F(CoverSearchEndsTest, ServicesWithoutAPictureEndEverySearchAfterTheRun) {
  runAndPass();  // every cover, store and fanart request gets 404
  expectNoRowLoading(false);
  EXPECT_FALSE(server_.requests("/search").empty()) << "the store was asked for a genre";
  EXPECT_EQ(coverRequests(3), 1u);
}

// Services that never answer end the searches at the third counted cut-off,
// after the cut-off timer has tried the look-ups again twice.
TEST_F(CoverSearchEndsTest, ServicesThatNeverAnswerEndEverySearchAtTheThirdCutOff) {
  server_.answer("/",
                 [](const HttpTestServer::Request&) { return HttpTestServer::Reply::dropped(); });
  runAndPass();
  expectNoRowLoading(true);
}

// Cover and store hosts that never answer, for a whole run of five songs:
// the two picks made during the run can be applied without waiting for a
// cover, the pass gives the services up after its third stop for the
// connection, the Done line says so once, and nothing asks them again.
TEST_F(CoverSearchEndsTest, CoverServicesThatNeverAnswerAreGivenUpAfterABoundedNumberOfAsks) {
  server_.answer("/",
                 [](const HttpTestServer::Request&) { return HttpTestServer::Reply::dropped(); });
  std::vector<std::string> files{
      runSong("anchor.mp3", "Anchor", "the quiet hours", std::nullopt, true, 1),
      runSong("beacon.mp3", "Beacon", "the quiet hours", std::nullopt, true, 2)};
  for (int n = 3; n <= 5; ++n) {
    files.push_back(runSong("stranger" + std::to_string(n) + ".mp3",
                            "Stranger " + std::to_string(n), "Somebody Else", std::nullopt, true,
                            n));
  }
  controller().enqueue(files);
  ASSERT_TRUE(runFinished());
  ASSERT_TRUE(controller().statusText().starts_with("Done. ")) << controller().statusText();
  // No wait for the connection is needed: the picks end their cover search
  // as unanswered and can be applied.
  const auto& items = controller().items();
  ASSERT_TRUE(waitUntil(
      [&] { return !items[0]->artworkFetchInFlight && !items[1]->artworkFetchInFlight; }));
  for (int i : {0, 1}) {
    const ReviewDisplay& d = display(items[i]->id);
    EXPECT_TRUE(items[i]->pickIsPreselected) << i;
    EXPECT_TRUE(d.canApply) << i << ": " << d.applyTooltip();
    EXPECT_TRUE(items[i]->artworkSearchCutOff) << i;
  }

  // The pass stops for the connection three times, then gives the services up.
  for (int round = 0; round < 6 && !controller().state().coverServicesGivenUp; ++round) {
    ASSERT_TRUE(waitUntil([&] { return passIdle() || controller().state().coverPassWaits; }));
    spin(100);
    timers_.advance(31);
    spin(100);
  }
  ASSERT_TRUE(controller().state().coverServicesGivenUp);
  ASSERT_TRUE(waitUntil([&] { return passIdle(); }));
  const std::string given = "Covers could not be fetched: the cover services did not answer.";
  const std::string status = controller().statusText();
  EXPECT_TRUE(status.starts_with("Done. ")) << status;
  EXPECT_EQ(status.find(given), status.rfind(given)) << status;
  EXPECT_NE(status.find(given), std::string::npos) << status;
  EXPECT_EQ(status.find("tried again"), std::string::npos) << status;
  for (const auto& item : items) {
    SCOPED_TRACE(item->url);
    EXPECT_FALSE(loading(display(item->id)));
    EXPECT_TRUE(item->artworkSearchEnded);
    EXPECT_TRUE(item->artworkSearchCutOff);
  }

  // Later timers ask nothing more.
  const std::size_t asked = server_.requests().size();
  for (int round = 0; round < 4; ++round) {
    timers_.advance(31);
    spin(100);
  }
  EXPECT_EQ(server_.requests().size(), asked);
  std::cout << "[ requests ] to cover and store hosts that never answer: " << asked << "\n";
  EXPECT_LE(asked, 60u);
}

// A selected row whose cover search finds nothing ends its search at once:
// it no longer says its cover is loading, and a confident row with changes
// keeps its Apply.
TEST_F(CoverSearchEndsTest, ASelectedRowWhoseSearchFindsNothingEndsIt) {
  ReviewItem& unsure = readyRow("unsure.mp3", 1);
  ReviewItem& sure = readyRow("sure.mp3", 2);
  sure.verdict.isConfident = true;
  sure.proposed.album = "Album 2";
  sure.diff = TagDiff::between(TagNormalization::normalized(sure.current),
                               TagNormalization::normalized(sure.proposed));
  EXPECT_TRUE(loading(display(sure.id)));
  EXPECT_TRUE(display(sure.id).canApply);

  for (ReviewItem* row : {&unsure, &sure}) {
    controller().commands().fetchDefaultArtworkIfNeeded(row->id);
    ASSERT_TRUE(waitUntil([&] { return row->artworkSearchEnded; }));
    const ReviewDisplay& d = display(row->id);
    EXPECT_FALSE(loading(d));
    EXPECT_FALSE(row->artwork);
    EXPECT_FALSE(row->artworkSearchCutOff);
  }
  const ReviewDisplay& d = display(sure.id);
  EXPECT_TRUE(d.canApply) << d.applyTooltip();
  ASSERT_TRUE(d.coverNote);
  EXPECT_EQ(*d.coverNote, Note::noneFound);
}

// A personal key that fanart refuses is told once in the Done line, naming
// where the key is changed. Fanart is not asked again with it, the archive's
// cover still comes, and no search counts as one without an answer: nothing
// is asked again and the cover services are not given up. Saving another key
// takes the sentence away.
TEST_F(CoverSearchEndsTest, ARefusedFanartKeyIsToldOnceAndNoSearchGoesUnanswered) {
  writeFile(resources_.file("fanart-key"), "project");
  fetcherSettings_.userSettings->setString("OrvellionFanartPersonalKey", "mine");
  server_.answer("/v3/music/albums/", [](const HttpTestServer::Request&) {
    return HttpTestServer::Reply::withStatus(401, R"({"status":"error","error message":"no"})");
  });
  serveCover(1, "red.jpg");
  runAndPass();

  std::size_t fanartAsked = 0;
  for (const auto& request : server_.requests()) {
    fanartAsked += request.path.starts_with("/v3/music/albums/") ? 1 : 0;
  }
  EXPECT_EQ(fanartAsked, 1u);
  const auto& items = controller().items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_TRUE(items[0]->artwork) << "the archive's cover came";
  for (const auto& item : items) {
    SCOPED_TRACE(item->url);
    EXPECT_TRUE(item->artworkSearchEnded);
    EXPECT_FALSE(item->artworkSearchCutOff);
    EXPECT_EQ(item->coverCutOffs, 0);
    EXPECT_FALSE(loading(display(item->id)));
  }
  EXPECT_FALSE(controller().state().coverServicesGivenUp);
  EXPECT_FALSE(controller().state().coverPassWaits);

  const std::string told =
      "fanart.tv refused your personal key, so covers come from the Cover Art Archive alone.  "
      "Enter a new one with Orvellion > fanart.tv Personal Key\u2026";
  const std::string status = controller().statusText();
  EXPECT_TRUE(status.starts_with("Done. ")) << status;
  EXPECT_NE(status.find(told), std::string::npos) << status;
  EXPECT_EQ(status.find(told), status.rfind(told)) << status;
  for (const char* unanswered : {"did not answer", "got no answer", "tried again"}) {
    EXPECT_EQ(status.find(unanswered), std::string::npos) << status;
  }
  EXPECT_TRUE(controller().coverKeyRefused());

  fetcherSettings_.userSettings->setString("OrvellionFanartPersonalKey", "another");
  controller().coverKeySaved();
  EXPECT_FALSE(controller().coverKeyRefused());
  EXPECT_EQ(controller().statusText().find("refused"), std::string::npos)
      << controller().statusText();
}

// The cover services on plain http to another computer may not be asked, and
// fanart has no other host: every cover search ends at once, having asked no
// one. No row is ever shown waiting for a cover, the Done line never says
// covers are being checked, and no Apply waits for a cover. Nor does any row
// say that its album has no cover: the rows say covers could not be looked
// for, and stand as they would had none been found.
class NoCoverServiceTest : public CoverSearchEndsTest {
 protected:
  // Holds the picks' look-ups until released, then runs them in turn.
  class HeldLookups final : public PickRefreshExecutor {
   public:
    void run(Lookup lookup) override { held_.push_back(std::move(lookup)); }
    bool holds() const { return !held_.empty(); }
    void release() {
      while (!held_.empty()) {
        Lookup next = std::move(held_.front());
        held_.pop_front();
        next()();
      }
    }

   private:
    std::deque<Lookup> held_;
  };

  void SetUp() override {
    writeFile(resources_.file("fanart-key"), "project");  // fanart would be asked
    fetcherSettings_.services.fanartBaseURL = "http://192.0.2.1";
    fetcherSettings_.services.coverArtArchiveBaseURL = "http://192.0.2.1";
    fetcherSettings_.services.storeBaseURL = "http://192.0.2.1";
    rebuildFetcher();
    CoverSearchEndsTest::SetUp();
    picks_->setExecutor(lookups_);
  }

  // Every text a row shows or speaks about its cover: the note in place of
  // its changes (full and narrow), the cover note after its changes (full,
  // narrow, help and spoken), and the help of its pill and of Apply.
  static std::vector<std::string> coverWords(const ReviewDisplay& d) {
    std::vector<std::string> words{d.applyTooltip(), d.pillHelp().value_or("")};
    if (d.emptyDiffNote) {
      words.push_back(*d.emptyDiffNote);
      words.push_back(ReviewMatchState::shortEmptyDiffNote(*d.emptyDiffNote).value_or(""));
    }
    if (d.coverNote) {
      for (std::string_view text : {d.coverNote->longText(), d.coverNote->shortText(),
                                    d.coverNote->tooltip(), d.coverNote->spoken()}) {
        words.emplace_back(text);
      }
    }
    return words;
  }
  static bool says(const ReviewDisplay& d, std::string_view phrase) {
    const auto words = coverWords(d);
    return std::any_of(words.begin(), words.end(), [phrase](const std::string& w) {
      return w.find(phrase) != std::string::npos;
    });
  }

  // Notes what the window would show now that waits for a cover, or that
  // says the album has no cover.
  void watch() {
    for (const ReviewDisplay& d : controller().makeDisplays()) {
      for (std::string_view found : {"none found", "was found"}) {
        if (says(d, found)) waited_.insert(d.title + ": says \"" + std::string(found) + "\"");
      }
      if (d.emptyDiffNote == std::string(kStillLoading) ||
          (d.coverNote && *d.coverNote == Note::stillLoading)) {
        waited_.insert(d.title + ": waits for its cover");
      }
      if (d.title == "Moved" && d.state == ReviewMatchState::confident && !d.canApply) {
        waited_.insert(d.title + ": Apply is held");
      }
    }
    const std::string status = controller().statusText();
    if (status.find("Still checking covers") != std::string::npos ||
        status.find("albums and covers") != std::string::npos) {
      waited_.insert(status);
    }
  }

  std::set<std::string> waited_;
  std::shared_ptr<HeldLookups> lookups_ = std::make_shared<HeldLookups>();
};

TEST_F(NoCoverServiceTest, NoRowEverWaitsForOrIsToldNoneFoundOfACoverNoServiceMayGive) {
  const std::vector<std::string> files{
      runSong("anchor.mp3", "Anchor", "the quiet hours", std::nullopt, true, 1),
      runSong("stranger.mp3", "Stranger", "Somebody Else", std::nullopt, true, 2),
      runSong("kept.mp3", "Kept", "The Quiet Hours", "Album 3", true, 3),
      runSong("moved.mp3", "Moved", "The Quiet Hours", "Old Album", true, 4),
      runSong("beacon.mp3", "Beacon", "the quiet hours", "Old Album", false, 5)};
  sure_ = {files[2], files[3]};

  // The rows as the run leaves them, before any pass.
  pass_.reset();
  controller().enqueue(files);
  ASSERT_TRUE(waitUntil([&] {
    watch();
    return !controller().isProcessing();
  }));
  const auto& items = controller().items();
  ASSERT_EQ(items.size(), 5u);
  // A pick made during the run with nothing to look up but a cover, which no
  // service may give, is complete at once: its Apply is not held.
  ASSERT_TRUE(items[0]->pickIsPreselected);
  EXPECT_FALSE(items[0]->artworkFetchInFlight);
  // One that looks its genre up shows no cover waiting while it does.
  ASSERT_TRUE(items[4]->pickIsPreselected);
  ASSERT_TRUE(items[4]->artworkFetchInFlight && lookups_->holds());
  watch();
  lookups_->release();
  EXPECT_FALSE(items[4]->artworkFetchInFlight);
  watch();
  for (const auto& item : items) {
    SCOPED_TRACE(item->url);
    EXPECT_TRUE(item->artworkSearchEnded);
    EXPECT_FALSE(item->artworkSearchCutOff);
    EXPECT_TRUE(item->artworkSearchUnasked);
    EXPECT_FALSE(item->coverAsksAgain);
  }
  for (int i : {0, 4}) EXPECT_TRUE(display(items[i]->id).canApply) << i;
  // The rows whose match stands say covers could not be looked for. The
  // file that needs nothing else stays already tagged: no cover can come.
  const ReviewDisplay& kept = display(items[2]->id);
  EXPECT_EQ(kept.emptyDiffNote, "Missing cover art - covers could not be looked for");
  EXPECT_TRUE(kept.isAlreadyTagged);
  const ReviewDisplay& moved = display(items[3]->id);
  EXPECT_TRUE(moved.canApply) << moved.applyTooltip();
  ASSERT_TRUE(moved.coverNote);
  EXPECT_EQ(*moved.coverNote, Note::notLookedFor);
  for (int i : {0, 2, 3, 4}) {
    EXPECT_TRUE(says(display(items[i]->id), "could not be looked for")) << i;
  }

  // The pass finds no cover to look for, nor does a selected row.
  pass_ = std::make_unique<CoverPass>(controller());
  controller().hooks().startArtworkBackfill();
  EXPECT_FALSE(controller().state().coverPassActive);
  controller().commands().fetchDefaultArtworkIfNeeded(items[1]->id);
  ASSERT_TRUE(waitUntil([&] {
    watch();
    return passIdle();
  }));
  EXPECT_TRUE(waited_.empty()) << *waited_.begin();
  EXPECT_FALSE(controller().state().coverPassWaits);
  const std::string status = controller().statusText();
  EXPECT_TRUE(status.starts_with("Done. ")) << status;
  EXPECT_EQ(status.find("answer"), std::string::npos) << status;
}

// Searches left to the selected row, to the pass or to a pick (their rows
// were listed while a cover service could still be asked) end at once when
// none may be, asking nothing, and their rows say covers could not be looked
// for.
TEST_F(NoCoverServiceTest, SearchesLeftToTheSelectionThePassOrAPickEndAskingNoOne) {
  ReviewItem& selected = readyRow("selected.mp3", 1);
  ReviewItem& passed = readyRow("passed.mp3", 2);
  ReviewItem& picked = readyRow("picked.mp3", 3);
  // The first two matches stand, and only the first changes a tag; the
  // third row's match is picked.
  selected.verdict.isConfident = passed.verdict.isConfident = true;
  selected.proposed.album = "Album 1";
  selected.diff = TagDiff::between(TagNormalization::normalized(selected.current),
                                   TagNormalization::normalized(selected.proposed));
  watch();
  ASSERT_FALSE(waited_.empty()) << "the rows wait for their cover searches";
  waited_.clear();

  controller().commands().pickItem(picked.id, 0);
  lookups_->release();
  EXPECT_FALSE(picked.artworkFetchInFlight);
  controller().commands().fetchDefaultArtworkIfNeeded(selected.id);
  EXPECT_TRUE(selected.artworkSearchEnded);
  EXPECT_FALSE(passed.artworkSearchEnded);
  controller().hooks().startArtworkBackfill();
  EXPECT_TRUE(passed.artworkSearchEnded);
  ASSERT_TRUE(waitUntil([&] {
    watch();
    return passIdle();
  }));
  EXPECT_TRUE(waited_.empty()) << *waited_.begin();
  for (ReviewItem* row : {&selected, &passed, &picked}) {
    SCOPED_TRACE(row->url);
    EXPECT_TRUE(row->artworkSearchUnasked);
    EXPECT_TRUE(says(display(row->id), "could not be looked for"));
  }
  EXPECT_EQ(display(selected.id).coverNote, Note::notLookedFor);
  EXPECT_TRUE(display(passed.id).isAlreadyTagged);
  EXPECT_FALSE(controller().state().coverPassWaits);
  EXPECT_TRUE(server_.requests().empty());
}

}  // namespace
}  // namespace orv::test::covers

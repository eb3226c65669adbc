#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "controller/review_item.h"
#include "model/artwork.h"
#include "musicbrainz/candidate.h"
#include "pipeline/match_pipeline.h"
#include "web/network_reach.h"

namespace orv {

// What a refresh task needs of the review controller, on the interface
// thread. The task holds it weakly: once the controller is gone the task
// writes nothing more.
class PickRefreshHost {
 public:
  virtual ~PickRefreshHost() = default;

  // The listed row with this id whose pick generation is still `generation`;
  // null when the row left the list or a newer pick superseded this one.
  virtual ReviewItem* pickedItem(int itemID, int generation) = 0;
  // The network path monitor's last answer.
  virtual bool pathSatisfied() const = 0;
  // The row's proposal made final after a change (store genre, typed values,
  // difference).
  virtual void settleProposal(ReviewItem& item) = 0;
  virtual void scheduleModelPush() = 0;
  // Calls `resumed` on the interface thread once cut-off look-ups resume.
  virtual void waitForConnection(std::function<void()> resumed) = 0;
  virtual bool isAlreadyFullyTagged(const ReviewItem& item) const = 0;
  // Gives every album group one cover again; true when a row's cover changed.
  virtual bool alignAlbumCovers() = 0;
  // Writes the end-of-run line anew when it is the line the status label shows.
  virtual void renewDoneLineIfShown() = 0;
};

// Where a refresh task's work runs: look-ups on worker threads, what they
// found back on the interface thread. An executor waits for its look-ups when
// it is destroyed; the tasks hold it weakly.
class PickRefreshExecutor {
 public:
  // Runs off the interface thread; returns what to do with its answer there.
  using Lookup = std::function<std::function<void()>()>;
  virtual ~PickRefreshExecutor() = default;
  // Runs `lookup` on a worker, then the function it returned on the
  // interface thread.
  virtual void run(Lookup lookup) = 0;
};

// One pick's refresh: completes the proposal that the pick built from the
// candidate alone with what only the web services know (the album's first
// date, the song's track and disc place, the place and date on an album the
// file keeps, the store's genre) and a vetted cover. Each finding is written
// into the row as it arrives, and the row is settled again. The look-ups of
// one run share a fresh network record; a run that met a failure of the music
// database waits for the connection and runs again, at most twice while the
// network path is up. A cover that got no answer does not hold the row: its
// search ends at once as cut off, and the cover alone is asked again within
// the same count. When no cover service may be asked, no cover is looked for
// and the search is one that asked no one.
//
// A newer pick of the row supersedes this one through the row's pick
// generation: a superseded task finishes the look-ups it started and writes
// nothing. Every method runs on the interface thread; the look-ups run on the
// executor's workers with copies of the inputs.
class PickRefresh : public std::enable_shared_from_this<PickRefresh> {
 public:
  // Captured by the pick, after the proposal was settled.
  struct Inputs {
    explicit Inputs(MatchPipeline lookups) : pipeline(std::move(lookups)) {}
    MatchPipeline pipeline;
    Candidate coverCandidate;              // the picked option's candidate
    bool coverAsked = true;                // false: no cover service may be asked
    Candidate lookupCandidate;             // the verdict's candidate for the automatic winner
    std::optional<std::string> albumHint;  // the file's album, unless studio-forced
    std::optional<std::string> proposedAlbumHint;  // the album to keep, when kept or automatic
    std::optional<std::string> albumOwner;
    bool allowSmallCover = true;
    TagSet current;
    std::optional<std::string> rowAlbum;
    std::optional<std::string> dateGroup;
    std::optional<std::string> trackGroup;
    bool keptAlbumCheck = false;
    std::optional<double> fileDuration;
    std::optional<std::string> genreAlbum;
    std::optional<std::string> genreAlbumKey;
    bool genreWanted = false;
    int generation = 0;
    int itemID = 0;
    std::string fileName;  // the file's last path component, for the cut-off trace
  };

  // Starts the task; it keeps itself alive until it ends.
  static void start(Inputs inputs, std::weak_ptr<PickRefreshHost> host,
                    std::weak_ptr<PickRefreshExecutor> executor);

  PickRefresh(Inputs inputs, std::weak_ptr<PickRefreshHost> host,
              std::weak_ptr<PickRefreshExecutor> executor);

  // The cut-off trace lines.
  static constexpr const char* waitsLine = "pick waits for the connection: ";
  static constexpr const char* coverAgainLine = "pick cover asks again: ";

 private:
  // The host and the row, when this pick is still the row's.
  struct Current {
    std::shared_ptr<PickRefreshHost> host;
    ReviewItem* item = nullptr;
    explicit operator bool() const { return item != nullptr; }
  };
  Current current() const;

  void runLookups();
  // The cover look-up of the run; `then` runs on the interface thread after.
  void startCover(std::function<void()> then);
  void dateStep();
  void trackStep();
  void keptStep();
  void genreStep();
  void lookupsMaybeDone();
  void afterLookups();
  void coverSettle();
  void coverOnlyAgain();
  void finish(bool cutOff, bool noAnswer);

  // Runs `lookup` on a worker under the run's network record, then `then`
  // with its answer on the interface thread.
  template <class T>
  void offThread(std::function<T()> lookup, std::function<void(T)> then);
  void logCutOff(const std::string& line) const;

  Inputs in_;
  std::weak_ptr<PickRefreshHost> host_;
  std::weak_ptr<PickRefreshExecutor> executor_;
  std::shared_ptr<NetworkReach::Box> box_;
  // The run in progress: whether its steps and its cover have ended.
  bool stepsDone_ = false;
  bool coverDone_ = false;
  std::optional<Artwork> cover_;
};

}  // namespace orv

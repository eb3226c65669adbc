#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller/match_review_controller.h"
#include "controller/worker_task.h"
#include "musicbridge/apple_music_sync.h"
#include "musicbridge/music_bridge.h"

namespace orv {

// The Music commands of the review window: Sync to Music, Open in Music and
// Add to Music. Each asks the Music application through the bridge on a
// worker thread and carries on with the answer on the interface thread.
//
// Where the bridge says no Music application exists (Linux), the group
// installs no command: the window hides the Music button and menu entries,
// and a call that still arrives does nothing. It installs the hook
// musicShowsAfterSync, which then answers false for every file.
//
// Made and owned by whoever owns the controller, on the interface thread.
// Dropping the group waits for the Music exchanges it started; answers that
// arrive after the group, the controller or its window are gone are dropped,
// except the memory of a copy Music just made (it lives in the settings).
class MusicCommands {
 public:
  // How the user tries once more, in the failure messages.
  static constexpr const char* syncAgain = "click Sync to Music again";
  static constexpr const char* openAgain = "right-click the song and choose Open in Music again";
  static constexpr const char* readingLibrary = "Reading your Music library…";
  static constexpr const char* nothingToSyncTitle = "Nothing to sync yet";
  static constexpr const char* nothingToSyncText =
      "Your Music library has no songs from files on this Mac, so there is nothing to sync.  "
      "To put a song in Music, right-click its row in Orvellion, choose Open in Music, then Add "
      "to Music.";

  // `temporaryBase`: where the private folders of manifests and covers are made.
  MusicCommands(MatchReviewController& controller, std::shared_ptr<MusicBridge> bridge,
                std::string temporaryBase = AppleMusicSync::defaultTemporaryBase());
  ~MusicCommands();
  MusicCommands(const MusicCommands&) = delete;
  MusicCommands& operator=(const MusicCommands&) = delete;

  // Whether the Music commands exist here (the window shows them only then).
  bool available() const { return bridge_->available(); }

  // Brings the covers of every file track, and the covers and details of the
  // remembered copies, from the files into the Music library. A second call
  // while one runs does nothing.
  void syncToAppleMusic();
  // Shows the row's song in Music; offers Add to Music when Music holds no
  // track of it.
  void openInMusic(int id);
  // Adds the file to the Music library and shows the new track; remembers
  // the track when Music put it on a copy of the file.
  void addToMusic(const std::string& path, const std::string& title);

  // Whether a change written to the file shows in Music after a sync.
  bool musicShowsAfterSync(const std::string& path) const;

  // Music exchanges still running (a test waits for none).
  bool busy();

 private:
  struct SyncRun;
  // Runs `work` with a Music session on a worker thread and hands its result
  // to `then` on the interface thread. `then` runs whatever became of the
  // group; it checks liveness itself.
  template <typename Result>
  void offMain(std::function<Result(AppleMusicSync&)> work, std::function<void(Result)> then);
  // Tells a callback whether the group and a usable controller still exist.
  struct Liveness {
    std::weak_ptr<char> life;
    QPointer<MatchReviewController> controller;
    bool operator()() const { return !life.expired() && controller && !controller->isClosed(); }
  };
  Liveness liveness();

  void syncWithLibrary(const std::optional<std::vector<MusicLibraryTrack>>& tracks);
  void syncBatch(std::shared_ptr<SyncRun> run, std::size_t batch);
  void syncDetails(std::shared_ptr<SyncRun> run);
  void finishSync(const std::string& line);
  void revealed(const std::string& path, const std::string& title,
                const std::optional<std::string>& rememberedID, MusicRevealResult result);
  void offerAdd(const std::string& path, const std::string& title);
  // Explains a failed exchange by the permission state, then runs `then`.
  void presentMusicFailure(const std::string& again, std::function<void()> then = nullptr);

  MatchReviewController& controller_;
  QPointer<MatchReviewController> controllerAlive_;
  std::shared_ptr<MusicBridge> bridge_;
  std::string temporaryBase_;
  std::shared_ptr<char> life_ = std::make_shared<char>();
  std::vector<std::shared_ptr<WorkerTask>> tasks_;
};

}  // namespace orv

#pragma once

// What the cover tests share: a review controller whose look-ups answer from
// a script, whose cover fetcher asks a loopback archive and store server, and
// whose window ports are small fakes; real pictures made once per process.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "artwork/artwork_fetcher.h"
#include "controller/match_review_controller.h"
#include "model/tag_diff.h"
#include "pipeline/network_path.h"
#include "support/clock.h"
#include "support/settings_store.h"
#include "testlib/http_test_server.h"
#include "testlib/memory_tag_engine.h"
#include "testlib/temp_dir.h"
#include "web/curl_url_loader.h"
#include "web/network_reach.h"

namespace orv::test::covers {

class Timers final : public orv::Timers {
 public:
  double now() const override { return now_; }
  std::unique_ptr<TimerHandle> after(double seconds, std::function<void()> work) override {
    auto alive = std::make_shared<bool>(true);
    entries_.push_back(Entry{now_ + seconds, std::move(work), alive});
    return std::make_unique<Handle>(alive);
  }
  // Runs the timers that fall due within `seconds`, in time order.
  void advance(double seconds) {
    const double target = now_ + seconds;
    while (true) {
      auto due = std::min_element(entries_.begin(), entries_.end(), [](auto& a, auto& b) {
        return *a.alive && (!*b.alive || a.due < b.due);
      });
      if (due == entries_.end() || !*due->alive || due->due > target) break;
      now_ = std::max(now_, due->due);
      *due->alive = false;
      auto work = std::move(due->work);
      work();
    }
    now_ = target;
    std::erase_if(entries_, [](const Entry& entry) { return !*entry.alive; });
  }

 private:
  struct Entry {
    double due;
    std::function<void()> work;
    std::shared_ptr<bool> alive;
  };
  struct Handle final : TimerHandle {
    explicit Handle(std::shared_ptr<bool> alive) : alive(std::move(alive)) {}
    ~Handle() override { cancel(); }
    void cancel() override { *alive = false; }
    std::shared_ptr<bool> alive;
  };
  double now_ = 1000;
  std::deque<Entry> entries_;
};

class Alerts final : public orv::Alerts {
 public:
  bool sheetShown() const override { return sheet; }
  void present(const AlertRequest& request, std::function<void(int)>) override {
    shown.push_back(request);
  }
  bool sheet = false;
  std::vector<AlertRequest> shown;
};

class Panel final : public OpenPanel {
 public:
  void choose(const OpenPanelRequest& request,
              std::function<void(std::vector<std::string>)> done) override {
    requests.push_back(request);
    pending.push_back(std::move(done));
  }
  void answer(std::vector<std::string> paths) {
    auto done = std::move(pending.front());
    pending.pop_front();
    done(std::move(paths));
  }
  std::vector<OpenPanelRequest> requests;
  std::deque<std::function<void(std::vector<std::string>)>> pending;
};

// Spins the event loop until `done` holds or ten seconds have passed.
inline bool waitUntil(const std::function<bool()>& done, int milliseconds = 10000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return true;
}

// Spins the event loop for a while (to show that nothing more happens).
inline void spin(int milliseconds) {
  waitUntil([] { return false; }, milliseconds);
}

// Pictures made with python3-pil in a folder of their own, once per process.
class Pictures {
 public:
  static Pictures& shared();
  bool ready() const { return ready_; }
  std::string path(const std::string& name) const { return folder_.file(name); }
  Bytes bytes(const std::string& name) const { return Bytes(readFile(path(name))); }

 private:
  Pictures();
  TempDir folder_;
  bool ready_ = false;
};

// The id of a release group whose cover is served at /release-group/<id>/front.
inline std::string groupID(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "0f3c1c2d-4b5a-4c6d-8e7f-%012d", n);
  return text;
}
inline std::string frontPath(const std::string& group) {
  return "/release-group/" + group + "/front";
}

// A controller over scripted look-ups: every song is identified as unsure
// (or, when listed in `sure_`, as confident, proposing its option's album),
// with one option on its own album (release group groupID(n), titled
// "Album n", for the n-th song made); covers come from the loopback server.
class CoverControllerTest : public ::testing::Test {
 protected:
  CoverControllerTest();
  ~CoverControllerTest() override;

  MatchReviewController& controller();

  // A song whose file exists (one byte) and whose tags the memory engine holds.
  std::string song(const std::string& name, TagSet tags = {});
  // A ready row as a run leaves an unsure song: one option, no cover, no search.
  ReviewItem& readyRow(const std::string& name, int group);
  // Serves a picture as the cover of a group.
  void serveCover(int group, const std::string& picture);
  std::size_t coverRequests(int group) const;
  // The order in which the groups' covers were first asked for.
  std::vector<std::string> coverRequestOrder() const;
  bool runFinished();
  // A new fetcher with `fetcherSettings_`; before the controller is made.
  void rebuildFetcher();

  TempDir folder_;
  HttpTestServer server_;
  FakeClock clock_;
  TempDir resources_;
  std::shared_ptr<MemoryTagEngine> engine_ = std::make_shared<MemoryTagEngine>();
  // Set before the controller is made: the controller reads and writes real
  // files through this engine (its pipeline still reads the memory engine),
  // and keeps this undo journal.
  std::shared_ptr<const TagEngine> fileEngine_;
  std::shared_ptr<UndoJournal> journal_;
  std::shared_ptr<SettableNetworkPath> path_ = std::make_shared<SettableNetworkPath>(true);
  std::shared_ptr<CurlUrlLoader> loader_;
  ArtworkFetcher::Settings fetcherSettings_;
  std::shared_ptr<ArtworkFetcher> fetcher_;
  std::map<std::string, int> groups_;  // song path -> group number
  std::set<std::string> sure_;         // song paths identified as confident
  Timers timers_;
  Alerts alerts_;
  Panel panel_;
  std::unique_ptr<MatchReviewController> controller_;
};

}  // namespace orv::test::covers

#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controller/ports/alerts.h"
#include "controller/ports/clipboard.h"
#include "controller/ports/file_reveal.h"
#include "controller/ports/keep_awake.h"
#include "controller/ports/open_panel.h"
#include "controller/ports/timers.h"
#include "views/announcer.h"

namespace orv::test {

// Time that moves only when the test says: advance() runs the timers that
// fall due, in order, each at its own time.
class FakeTimers final : public Timers {
 public:
  double now() const override { return now_; }
  std::unique_ptr<TimerHandle> after(double seconds, std::function<void()> work) override {
    auto alive = std::make_shared<bool>(true);
    entries_.push_back(Entry{now_ + seconds, next_++, std::move(work), alive});
    return std::make_unique<Handle>(alive);
  }
  void advance(double seconds) {
    const double target = now_ + seconds;
    while (true) {
      Entry* due = nullptr;
      for (auto& entry : entries_) {
        if (*entry.alive && entry.due <= target &&
            (!due || entry.due < due->due || (entry.due == due->due && entry.seq < due->seq)))
          due = &entry;
      }
      if (!due) break;
      now_ = std::max(now_, due->due);
      *due->alive = false;
      auto work = std::move(due->work);
      work();
    }
    now_ = target;
    std::erase_if(entries_, [](const Entry& entry) { return !*entry.alive; });
  }
  // Timers still to run.
  std::size_t scheduled() const {
    std::size_t count = 0;
    for (const auto& entry : entries_) count += *entry.alive ? 1 : 0;
    return count;
  }

 private:
  struct Entry {
    double due;
    long seq;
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
  long next_ = 0;
  std::deque<Entry> entries_;
};

class FakeAlerts final : public Alerts {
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

// Answers each panel with the next scripted choice (cancel when none is left).
class FakeOpenPanel final : public OpenPanel {
 public:
  void choose(const OpenPanelRequest& request,
              std::function<void(std::vector<std::string>)> done) override {
    requests.push_back(request);
    pending.push_back(std::move(done));
  }
  // Ends the oldest open panel with these paths (empty: cancel).
  void answer(std::vector<std::string> paths) {
    auto done = std::move(pending.front());
    pending.erase(pending.begin());
    done(std::move(paths));
  }
  std::vector<OpenPanelRequest> requests;
  std::vector<std::function<void(std::vector<std::string>)>> pending;
};

class CountingKeepAwake final : public KeepAwake {
 public:
  void begin(const std::string& reason) override {
    ++begun;
    held = true;
    reasons.push_back(reason);
  }
  void end() override {
    ++ended;
    held = false;
  }
  int begun = 0;
  int ended = 0;
  bool held = false;
  std::vector<std::string> reasons;
};

class RecordingAnnouncer final : public Announcer {
 public:
  void announce(const std::string& text) override { spoken.push_back(text); }
  std::vector<std::string> spoken;
};

class RecordingClipboard final : public Clipboard {
 public:
  void setText(const std::string& text) override { copied.push_back(text); }
  void setPath(const std::string& path) override { copiedPaths.push_back(path); }
  std::vector<std::string> copied;
  std::vector<std::string> copiedPaths;
};

class RecordingReveal final : public FileReveal {
 public:
  bool reveal(const std::string& path) override {
    revealed.push_back(path);
    return opens;
  }
  std::vector<std::string> revealed;
  // Whether a file manager takes the file.
  bool opens = true;
};

// Spins the event loop until `done` holds or twenty seconds have passed.
inline bool waitUntil(const std::function<bool()>& done, int milliseconds = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return true;
}

}  // namespace orv::test

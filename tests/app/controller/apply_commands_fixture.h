/*
 * Gives the apply and undo tests a fake host and a base class that makes real tagged audio files
 * in a temporary folder. A file comes from song, its row from readyRow, and the commands from
 * makeCommands with the host passed in. The commands call back into the host, which stores
 * questions, alerts and posted turns unrun, so a test must invoke the stored callback or call
 * runTurns to go on. Files, journal folder and tag reads belong to the test object, so several
 * hosts in one test share them.
 */
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller/apply_commands.h"
#include "controller/review_item.h"
#include "model/tag_diff.h"
#include "review_test_items.h"
#include "safety/stamped_tag_reads.h"
#include "tagging/file_tag_engine.h"
#include "testlib/audio_tools.h"
#include "testlib/temp_dir.h"

// The apply and undo commands over a host that keeps rows in a list, records
// what the window would show, answers questions as the test says and runs
// the event loop's turns when the test says.
namespace orv::test {

class FakeApplyHost final : public ApplyHost {
 public:
  // Keeps its state in the host, so a test can inspect or stop a run without holding the box. The
  // host must outlive it.
  struct Box final : SongRunBox {
    FakeApplyHost* host;
    explicit Box(FakeApplyHost* h) : host(h) {}
    void open(Ended ended) override {
      host->boxOpen = true;
      host->boxEnded = std::move(ended);
    }
    void setDone(std::int64_t done) override { host->boxShown.push_back(done); }
    void close() override {
      host->boxOpen = false;
      // The callback is taken out before it is called, so one opening reports at most one ending:
      // after pressStop has sent false, close finds null and sends nothing.
      if (auto ended = std::exchange(host->boxEnded, nullptr)) ended(true);
    }
  };

  // Each row has its own allocation, so a ReviewItem reference stays valid while the list grows,
  // until renewRow replaces that row.
  std::vector<std::unique_ptr<ReviewItem>> list;
  int nextID = 1;
  std::deque<std::function<void()>> turns;
  std::string status;
  std::vector<std::string> spoken;
  std::vector<std::string> problems;
  std::vector<int> renewed;
  int processingStarts = 0;
  bool canUndo = false;
  std::string undoHelp;
  struct Question {
    std::string message, info, button;
    std::function<void()> onConfirm;
  };
  std::vector<Question> questions;
  struct Error {
    std::string title, text;
    std::optional<std::string> second;
    std::function<void()> onSecond;
  };
  std::vector<Error> errors;
  bool boxOpen = false;
  SongRunBox::Ended boxEnded;
  std::vector<std::int64_t> boxShown;

  SongRunBoxFactory boxFactory() {
    return [this](std::int64_t, bool) { return std::make_unique<Box>(this); };
  }
  void pressStop() {
    boxOpen = false;
    if (auto ended = std::exchange(boxEnded, nullptr)) ended(false);
  }
  // Runs queued turns; `between` is called before each turn.
  void runTurns(const std::function<void()>& between = {}) {
    while (!turns.empty()) {
      // The next turn is still at the front here, so `between` may replace it, as the bulk stop
      // test does with turn 4. It must not empty the queue, because front() is read right after.
      if (between) between();
      // The turn leaves the queue before it runs. Turns it posts go behind those already waiting,
      // and this same loop runs them too.
      auto f = std::move(turns.front());
      turns.pop_front();
      f();
    }
  }

  ReviewItem& add(const std::string& url) {
    list.push_back(std::make_unique<ReviewItem>(url, nextID++));
    return *list.back();
  }

  std::vector<ReviewItem*> rows() override {
    std::vector<ReviewItem*> out;
    for (auto& item : list) out.push_back(item.get());
    return out;
  }
  ReviewItem* row(int id) override {
    for (auto& item : list) {
      if (item->id == id) return item.get();
    }
    return nullptr;
  }
  // Puts a fresh row with the same url and a new id in the old one's place, so references to the
  // old row dangle and row() returns null for its id. In a list of one row, renewing id 1 leaves
  // id 2 and records 1.
  void renewRow(int id) override {
    for (auto& item : list) {
      if (item->id == id) {
        const std::string url = item->url;
        item = std::make_unique<ReviewItem>(url, nextID++);
        renewed.push_back(id);
      }
    }
  }
  void alignAlbumCovers() override {}
  std::string songName(const ReviewItem& item) override {
    // Without a proposed title, a url ending in "song3.mp3" gives "song3".
    return item.proposed.title.value_or(std::filesystem::path(item.url).stem().string());
  }
  ReviewMatchState reviewState(const ReviewItem&) override { return ReviewMatchState::confident; }
  bool musicShowsAfterSync(const std::string&) override { return false; }
  bool identificationRunning() override { return false; }
  bool waitingForConnection() override { return false; }
  void startProcessing() override { ++processingStarts; }
  void refresh() override {}
  void speak(const std::string& text) override { spoken.push_back(text); }
  bool progressShown() override { return false; }
  std::string statusText() override { return status; }
  void setStatusText(const std::string& text) override { status = text; }
  bool doneLineShown() override { return false; }
  bool hadDoneLine() override { return false; }
  void showDoneSummary() override {}
  void setDoneLead(std::optional<std::string>) override {}
  void setUndoState(bool can, const std::string& help) override {
    canUndo = can;
    undoHelp = help;
  }
  void journalChanged() override {}
  void rememberProblem(const std::string& line) override { problems.push_back(line); }
  bool sheetAttached() override { return false; }
  void presentError(const std::string& title, const std::string& text,
                    const std::optional<std::string>& second,
                    std::function<void()> onSecond) override {
    // The second button's action is only kept; a test presses the button by calling onSecond.
    errors.push_back({title, text, second, std::move(onSecond)});
  }
  void confirm(const std::string& message, const std::string& info, const std::string& button,
               std::function<void()> onConfirm) override {
    questions.push_back({message, info, button, std::move(onConfirm)});
  }
  void post(std::function<void()> closure) override { turns.push_back(std::move(closure)); }
};

// Only the title depends on n. readyRow proposes no new genre, so a test can check that "Jazz"
// survives an apply.
inline TagSet oldSongTags(int n) {
  TagSet tags;
  tags.title = "old title " + std::to_string(n);
  tags.artist = "old artist";
  tags.album = "Old Album";
  tags.genre = "Jazz";
  return tags;
}

// Songs made at test time, read through the stamping engine, and turned into
// confident ready rows that propose new titles, artist and album.
class ApplyCommandsTest : public ::testing::Test {
 protected:
  std::string songsFolder() const { return dir_.path() + "/songs"; }
  std::string journalFolder() const { return dir_.path() + "/journal"; }

  // Each call opens the journal in the same folder, so a second call in one test finds the steps
  // recorded through the first, which is how a restart is played.
  std::unique_ptr<ApplyCommands> makeCommands(FakeApplyHost& host) {
    ApplyCommands::Parts parts;
    parts.host = &host;
    parts.journal = JournalAccess::open(journalFolder(), [] { return std::int64_t{1} << 40; });
    parts.tagEngine = engine_;
    parts.reads = reads_;
    parts.makeBox = host.boxFactory();
    // A fixed text keeps the expected undo wording independent of clock and time zone.
    parts.formatTime = [](JournalTime) { return std::string("today at noon"); };
    return std::make_unique<ApplyCommands>(std::move(parts));
  }

  // A master song per format, copied for each row.
  std::string song(const std::string& ext, int n) {
    std::filesystem::create_directories(songsFolder());
    const std::string master = dir_.path() + "/master." + ext;
    if (!std::filesystem::exists(master) && !makeAudioFile(master)) {
      // This marks the test failed without stopping it, so the copy below is still attempted.
      ADD_FAILURE() << "ffmpeg could not make " << ext;
    }
    const std::string path = songsFolder() + "/song" + std::to_string(n) + "." + ext;
    copyFile(master, path);
    FileTagEngine().write(oldSongTags(n), path);
    return path;
  }

  // Call this once the file is as the row should know it: tags edited after this read make
  // applyRow refuse the row as changed.
  ReviewItem& readyRow(FakeApplyHost& host, const std::string& path, int n) {
    ReviewItem& item = host.add(path);
    item.current = reads_->read(path);
    // Starting from the current tags keeps genre and the other fields equal on both sides, so the
    // new values below are the only differences.
    item.proposed = item.current;
    item.proposed.title = "New Title " + std::to_string(n);
    item.proposed.artist = "New Artist";
    item.proposed.album = "New Album";
    proposeConfidently(item);
    return item;
  }

  TempDir dir_;
  // Must stay declared before reads_, whose initializer takes engine_; members are initialized in
  // declaration order.
  std::shared_ptr<FileTagEngine> engine_ = std::make_shared<FileTagEngine>();
  std::shared_ptr<StampedTagReads> reads_ = std::make_shared<StampedTagReads>(engine_);
};

}  // namespace orv::test

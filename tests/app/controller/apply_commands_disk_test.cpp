#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/controller/apply_commands_fixture.h"
#include "controller/apply_commands.h"
#include "support/text.h"
#include "testlib/private_mount.h"
#include "undo/sqlite_db.h"

// The apply and undo commands on disks that fill up or go away. Each test
// runs in a child with its own tmpfs, which it may fill or unmount freely.
namespace orv::test {
namespace {

using Status = ReviewItem::Status;
using Problem = std::function<void(const std::string&)>;

// Runs `body` in a child with a fresh tmpfs (mounted with `options`) on
// `folder`. The body notes each fault with `problem`, one line each in a
// report beside the folder, and answers 0, 1 where it cannot go on, or
// kMountUnavailable. The test fails with the report's lines; answers false,
// for the test to skip, where the system lets nothing be mounted.
bool ranOnPrivateTmpfs(const std::string& folder, const std::string& options,
                       const std::function<int(const Problem&)>& body) {
  const std::string report = folder + ".txt";
  std::filesystem::create_directories(folder);
  const int result = runWithPrivateMount(
      folder, "tmpfs",
      [&]() -> int {
        std::ofstream out(report);
        bool noted = false;
        const Problem problem = [&](const std::string& what) {
          out << what << "\n";
          noted = true;
        };
        const int status = body(problem);
        if (status != 0) return status;
        return noted ? 1 : 0;
      },
      options);
  if (result == kMountUnavailable) return false;
  std::ifstream in(report);
  const std::string problems((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(result, 0) << problems;
  return true;
}

// Writes into `path` until the disk that holds it has no room left.
void fillUp(const std::string& path) {
  std::ofstream fill(path, std::ios::binary);
  const std::string block(4096, 'x');
  while (fill.write(block.data(), block.size())) {
  }
}

// The undo history in `folder`, told that its disk has ample room: a full
// disk shows only when a write fails.
JournalAccess roomyJournal(const std::string& folder) {
  return JournalAccess::open(folder + "/journal", [] { return std::int64_t{1} << 40; });
}

class ApplyCommandsDisks : public ApplyCommandsTest {
 protected:
  // The commands over `host` and `journal`, writing through this test's
  // engine and checking against its reads.
  std::unique_ptr<ApplyCommands> commandsOver(FakeApplyHost& host, JournalAccess journal) {
    return build(host, std::move(journal), engine_, reads_);
  }
  // The commands of a later start, which has read no song yet.
  static std::unique_ptr<ApplyCommands> commandsAtNextStart(FakeApplyHost& host,
                                                            JournalAccess journal) {
    return build(host, std::move(journal), nullptr, nullptr);
  }

 private:
  static std::unique_ptr<ApplyCommands> build(FakeApplyHost& host, JournalAccess journal,
                                              std::shared_ptr<const TagEngine> engine,
                                              std::shared_ptr<StampedTagReads> reads) {
    ApplyCommands::Parts parts;
    parts.host = &host;
    parts.journal = std::move(journal);
    parts.tagEngine = std::move(engine);
    parts.reads = std::move(reads);
    parts.makeBox = host.boxFactory();
    return std::make_unique<ApplyCommands>(std::move(parts));
  }
};

// A full volume: every row fails with its message and no file loses a byte.
TEST_F(ApplyCommandsDisks, AFullVolumeFailsEveryRowAndLosesNothing) {
  std::vector<std::string> masters;
  for (int n = 1; n <= 3; ++n) masters.push_back(song(n == 2 ? "flac" : "mp3", n));
  const std::string volume = dir_.file("volume");
  const bool mounted = ranOnPrivateTmpfs(volume, "size=4m", [&](const Problem& problem) -> int {
    std::vector<std::string> paths;
    std::vector<std::vector<std::uint8_t>> originals;
    for (const std::string& master : masters) {
      paths.push_back(volume + "/" + std::filesystem::path(master).filename().string());
      copyFile(master, paths.back());
      originals.push_back(readFile(paths.back()));
    }
    // The volume's own free space: far below the room kept for backups.
    FakeApplyHost host;
    JournalAccess journal = JournalAccess::open(volume + "/journal");
    if (!journal.isOpen()) {
      problem("the journal did not open: " + journal.refusal());
      return 1;
    }
    const auto commands = commandsOver(host, std::move(journal));
    int n = 0;
    for (const std::string& path : paths) readyRow(host, path, ++n);
    commands->applyAll();
    host.runTurns();
    for (std::size_t i = 0; i < paths.size(); ++i) {
      ReviewItem& item = *host.list[i];
      if (item.status != Status::ready) problem(paths[i] + ": not ready");
      // The row names the disk that is short of room: the undo history's.
      if (!item.writeError ||
          item.writeError->find("the disk that holds the undo history (" + volume +
                                "/journal) is too full") == std::string::npos) {
        problem(paths[i] + ": message " + item.writeError.value_or("(none)"));
      }
      if (readFile(paths[i]) != originals[i]) problem(paths[i] + ": changed");
    }
    if (host.status !=
        "Applied 0 of 3 high-confidence matches.  3 songs were not changed: "
        "each row says why.") {
      problem("status: " + host.status);
    }
    if (!commands->steps().empty()) problem("an undo step was added");
    for (const auto& entry : std::filesystem::directory_iterator(volume)) {
      const std::string name = entry.path().filename();
      if (name.starts_with(".")) problem("left " + name);
    }
    return 0;
  });
  if (!mounted) GTEST_SKIP() << "no private tmpfs here";
}

// The disk of the undo history fills between the swap and the commit: the
// song is changed but its undo is not recorded. An alert says so, one for
// a bulk run, and the next start (with room again) offers the undo, which
// puts every song back byte for byte.
TEST_F(ApplyCommandsDisks, AnUndoNotRecordedAfterTheSwapIsToldAndOfferedAtTheNextStart) {
  struct Case {
    const char* name;
    int rows;
    bool bulk;
    std::string alert;
  };
  const Case cases[] = {
      {"one row", 1, false, ApplyCommands::kRestartLine},
      {"apply all, the second row", 2, true,
       "Applied - restart Orvellion to enable undo for 1 of these files."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> paths;
    for (int n = 1; n <= c.rows; ++n) paths.push_back(song("mp3", n));
    const std::string history = dir_.file(std::string("history-") + (c.bulk ? "bulk" : "one"));
    const bool mounted = ranOnPrivateTmpfs(history, "size=8m", [&](const Problem& problem) -> int {
      std::vector<std::vector<std::uint8_t>> originals;
      for (const std::string& path : paths) originals.push_back(readFile(path));
      const std::string filler = history + "/filler";
      {
        FakeApplyHost host;
        JournalAccess journal = roomyJournal(history);
        int swaps = 0;
        journal.journal()->setWriteStepObserver([&](UndoJournal::WriteStep step) {
          if (step != UndoJournal::WriteStep::swapped || ++swaps < c.rows) return;
          fillUp(filler);
        });
        const auto commands = commandsOver(host, std::move(journal));
        for (int n = 1; n <= c.rows; ++n) readyRow(host, paths[n - 1], n);
        if (c.bulk) {
          commands->applyAll();
        } else {
          commands->applyRow(host.list[0]->id);
        }
        const ReviewItem& last = *host.list.back();
        if (last.status != Status::applied || last.appliedOpID) problem("not uncommitted");
        if (last.detail != std::string(ApplyCommands::kRestartLine)) problem("row's line");
        if (readFile(paths.back()) == originals.back()) problem("the song is unchanged");
        if (host.errors.size() != 1 || host.errors[0].text != c.alert) {
          problem("alerts: " + std::to_string(host.errors.size()) + " " +
                  (host.errors.empty() ? "" : host.errors[0].text));
        }
        if (commands->steps().count() != (c.bulk ? 1 : 0)) problem("steps before the restart");
      }
      std::filesystem::remove(filler);
      FakeApplyHost host;
      const auto commands = commandsAtNextStart(host, roomyJournal(history));
      if (commands->steps().all() !=
          std::vector<std::vector<std::int64_t>>{c.bulk ? std::vector<std::int64_t>{1, 2}
                                                        : std::vector<std::int64_t>{1}}) {
        problem("steps after the restart");
      }
      commands->undoLast();
      if (host.questions.size() != 1) {
        problem("no question before the undo");
        return 1;
      }
      host.questions[0].onConfirm();
      host.runTurns();
      for (std::size_t i = 0; i < paths.size(); ++i) {
        if (readFile(paths[i]) != originals[i]) problem(paths[i] + " not put back");
      }
      return 0;
    });
    if (!mounted) GTEST_SKIP() << "no private tmpfs here";
  }
}

// A song applied on a stick that is pulled out before its undo: the alert
// says that its disk is not connected, offers no Leave As Is for it, and the
// step keeps it, so that the undo puts it back once the stick is in again.
// Beside a song changed since its apply, Leave As Is keeps only that one.
// The stick is a folder of a private tmpfs bound to its mount point.
TEST_F(ApplyCommandsDisks, AnUndoOfASongWhoseDiskIsAwayWaitsForTheDisk) {
  struct Case {
    const char* name;
    bool withChanged;  // a second row, on a folder that is reached, changed since
    std::string title;
    std::string text;
  };
  const std::string away =
      "The disk or folder that holds \u201CNew Title 1\u201D is not connected.  Connect it, then "
      "undo again.";
  const Case cases[] = {
      {"the stick's song alone", false, "Couldn\u2019t undo \u201CNew Title 1\u201D", away},
      {"beside a song changed since", true, "Couldn\u2019t undo 2 songs",
       "This file changed since Orvellion edited it; undo was skipped to avoid losing that "
       "change.\n\n" +
           away +
           "\n\nUndo keeps offering this change until the song whose disk or folder is not "
           "connected can go back.  Choose Leave As Is to keep the other song as it is now."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string master = song("flac", 1);
    const std::string changed = song("mp3", 2);
    const std::string store = dir_.file(std::string("store-") + (c.withChanged ? "2" : "1"));
    const std::string stick = dir_.file(std::string("stick-") + (c.withChanged ? "2" : "1"));
    std::filesystem::create_directories(stick);
    const bool mounted = ranOnPrivateTmpfs(store, "", [&](const Problem& problem) -> int {
      auto plugIn = [&] {
        return ::mount(store.c_str(), stick.c_str(), nullptr, MS_BIND, nullptr) == 0;
      };
      if (!plugIn()) return kMountUnavailable;
      const std::string onStick = stick + "/Album/Song.flac";
      std::filesystem::create_directories(stick + "/Album");
      copyFile(master, onStick);
      const std::vector<std::uint8_t> original = readFile(onStick);
      FakeApplyHost host;
      auto commands = makeCommands(host);
      ReviewItem& row = readyRow(host, onStick, 1);
      if (c.withChanged) {
        readyRow(host, changed, 2);
        commands->applyAll();
      } else {
        commands->applyRow(row.id);
      }
      host.runTurns();
      if (row.status != Status::applied || !row.appliedOpID) problem("not applied");
      const UndoSteps::Step applied = commands->steps().all().back();
      if (c.withChanged && !setID3Frames(changed, {{"TIT2", "Changed Later"}})) problem("retag");
      if (::umount2(stick.c_str(), 0) != 0) return kMountUnavailable;

      commands->undoLast();
      host.runTurns();
      if (host.errors.size() != 1) {
        problem("alerts: " + std::to_string(host.errors.size()));
        return 1;
      }
      const FakeApplyHost::Error& alert = host.errors[0];
      if (alert.title != c.title) problem("title: " + alert.title);
      if (alert.text != c.text) problem("text: " + alert.text);
      if (alert.second !=
          (c.withChanged ? std::optional<std::string>("Leave As Is") : std::nullopt)) {
        problem("second button: " + alert.second.value_or("(none)"));
      }
      if (commands->steps().all().back() != applied) problem("the step changed");
      if (c.withChanged) {
        alert.onSecond();
        if (commands->steps().all() != std::vector<UndoSteps::Step>{{*row.appliedOpID}}) {
          problem("Leave As Is took the stick's song");
        }
        if (host.list[1]->appliedOpID) problem("the changed song is still offered");
      }
      if (row.status != Status::applied || !row.appliedOpID) problem("the row changed");

      if (!plugIn()) return kMountUnavailable;
      host.errors.clear();
      commands->undoLast();
      host.runTurns();
      if (!host.errors.empty()) problem("after plugging in: " + host.errors[0].text);
      if (readFile(onStick) != original) problem("not put back");
      if (row.status != Status::ready || row.appliedOpID) problem("row not ready");
      if (!commands->steps().empty()) problem("steps left");
      return 0;
    });
    if (!mounted) GTEST_SKIP() << "no private mounts here";
  }
}

// The disk of the undo history fills between an undo's swap and its record:
// the song is back, so the undo is told as done with one alert that says
// the history catches up at the next start, no Leave As Is; the row is
// ready and the step is gone. The next start (with room again) records the
// undo and offers nothing.
TEST_F(ApplyCommandsDisks, AnUndoNotRecordedAfterTheSwapIsToldAsDone) {
  struct Case {
    const char* name;
    int rows;
    std::string alert;
    std::string status;
  };
  const Case cases[] = {
      {"one row", 1, "Put back - restart Orvellion to update the undo history for this file.",
       "Undid the last applied change."},
      {"apply all, the last song put back", 2,
       "Put back - restart Orvellion to update the undo history for 1 of these files.",
       "Undid the last applied change (2 songs)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> paths;
    for (int n = 1; n <= c.rows; ++n) paths.push_back(song("mp3", 10 * c.rows + n));
    const std::string history = dir_.file("history-" + std::to_string(c.rows));
    const bool mounted = ranOnPrivateTmpfs(history, "size=8m", [&](const Problem& problem) -> int {
      std::vector<std::vector<std::uint8_t>> originals;
      for (const std::string& path : paths) originals.push_back(readFile(path));
      const std::string filler = history + "/filler";
      {
        FakeApplyHost host;
        const auto commands = commandsOver(host, roomyJournal(history));
        for (int n = 1; n <= c.rows; ++n) readyRow(host, paths[n - 1], n);
        if (c.rows > 1) {
          commands->applyAll();
        } else {
          commands->applyRow(host.list[0]->id);
        }
        int swaps = 0;
        commands->journal().journal()->setWriteStepObserver([&](UndoJournal::WriteStep step) {
          if (step != UndoJournal::WriteStep::swapped || ++swaps < c.rows) return;
          fillUp(filler);
        });
        commands->undoLast();
        host.runTurns();
        for (std::size_t i = 0; i < paths.size(); ++i) {
          if (readFile(paths[i]) != originals[i]) problem(paths[i] + " not put back");
          const ReviewItem& row = *host.list[i];
          if (row.status != Status::ready || row.appliedOpID || row.detail) {
            problem(paths[i] + ": the row is not ready");
          }
        }
        if (!commands->steps().empty()) problem("the step is left");
        if (host.status != c.status) problem("status: " + host.status);
        if (host.errors.size() != 1) {
          problem("alerts: " + std::to_string(host.errors.size()));
        } else {
          if (host.errors[0].text != c.alert) problem("alert: " + host.errors[0].text);
          if (host.errors[0].second) problem("second button: " + *host.errors[0].second);
        }
        if (!commands->journalOpen()) problem("the journal was closed");
      }
      std::filesystem::remove(filler);
      {
        FakeApplyHost host;
        const auto commands = commandsAtNextStart(host, roomyJournal(history));
        if (!commands->steps().empty() || host.canUndo) problem("undo offered after the start");
      }
      SQLiteDB db(history + "/journal/undo.sqlite3");
      Statement select = db.prepare("SELECT status FROM operations;");
      std::vector<std::string> statuses;
      while (select.step()) statuses.push_back(select.optionalText(0).value_or(""));
      if (statuses != std::vector<std::string>(paths.size(), "undone")) {
        problem("statuses: " + text::join(statuses, ", "));
      }
      return 0;
    });
    if (!mounted) GTEST_SKIP() << "no private tmpfs here";
  }
}

}  // namespace
}  // namespace orv::test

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
#include "testlib/song_disk.h"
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

// Two songs applied one after the other, the later on a stick, and before the
// next start the later one is no longer at its path. Undo names where it
// went, word for word, and offers Leave As Is, also for a stick that is
// away (it may be lost), and for one whose place another stick took that
// holds another song at its path: that song is neither named nor changed.
// OK keeps the step, and the song goes back byte for byte once it is back
// where it was; after Leave As Is, Undo moves on to the older song, which
// goes back byte for byte. The stick is a folder of a private tmpfs bound
// to its mount point; the other stick, a tmpfs of its own.
TEST_F(ApplyCommandsDisks, AnUndoOfAMissingSongSaysWhereItWent) {
  using Change = std::function<bool(SongDisk&)>;
  const auto rename = [](std::string from, std::string to) -> std::pair<Change, Change> {
    const auto move = [](std::string a, std::string b) -> Change {
      return [=](SongDisk& disk) {
        std::filesystem::rename(disk.mountPoint() + "/" + a, disk.mountPoint() + "/" + b);
        return true;
      };
    };
    return {move(from, to), move(to, from)};
  };
  const Change pullOut = [](SongDisk& disk) { return disk.pullOut(); };
  const Change plugIn = [](SongDisk& disk) { return disk.plugIn(); };
  TagSet kystlinjeTags = oldSongTags(100);
  kystlinjeTags.title = "Kystlinje";
  const std::string kystlinje = song("mp3", 100);
  FileTagEngine().write(kystlinjeTags, kystlinje);
  std::vector<std::uint8_t> onOtherStick;
  const std::pair<Change, Change> anotherStick = {
      [&](SongDisk& disk) {
        const std::string there = disk.mountPoint() + "/Album/Nordlys.mp3";
        if (!disk.pullOut() ||
            ::mount("tmpfs", disk.mountPoint().c_str(), "tmpfs", 0, nullptr) != 0) {
          return false;
        }
        std::filesystem::create_directories(disk.mountPoint() + "/Album");
        copyFile(kystlinje, there);
        onOtherStick = readFile(there);
        return true;
      },
      [&](SongDisk& disk) {
        const std::string album = disk.mountPoint() + "/Album";
        std::size_t names = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(album)) {
          ++names;
        }
        const bool unchanged = readFile(album + "/Nordlys.mp3") == onOtherStick && names == 1;
        return unchanged && disk.pullOut() && disk.plugIn();
      }};
  struct Case {
    const char* name;
    std::pair<Change, Change> goneAndBack;
    bool forgetDisk;  // written before the disks were recorded
    bool leave;       // answered Leave As Is, else OK
    std::string message;
  };
  const std::string stickAway =
      "The disk or folder that holds \u201CNordlys\u201D is not connected.  Connect it, then undo "
      "again.";
  const Case cases[] = {
      {"renamed in place", rename("Album/Nordlys.mp3", "Album/02 Nordlys.mp3"), false, false,
       "\u201CNordlys\u201D was moved, renamed or deleted.  Put it back where it was, then undo "
       "again."},
      {"its folder renamed", rename("Album", "Album (2019)"), false, true,
       "The folder that held \u201CNordlys\u201D was moved, renamed or deleted.  Put it back "
       "where it was, then undo again."},
      {"the stick away, then back", {pullOut, plugIn}, false, false, stickAway},
      {"the stick away for good", {pullOut, plugIn}, false, true, stickAway},
      {"another stick there, another song at its path", anotherStick, false, false, stickAway},
      {"renamed, written before its disk was recorded",
       rename("Album/Nordlys.mp3", "Album/02 Nordlys.mp3"), true, true,
       "\u201CNordlys\u201D was moved, renamed or deleted, or the disk that holds it is not "
       "connected.  Put it back where it was or connect its disk, then undo again."},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string older = song("flac", ++n);
    const std::string master = song("mp3", ++n);
    const std::string store = dir_.file("store-" + std::to_string(n));
    const std::string stick = dir_.file("stick-" + std::to_string(n));
    const bool mounted = ranOnPrivateTmpfs(store, "", [&](const Problem& problem) -> int {
      SongDisk disk(SongDisk::Kind::bound, store + "/disk", stick);
      if (!disk.plugIn()) return kMountUnavailable;
      const std::string nordlys = stick + "/Album/Nordlys.mp3";
      std::filesystem::create_directories(stick + "/Album");
      copyFile(master, nordlys);
      const std::vector<std::uint8_t> olderBefore = readFile(older);
      const std::vector<std::uint8_t> nordlysBefore = readFile(nordlys);
      {
        FakeApplyHost host;
        auto commands = makeCommands(host);
        commands->applyRow(readyRow(host, older, 1).id);
        commands->applyRow(readyRow(host, nordlys, 2).id);
        if (commands->steps().count() != 2) problem("not applied");
      }
      if (c.forgetDisk) {
        SQLiteDB db(journalFolder() + "/undo.sqlite3");
        db.exec("DELETE FROM operation_mounts;");
      }
      if (!c.goneAndBack.first(disk)) return 1;

      FakeApplyHost host;
      auto commands = makeCommands(host);
      const auto undo = [&] {
        host.errors.clear();
        host.questions.clear();
        commands->undoLast();
        if (host.questions.size() != 1) return false;
        host.questions[0].onConfirm();
        host.runTurns();
        return true;
      };
      if (!undo() || host.errors.size() != 1) {
        problem("alerts: " + std::to_string(host.errors.size()));
        return 1;
      }
      const FakeApplyHost::Error alert = host.errors[0];
      if (alert.title != "Couldn\u2019t undo \u201CNordlys\u201D") problem("title: " + alert.title);
      const std::string text =
          c.message +
          "\n\nUndo keeps offering this change until the song can go back.  Choose Leave As Is "
          "to keep the song as it is now; Undo then moves on to the earlier change.";
      if (alert.text != text) problem("text: " + alert.text);
      if (alert.second != std::optional<std::string>("Leave As Is")) problem("no Leave As Is");
      if (commands->steps().count() != 2) problem("the step changed");
      if (c.leave) {
        alert.onSecond();
        if (host.status != "Left 1 song as it is now; Undo no longer offers it.") {
          problem("status: " + host.status);
        }
        if (commands->steps().count() != 1) problem("the step is offered");
      } else {
        if (!c.goneAndBack.second(disk)) return 1;
        if (!undo() || !host.errors.empty()) problem("the song did not go back");
        if (readFile(nordlys) != nordlysBefore) problem("the song is not as it was");
      }
      if (!undo() || !host.errors.empty()) problem("the older song did not go back");
      if (readFile(older) != olderBefore) problem("the older song is not as it was");
      if (!commands->steps().empty()) problem("steps left");
      return 0;
    });
    if (!mounted) GTEST_SKIP() << "no private mounts here";
  }
}

// A bulk apply of three songs, then one renamed in place, one retagged and
// one moved into another folder: the alert names each song in its message.
// Once the first is renamed back, Undo puts it back and names the two left;
// Leave As Is keeps them. The songs lie on a private tmpfs.
TEST_F(ApplyCommandsDisks, AnAlertForSeveralSongsNamesEach) {
  std::vector<std::string> masters;
  for (int n = 1; n <= 3; ++n) masters.push_back(song("mp3", n));
  const std::string music = dir_.file("music");
  const bool mounted = ranOnPrivateTmpfs(music, "", [&](const Problem& problem) -> int {
    std::vector<std::string> paths;
    for (int n = 1; n <= 3; ++n) {
      paths.push_back(music + "/Album/" + std::to_string(n) + ".mp3");
      std::filesystem::create_directories(music + "/Album");
      copyFile(masters[n - 1], paths.back());
    }
    const std::vector<std::uint8_t> firstBefore = readFile(paths[0]);
    FakeApplyHost host;
    auto commands = makeCommands(host);
    for (int n = 1; n <= 3; ++n) readyRow(host, paths[n - 1], n);
    commands->applyAll();
    host.runTurns();
    if (commands->steps().all().size() != 1 || commands->steps().all()[0].size() != 3) {
      problem("not applied as one step");
      return 1;
    }
    std::filesystem::rename(paths[0], music + "/Album/01 One.mp3");
    if (!setID3Frames(paths[1], {{"TIT2", "Changed Later"}})) problem("retag");
    std::filesystem::create_directories(music + "/Sorted");
    std::filesystem::rename(paths[2], music + "/Sorted/3.mp3");

    const std::string moved =
        " was moved, renamed or deleted.  Put it back where it was, then "
        "undo again.";
    const std::string changed =
        ": This file changed since Orvellion edited it; undo was skipped to avoid losing that "
        "change.";
    commands->undoLast();
    host.runTurns();
    if (host.errors.size() != 1) {
      problem("alerts: " + std::to_string(host.errors.size()));
      return 1;
    }
    if (host.errors[0].title != "Couldn\u2019t undo 3 songs") problem(host.errors[0].title);
    if (host.errors[0].text !=
        "\u201CNew Title 3\u201D" + moved + "\n\n\u201CNew Title 2\u201D" + changed +
            "\n\n\u201CNew Title 1\u201D" + moved +
            "\n\nUndo keeps offering this change until these 3 songs can go back.  Choose "
            "Leave As Is to keep them as they are now and stop offering this change.") {
      problem("text: " + host.errors[0].text);
    }

    std::filesystem::rename(music + "/Album/01 One.mp3", paths[0]);
    host.errors.clear();
    commands->undoLast();
    host.runTurns();
    if (readFile(paths[0]) != firstBefore) problem("the first song did not go back");
    if (host.status != "Undid 1 of 3 songs in the last applied change.") {
      problem("status: " + host.status);
    }
    if (host.errors.size() != 1 || host.errors[0].title != "Couldn\u2019t undo 2 songs" ||
        host.errors[0].text !=
            "\u201CNew Title 3\u201D" + moved + "\n\n\u201CNew Title 2\u201D" + changed +
                "\n\nUndo keeps offering this change until these 2 songs can go back.  Choose "
                "Leave As Is to keep them as they are now and stop offering this change.") {
      problem("second alert: " + (host.errors.empty() ? "" : host.errors[0].text));
      return 1;
    }
    host.errors[0].onSecond();
    if (host.status != "Left 2 songs as they are now; Undo no longer offers them.") {
      problem("status: " + host.status);
    }
    if (!commands->steps().empty()) problem("steps left");
    return 0;
  });
  if (!mounted) GTEST_SKIP() << "no private tmpfs here";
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

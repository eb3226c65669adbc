#include "controller/apply_commands.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <fstream>
#include <set>

#include "app/controller/apply_commands_fixture.h"
#include "support/text.h"
#include "testlib/private_mount.h"
#include "undo/sqlite_db.h"

namespace orv::test {
namespace {

using Status = ReviewItem::Status;

class ApplyCommandsFiles : public ApplyCommandsTest {};

// One row of each format: exactly the promised fields change (read back by
// mutagen), the row is applied with one undo step, and undo gives back the
// file's very bytes and the row to review.
TEST_F(ApplyCommandsFiles, ApplyingOneRowAndUndoingIt) {
  int n = 0;
  for (const std::string ext : {"mp3", "m4a", "flac", "wav", "aiff"}) {
    SCOPED_TRACE(ext);
    FakeApplyHost host;
    auto commands = makeCommands(host);
    const std::string path = song(ext, ++n);
    ReviewItem& item = readyRow(host, path, n);
    const std::vector<std::uint8_t> before = readFile(path);
    const auto tagsBefore = mutagenTags(path);

    commands->applyRow(item.id);
    ASSERT_EQ(item.status, Status::applied) << item.writeError.value_or("");
    ASSERT_TRUE(item.appliedOpID);
    EXPECT_EQ(host.spoken.back(), "Applied New Title " + std::to_string(n));
    EXPECT_EQ(commands->steps().all(),
              (std::vector<std::vector<std::int64_t>>{{*item.appliedOpID}}));
    EXPECT_TRUE(host.canUndo);
    EXPECT_EQ(host.undoHelp, "Undo the last applied change (1 song, applied today at noon)");
    auto tagsAfter = mutagenTags(path);
    EXPECT_EQ(tagsAfter["title"], std::vector<std::string>{"New Title " + std::to_string(n)});
    EXPECT_EQ(tagsAfter["artist"], std::vector<std::string>{"New Artist"});
    EXPECT_EQ(tagsAfter["album"], std::vector<std::string>{"New Album"});
    EXPECT_EQ(tagsAfter["genre"], tagsBefore.at("genre"));
    EXPECT_EQ(TagDiff::between(TagNormalization::normalized(item.current),
                               TagNormalization::normalized(engine_->read(path)))
                  .changedFields,
              item.diff.changedFields);

    commands->undoLast();
    EXPECT_TRUE(host.questions.empty()) << "a step of this launch is undone at once";
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(item.status, Status::ready);
    EXPECT_FALSE(item.appliedOpID);
    EXPECT_TRUE(commands->steps().empty());
    EXPECT_FALSE(host.canUndo);
    EXPECT_EQ(host.status, "Undid the last applied change.");
  }
}

// Another program rewrote the tags after the row was read: the row is
// refused with its message, the file keeps that program's tags, and the
// alert offers to read the file again.
TEST_F(ApplyCommandsFiles, AFileChangedSinceItWasReadIsRefusedAndCanBeReadAgain) {
  FakeApplyHost host;
  auto commands = makeCommands(host);
  const std::string path = song("mp3", 1);
  ReviewItem& item = readyRow(host, path, 1);
  ASSERT_TRUE(setID3Frames(path, {{"TIT2", "Edited Elsewhere"}}));
  const std::vector<std::uint8_t> theirs = readFile(path);
  const int id = item.id;

  commands->applyRow(id);
  EXPECT_EQ(item.status, Status::ready);
  EXPECT_EQ(item.writeError,
            "\u201CNew Title 1\u201D changed since Orvellion read it.  Nothing was changed.");
  EXPECT_EQ(commands->writeFailures(), 1);
  EXPECT_EQ(readFile(path), theirs);
  EXPECT_TRUE(commands->steps().empty());
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].second, "Read Again");
  host.errors[0].onSecond();
  EXPECT_EQ(host.renewed, std::vector<int>{id});
  EXPECT_EQ(host.processingStarts, 1);
}

// Twelve confident rows: the command asks first, runs one song per turn
// under the box, and Stop during song 4 leaves 4 written, 8 untouched and
// one undo step that puts exactly those 4 back.
TEST_F(ApplyCommandsFiles, BulkApplyOfTwelveStoppedAfterFour) {
  FakeApplyHost host;
  auto commands = makeCommands(host);
  std::vector<std::string> paths;
  std::vector<std::vector<std::uint8_t>> originals;
  for (int n = 1; n <= 12; ++n) {
    paths.push_back(song(n % 2 ? "mp3" : "flac", n));
    originals.push_back(readFile(paths.back()));
    readyRow(host, paths.back(), n);
  }

  commands->applyAll();
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(host.questions[0].message, "Apply 12 high-confidence matches?");
  EXPECT_EQ(host.questions[0].button, "Apply 12");
  for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(readFile(paths[i]), originals[i]);

  host.questions[0].onConfirm();
  EXPECT_TRUE(host.boxOpen);
  EXPECT_TRUE(commands->runningSongs());
  int turns = 0;
  host.runTurns([&] {
    if (++turns == 4) {
      // Song 4 is the next turn; the user presses Stop while it is written.
      auto song4 = std::move(host.turns.front());
      host.turns.front() = [&host, song4] {
        song4();
        host.pressStop();
      };
    }
  });
  EXPECT_FALSE(commands->runningSongs());
  EXPECT_EQ(host.boxShown.back(), 4);
  EXPECT_EQ(host.status, "Stopped: applied 4 of 12 high-confidence matches.");

  std::vector<std::int64_t> written;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    ReviewItem& item = *host.list[i];
    if (i < 4) {
      EXPECT_EQ(item.status, Status::applied) << i;
      EXPECT_NE(readFile(paths[i]), originals[i]) << i;
      written.push_back(item.appliedOpID.value_or(-1));
    } else {
      EXPECT_EQ(item.status, Status::ready) << i;
      EXPECT_EQ(readFile(paths[i]), originals[i]) << i;
    }
  }
  ASSERT_EQ(commands->steps().count(), 1);
  EXPECT_EQ(commands->steps().all()[0], written);

  // One batch in the journal.
  std::set<std::string> batches;
  for (std::int64_t id : written) {
    batches.insert(commands->journal().journal()->operation(id)->batchId);
  }
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_TRUE(batches.begin()->starts_with("batch-"));
  EXPECT_EQ(*batches.begin(), "batch-" + text::uppercased(batches.begin()->substr(6)));

  commands->undoLast();
  host.runTurns();
  for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(readFile(paths[i]), originals[i]) << i;
  EXPECT_TRUE(commands->steps().empty());
  EXPECT_EQ(host.status, "Undid the last applied change (4 songs).");
}

// Five rows are written at once: no question, no box, one step.
TEST_F(ApplyCommandsFiles, BulkApplyOfFiveNeitherAsksNorShowsTheBox) {
  FakeApplyHost host;
  auto commands = makeCommands(host);
  for (int n = 1; n <= 5; ++n) readyRow(host, song("mp3", n), n);
  commands->applyAll();
  EXPECT_TRUE(host.questions.empty());
  EXPECT_TRUE(host.boxShown.empty());
  EXPECT_TRUE(host.turns.empty());
  EXPECT_EQ(host.status, "Applied 5 of 5 high-confidence matches.");
  ASSERT_EQ(commands->steps().count(), 1);
  EXPECT_EQ(commands->steps().all()[0].size(), 5u);
}

// The application is started again between the apply and the undo: the
// step comes back from the journal, and undoing it asks first.
TEST_F(ApplyCommandsFiles, UndoOfAStepFromAnEarlierLaunch) {
  const std::string path = song("flac", 1);
  const std::vector<std::uint8_t> before = readFile(path);
  {
    FakeApplyHost host;
    auto commands = makeCommands(host);
    commands->applyRow(readyRow(host, path, 1).id);
    ASSERT_EQ(commands->steps().count(), 1);
  }
  ASSERT_NE(readFile(path), before);

  FakeApplyHost host;
  auto commands = makeCommands(host);
  EXPECT_TRUE(host.canUndo);
  EXPECT_EQ(host.undoHelp, "Undo the last applied change (1 song, applied today at noon)");
  EXPECT_TRUE(commands->steps().newestIsEarlier());

  commands->undoLast();
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(host.questions[0].message, "Undo the change applied today at noon?");
  EXPECT_EQ(host.questions[0].button, "Undo");
  EXPECT_NE(readFile(path), before) << "nothing is put back before the answer";
  host.questions[0].onConfirm();
  EXPECT_EQ(readFile(path), before);
  EXPECT_FALSE(host.canUndo);
}

// A file changed after its apply is not put back: the alert names it and
// offers Leave As Is, which keeps it and drops it from the step.
TEST_F(ApplyCommandsFiles, AnUndoThatCannotPutAFileBackOffersLeaveAsIs) {
  FakeApplyHost host;
  auto commands = makeCommands(host);
  const std::string path = song("mp3", 1);
  ReviewItem& item = readyRow(host, path, 1);
  commands->applyRow(item.id);
  ASSERT_EQ(item.status, Status::applied);
  ASSERT_TRUE(setID3Frames(path, {{"TIT2", "Changed Later"}}));
  const std::vector<std::uint8_t> later = readFile(path);

  commands->undoLast();
  EXPECT_EQ(readFile(path), later);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].title, "Couldn\u2019t undo \u201CNew Title 1\u201D");
  EXPECT_EQ(host.errors[0].second, "Leave As Is");
  EXPECT_EQ(commands->steps().count(), 1) << "Undo keeps offering it";
  host.errors[0].onSecond();
  EXPECT_TRUE(commands->steps().empty());
  EXPECT_FALSE(item.appliedOpID);
  EXPECT_EQ(host.status, "Left 1 song as it is now; Undo no longer offers it.");
  EXPECT_EQ(readFile(path), later);
}

// Once the window closed the journal, no apply or undo touches a file.
TEST_F(ApplyCommandsFiles, AClosedJournalRefusesApplyAndUndo) {
  FakeApplyHost host;
  auto commands = makeCommands(host);
  const std::string first = song("mp3", 1);
  commands->applyRow(readyRow(host, first, 1).id);
  const std::vector<std::uint8_t> applied = readFile(first);
  const std::string second = song("mp3", 2);
  ReviewItem& item = readyRow(host, second, 2);
  const std::vector<std::uint8_t> before = readFile(second);

  commands->closeJournal();
  EXPECT_FALSE(host.canUndo);
  commands->applyRow(item.id);
  EXPECT_EQ(item.status, Status::ready);
  EXPECT_EQ(readFile(second), before);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].text, "The undo history was closed with the window.");
  commands->undoLast();
  EXPECT_EQ(readFile(first), applied);
}

// A full volume: every row fails with its message and no file loses a byte.
TEST_F(ApplyCommandsFiles, AFullVolumeFailsEveryRowAndLosesNothing) {
  std::vector<std::string> masters;
  for (int n = 1; n <= 3; ++n) masters.push_back(song(n == 2 ? "flac" : "mp3", n));
  const std::string volume = dir_.file("volume");
  const std::string report = dir_.file("report.txt");
  std::filesystem::create_directories(volume);
  const int result = runWithPrivateMount(
      volume, "tmpfs",
      [&]() -> int {
        std::ofstream out(report);
        int problems = 0;
        auto problem = [&](const std::string& what) {
          out << what << "\n";
          ++problems;
        };
        std::vector<std::string> paths;
        std::vector<std::vector<std::uint8_t>> originals;
        for (const std::string& master : masters) {
          paths.push_back(volume + "/" + std::filesystem::path(master).filename().string());
          copyFile(master, paths.back());
          originals.push_back(readFile(paths.back()));
        }
        // The volume's own free space: far below the room kept for backups.
        FakeApplyHost host;
        ApplyCommands::Parts parts;
        parts.host = &host;
        parts.journal = JournalAccess::open(volume + "/journal");
        if (!parts.journal.isOpen()) {
          problem("the journal did not open: " + parts.journal.refusal());
          return 1;
        }
        parts.tagEngine = engine_;
        parts.reads = reads_;
        parts.makeBox = host.boxFactory();
        ApplyCommands commands(std::move(parts));
        int n = 0;
        for (const std::string& path : paths) readyRow(host, path, ++n);
        commands.applyAll();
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
        if (!commands.steps().empty()) problem("an undo step was added");
        for (const auto& entry : std::filesystem::directory_iterator(volume)) {
          const std::string name = entry.path().filename();
          if (name.starts_with(".")) problem("left " + name);
        }
        return problems == 0 ? 0 : 1;
      },
      "size=4m");
  if (result == kMountUnavailable) GTEST_SKIP() << "no private tmpfs here";
  std::ifstream in(report);
  const std::string problems((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(result, 0) << problems;
}

// The disk of the undo history fills between the swap and the commit: the
// song is changed but its undo is not recorded. An alert says so, one for
// a bulk run, and the next start (with room again) offers the undo, which
// puts every song back byte for byte.
TEST_F(ApplyCommandsFiles, AnUndoNotRecordedAfterTheSwapIsToldAndOfferedAtTheNextStart) {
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
    const std::string report = history + ".txt";
    std::filesystem::create_directories(history);
    const int result = runWithPrivateMount(
        history, "tmpfs",
        [&]() -> int {
          std::ofstream out(report);
          auto problem = [&](const std::string& what) { out << what << "\n"; };
          std::vector<std::vector<std::uint8_t>> originals;
          for (const std::string& path : paths) originals.push_back(readFile(path));
          const std::string filler = history + "/filler";
          auto openJournal = [&] {
            return JournalAccess::open(history + "/journal", [] { return std::int64_t{1} << 40; });
          };
          {
            FakeApplyHost host;
            ApplyCommands::Parts parts;
            parts.host = &host;
            parts.journal = openJournal();
            int swaps = 0;
            parts.journal.journal()->setWriteStepObserver([&](UndoJournal::WriteStep step) {
              if (step != UndoJournal::WriteStep::swapped || ++swaps < c.rows) return;
              std::ofstream fill(filler, std::ios::binary);
              const std::string block(4096, 'x');
              while (fill.write(block.data(), block.size())) {
              }
            });
            parts.tagEngine = engine_;
            parts.reads = reads_;
            parts.makeBox = host.boxFactory();
            ApplyCommands commands(std::move(parts));
            for (int n = 1; n <= c.rows; ++n) readyRow(host, paths[n - 1], n);
            if (c.bulk) {
              commands.applyAll();
            } else {
              commands.applyRow(host.list[0]->id);
            }
            const ReviewItem& last = *host.list.back();
            if (last.status != Status::applied || last.appliedOpID) problem("not uncommitted");
            if (last.detail != std::string(ApplyCommands::kRestartLine)) problem("row's line");
            if (readFile(paths.back()) == originals.back()) problem("the song is unchanged");
            if (host.errors.size() != 1 || host.errors[0].text != c.alert) {
              problem("alerts: " + std::to_string(host.errors.size()) + " " +
                      (host.errors.empty() ? "" : host.errors[0].text));
            }
            if (commands.steps().count() != (c.bulk ? 1 : 0)) problem("steps before the restart");
          }
          std::filesystem::remove(filler);
          FakeApplyHost host;
          ApplyCommands::Parts parts;
          parts.host = &host;
          parts.journal = openJournal();
          parts.makeBox = host.boxFactory();
          ApplyCommands commands(std::move(parts));
          if (commands.steps().all() !=
              std::vector<std::vector<std::int64_t>>{c.bulk ? std::vector<std::int64_t>{1, 2}
                                                            : std::vector<std::int64_t>{1}}) {
            problem("steps after the restart");
          }
          commands.undoLast();
          if (host.questions.size() != 1) {
            problem("no question before the undo");
            return 1;
          }
          host.questions[0].onConfirm();
          host.runTurns();
          for (std::size_t i = 0; i < paths.size(); ++i) {
            if (readFile(paths[i]) != originals[i]) problem(paths[i] + " not put back");
          }
          out.close();
          return std::filesystem::file_size(report) == 0 ? 0 : 1;
        },
        "size=8m");
    if (result == kMountUnavailable) GTEST_SKIP() << "no private tmpfs here";
    std::ifstream in(report);
    const std::string problems((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(result, 0) << problems;
  }
}

// A song applied on a stick that is pulled out before its undo: the alert
// says that its disk is not connected, offers no Leave As Is for it, and the
// step keeps it, so that the undo puts it back once the stick is in again.
// Beside a song changed since its apply, Leave As Is keeps only that one.
// The stick is a folder of a private tmpfs bound to its mount point.
TEST_F(ApplyCommandsFiles, AnUndoOfASongWhoseDiskIsAwayWaitsForTheDisk) {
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
    const std::string report = store + ".txt";
    std::filesystem::create_directories(store);
    std::filesystem::create_directories(stick);
    const int result = runWithPrivateMount(store, "tmpfs", [&]() -> int {
      std::ofstream out(report);
      auto problem = [&](const std::string& what) { out << what << "\n"; };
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
      out.close();
      return std::filesystem::file_size(report) == 0 ? 0 : 1;
    });
    if (result == kMountUnavailable) GTEST_SKIP() << "no private mounts here";
    std::ifstream in(report);
    const std::string problems((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(result, 0) << problems;
  }
}

// The disk of the undo history fills between an undo's swap and its record:
// the song is back, so the undo is told as done with one alert that says
// the history catches up at the next start, no Leave As Is; the row is
// ready and the step is gone. The next start (with room again) records the
// undo and offers nothing.
TEST_F(ApplyCommandsFiles, AnUndoNotRecordedAfterTheSwapIsToldAsDone) {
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
    const std::string report = history + ".txt";
    std::filesystem::create_directories(history);
    const int result = runWithPrivateMount(
        history, "tmpfs",
        [&]() -> int {
          std::ofstream out(report);
          auto problem = [&](const std::string& what) { out << what << "\n"; };
          std::vector<std::vector<std::uint8_t>> originals;
          for (const std::string& path : paths) originals.push_back(readFile(path));
          const std::string filler = history + "/filler";
          auto openJournal = [&] {
            return JournalAccess::open(history + "/journal", [] { return std::int64_t{1} << 40; });
          };
          {
            FakeApplyHost host;
            ApplyCommands::Parts parts;
            parts.host = &host;
            parts.journal = openJournal();
            parts.tagEngine = engine_;
            parts.reads = reads_;
            parts.makeBox = host.boxFactory();
            ApplyCommands commands(std::move(parts));
            for (int n = 1; n <= c.rows; ++n) readyRow(host, paths[n - 1], n);
            if (c.rows > 1) {
              commands.applyAll();
            } else {
              commands.applyRow(host.list[0]->id);
            }
            int swaps = 0;
            commands.journal().journal()->setWriteStepObserver([&](UndoJournal::WriteStep step) {
              if (step != UndoJournal::WriteStep::swapped || ++swaps < c.rows) return;
              std::ofstream fill(filler, std::ios::binary);
              const std::string block(4096, 'x');
              while (fill.write(block.data(), block.size())) {
              }
            });
            commands.undoLast();
            host.runTurns();
            for (std::size_t i = 0; i < paths.size(); ++i) {
              if (readFile(paths[i]) != originals[i]) problem(paths[i] + " not put back");
              const ReviewItem& row = *host.list[i];
              if (row.status != Status::ready || row.appliedOpID || row.detail) {
                problem(paths[i] + ": the row is not ready");
              }
            }
            if (!commands.steps().empty()) problem("the step is left");
            if (host.status != c.status) problem("status: " + host.status);
            if (host.errors.size() != 1) {
              problem("alerts: " + std::to_string(host.errors.size()));
            } else {
              if (host.errors[0].text != c.alert) problem("alert: " + host.errors[0].text);
              if (host.errors[0].second) problem("second button: " + *host.errors[0].second);
            }
            if (!commands.journalOpen()) problem("the journal was closed");
          }
          std::filesystem::remove(filler);
          {
            FakeApplyHost host;
            ApplyCommands::Parts parts;
            parts.host = &host;
            parts.journal = openJournal();
            parts.makeBox = host.boxFactory();
            ApplyCommands commands(std::move(parts));
            if (!commands.steps().empty() || host.canUndo) problem("undo offered after the start");
          }
          SQLiteDB db(history + "/journal/undo.sqlite3");
          Statement select = db.prepare("SELECT status FROM operations;");
          std::vector<std::string> statuses;
          while (select.step()) statuses.push_back(select.optionalText(0).value_or(""));
          if (statuses != std::vector<std::string>(paths.size(), "undone")) {
            problem("statuses: " + text::join(statuses, ", "));
          }
          out.close();
          return std::filesystem::file_size(report) == 0 ? 0 : 1;
        },
        "size=8m");
    if (result == kMountUnavailable) GTEST_SKIP() << "no private tmpfs here";
    std::ifstream in(report);
    const std::string problems((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(result, 0) << problems;
  }
}

}  // namespace
}  // namespace orv::test

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "core/undo/journal_test_files.h"
#include "core/undo/journal_test_rows.h"
#include "support/orvellion_error.h"
#include "testlib/private_mount.h"
#include "testlib/temp_dir.h"
#include "undo/undo_journal.h"

namespace orv {
namespace {

using test::TempDir;
using Status = UndoJournal::OperationStatus;
using Steps = std::vector<std::vector<std::int64_t>>;
using Ids = std::vector<std::int64_t>;

using test::kCap;
const JournalTime kAt = fromUnixSeconds(1700000000);

// A journal and a folder of songs written through it.
struct Library {
  TempDir dir;
  UndoJournal journal{dir.file("journal"), kCap, test::unknownFreeSpace};

  std::string song(const std::string& name) const { return dir.file(name); }

  // Makes the song with `content` and writes it in `batch`; answers the row id.
  std::int64_t written(const std::string& name, const std::string& content,
                       const std::string& batch = "batch-A") {
    test::writeFile(song(name), content);
    auto id = journal.performWrite(song(name), UndoJournal::BackupPolicy::full, batch, kAt,
                                   test::appending(" +tags"));
    EXPECT_TRUE(id) << name;
    return id.value_or(0);
  }

  std::string status(std::int64_t id) {
    return test::texts(journal.db(),
                       "SELECT status FROM operations WHERE id=" + std::to_string(id) + ";")
        .at(0);
  }

  void expectNoHiddenCopies() {
    EXPECT_TRUE(test::hiddenNamesIn(dir.path()).empty());
    EXPECT_TRUE(test::texts(journal.db(), "SELECT path FROM inflight_writes;").empty());
  }
};

TEST(JournalUndo, UndoStepsGroupBatchesByTheirNewestRow) {
  Library lib;
  Ids ids = {lib.written("1.mp3", "one"), lib.written("2.mp3", "two"),
             lib.written("3.mp3", "three", "batch-B"), lib.written("4.mp3", "four")};
  EXPECT_EQ(ids, (Ids{1, 2, 3, 4}));
  EXPECT_EQ(lib.journal.undoSteps(), (Steps{{3}, {1, 2, 4}}));
  lib.journal.setStatus(3, Status::undone);
  EXPECT_EQ(lib.journal.undoSteps(), (Steps{{1, 2, 4}}));
}

// Undoing a whole batch puts back every file's bytes, attributes and
// permission bits as they were before the write, newest row first.
TEST(JournalUndo, UndoingABatchPutsEveryFileBack) {
  Library lib;
  struct Song {
    std::string name;
    std::string content;
    mode_t mode;
    Xattrs xattrs;
  };
  const std::vector<Song> songs = {
      {"a.mp3", "alpha", 0644, {{"user.rating", {'4'}}}},
      {"b.mp3", "bravo", 0600, {}},
      {"c.mp3", "charlie", 0640, {{"user.empty", {}}, {"user.origin", {'x', 0, 'y'}}}},
  };
  std::vector<std::string> before;
  for (const auto& s : songs) {
    test::writeFile(lib.song(s.name), s.content);
    ASSERT_EQ(::chmod(lib.song(s.name).c_str(), s.mode), 0);
    FileIdentityReader::setXattrs(s.xattrs, lib.song(s.name));
    before.push_back(test::sha(lib.song(s.name)));
    ASSERT_TRUE(lib.journal.performWrite(lib.song(s.name), UndoJournal::BackupPolicy::full,
                                         "batch-A", kAt, test::appending(" +tags")));
  }
  std::int64_t other = lib.written("other.mp3", "other", "batch-B");
  // Changes made since the write that leave the content alone do not stop
  // the undo, and are undone with it.
  FileIdentityReader::setXattrs({{"user.added", {'1'}}}, lib.song("a.mp3"));
  ASSERT_EQ(::chmod(lib.song("b.mp3").c_str(), 0666), 0);

  UndoJournal::GroupUndoResult result = lib.journal.undo({1, 3, 2}, false);
  EXPECT_EQ(result.restored, (Ids{3, 2, 1}));
  EXPECT_TRUE(result.failed.empty());
  for (std::size_t i = 0; i < songs.size(); ++i) {
    const std::string path = lib.song(songs[i].name);
    SCOPED_TRACE(path);
    EXPECT_EQ(test::sha(path), before[i]);
    EXPECT_EQ(test::permissionsOf(path), songs[i].mode);
    EXPECT_EQ(FileIdentityReader::listXattrs(path), songs[i].xattrs);
    auto op = lib.journal.operation(static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(op->status, Status::undone);
    EXPECT_EQ(op->backupPath, std::nullopt);
    EXPECT_EQ(op->backupSHA, std::nullopt);
    EXPECT_EQ(op->backupBytes, std::nullopt);
  }
  // Only the other batch's backup is left.
  EXPECT_EQ(test::namesIn(lib.journal.backupsDir()),
            std::vector<std::string>{*lib.journal.operation(other)->backupPath});
  EXPECT_EQ(lib.journal.undoSteps(), (Steps{{other}}));
  lib.expectNoHiddenCopies();
}

// A refused undo leaves the file and the row as they were, and the other rows
// of the call still run.
TEST(JournalUndo, RefusalsLeaveFileAndRowAlone) {
  struct Case {
    const char* name;
    // Changes the written state; answers the id to undo.
    std::function<std::int64_t(Library&, std::int64_t id, const UndoJournal::Operation&)> tamper;
    std::function<OrvellionError(const std::string& path)> expected;
  };
  std::vector<Case> cases = {
      {"file edited again",
       [](Library&, std::int64_t id, const UndoJournal::Operation& op) {
         test::writeFile(op.path, test::textOf(op.path) + " and more");
         return id;
       },
       [](const std::string& path) { return OrvellionError::fileChangedSinceEdit(path); }},
      {"file gone",
       [](Library&, std::int64_t id, const UndoJournal::Operation& op) {
         std::filesystem::rename(op.path, op.path + ".moved");
         return id;
       },
       [](const std::string& path) { return OrvellionError::fileChangedSinceEdit(path); }},
      {"backup altered",
       [](Library& lib, std::int64_t id, const UndoJournal::Operation& op) {
         std::string backup = lib.journal.backupsDir() + "/" + *op.backupPath;
         std::string bytes = test::textOf(backup);
         bytes[0] ^= 1;
         test::writeFile(backup, bytes);
         return id;
       },
       [](const std::string& path) {
         return OrvellionError::undoIntegrityFailed("backup is corrupt for " + path);
       }},
      {"backup recorded with another digest",
       [](Library& lib, std::int64_t id, const UndoJournal::Operation&) {
         lib.journal.db().exec("UPDATE operations SET before_sha='" + std::string(64, '0') +
                               "' WHERE id=" + std::to_string(id) + ";");
         return id;
       },
       [](const std::string& path) {
         return OrvellionError::undoIntegrityFailed("backup is corrupt for " + path);
       }},
      {"backup gone",
       [](Library& lib, std::int64_t id, const UndoJournal::Operation& op) {
         std::filesystem::remove(lib.journal.backupsDir() + "/" + *op.backupPath);
         return id;
       },
       [](const std::string& path) {
         return OrvellionError::undoIntegrityFailed("backup file is missing for " + path);
       }},
      {"no such row", [](Library&, std::int64_t, const UndoJournal::Operation&) { return 9; },
       [](const std::string&) { return OrvellionError::journalUnavailable("no undo entry #9"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Library lib;
    std::int64_t id = lib.written("Song.mp3", "original audio");
    std::int64_t later = lib.written("Later.mp3", "later audio", "batch-B");
    UndoJournal::Operation op = *lib.journal.operation(id);
    std::int64_t asked = c.tamper(lib, id, op);
    std::string statusBefore = lib.status(id);
    std::optional<std::string> contentBefore;
    if (std::filesystem::exists(op.path)) contentBefore = test::textOf(op.path);

    UndoJournal::GroupUndoResult result = lib.journal.undo({asked, later}, false);
    EXPECT_EQ(result.restored, Ids{later});
    ASSERT_EQ(result.failed.size(), 1u);
    EXPECT_EQ(result.failed[0].id, asked);
    EXPECT_EQ(result.failed[0].orvellionError(), c.expected(op.path))
        << result.failed[0].orvellionError().what();

    EXPECT_EQ(lib.status(id), statusBefore);
    if (contentBefore) {
      EXPECT_EQ(test::textOf(op.path), *contentBefore);
    }
    EXPECT_EQ(test::textOf(lib.song("Later.mp3")), "later audio");
    lib.expectNoHiddenCopies();
  }
}

// Only committed rows are undone; an expired one has lost its backup.
TEST(JournalUndo, RowsInOtherStatesAreRefused) {
  Library lib;
  const std::vector<std::string> statuses = {"expired", "kept",    "undone",         "orphaned",
                                             "pending", "written", "needs_attention"};
  Ids ids;
  for (const auto& status : statuses) {
    std::int64_t id = lib.written(status + ".mp3", status + " audio");
    lib.journal.db().exec("UPDATE operations SET status='" + status +
                          "' WHERE id=" + std::to_string(id) + ";");
    ids.push_back(id);
  }
  UndoJournal::GroupUndoResult result = lib.journal.undo(ids, false);
  EXPECT_TRUE(result.restored.empty());
  ASSERT_EQ(result.failed.size(), statuses.size());
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    // Newest first: the last status's row comes first.
    const auto& failure = result.failed[statuses.size() - 1 - i];
    const std::string& status = statuses[i];
    SCOPED_TRACE(status);
    EXPECT_EQ(failure.id, ids[i]);
    OrvellionError expected =
        status == "expired"
            ? OrvellionError::backupExpired(lib.song(status + ".mp3"))
            : OrvellionError::undoIntegrityFailed("entry #" + std::to_string(ids[i]) +
                                                  " is not undoable (state: " + status + ")");
    EXPECT_EQ(failure.orvellionError(), expected) << failure.orvellionError().what();
    EXPECT_EQ(lib.status(ids[i]), status);
    EXPECT_EQ(test::textOf(lib.song(status + ".mp3")), status + " audio +tags");
  }
  lib.expectNoHiddenCopies();
}

TEST(JournalUndo, ForceRestoresAFileChangedSinceTheWrite) {
  Library lib;
  std::int64_t id = lib.written("Song.mp3", "original audio");
  test::writeFile(lib.song("Song.mp3"), "retagged by another program");
  EXPECT_EQ(lib.journal.undo({id}, false).failed.size(), 1u);

  UndoJournal::GroupUndoResult forced = lib.journal.undo({id}, true);
  EXPECT_EQ(forced.restored, Ids{id});
  EXPECT_TRUE(forced.failed.empty());
  EXPECT_EQ(test::textOf(lib.song("Song.mp3")), "original audio");
  EXPECT_EQ(lib.status(id), "undone");
  EXPECT_TRUE(test::namesIn(lib.journal.backupsDir()).empty());
  lib.expectNoHiddenCopies();
}

// A file that already holds its bytes from before the write is not rewritten.
TEST(JournalUndo, AFileAlreadyBackIsOnlyMarkedUndone) {
  Library lib;
  std::int64_t id = lib.written("Song.mp3", "original audio");
  test::writeFile(lib.song("Song.mp3"), "original audio");
  const std::uint64_t inode = test::inodeOf(lib.song("Song.mp3"));

  EXPECT_EQ(lib.journal.undo({id}, false).restored, Ids{id});
  EXPECT_EQ(test::inodeOf(lib.song("Song.mp3")), inode);
  EXPECT_EQ(lib.status(id), "undone");
  EXPECT_EQ(lib.journal.operation(id)->backupPath, std::nullopt);
  EXPECT_TRUE(test::namesIn(lib.journal.backupsDir()).empty());
}

TEST(JournalUndo, SetAsideKeepsCommittedRowsOnly) {
  Library lib;
  std::int64_t kept = lib.written("Kept.mp3", "kept audio");
  std::int64_t undone = lib.written("Undone.mp3", "undone audio");
  ASSERT_EQ(lib.journal.undo({undone}, false).restored, Ids{undone});
  const std::string backup = *lib.journal.operation(kept)->backupPath;

  EXPECT_EQ(lib.journal.setAside({undone, kept, 99}), Ids{kept});
  auto op = lib.journal.operation(kept);
  EXPECT_EQ(op->status, Status::kept);
  EXPECT_EQ(op->backupPath, std::nullopt);
  EXPECT_EQ(op->backupSHA, std::nullopt);
  EXPECT_EQ(op->backupBytes, std::nullopt);
  EXPECT_EQ(lib.status(undone), "undone");
  EXPECT_TRUE(test::namesIn(lib.journal.backupsDir()).empty());
  EXPECT_EQ(test::textOf(lib.song("Kept.mp3")), "kept audio +tags");
  EXPECT_TRUE(lib.journal.undoSteps().empty());
}

// The undo of a song missing from its folder. On a disk that is not
// connected (the song's folder gone with it, the song at the disk's top and
// the empty mount point left, or the mount point gone as well) it fails with
// its own error and keeps the row, its backup and its step, and goes through
// once the disk is back. A song deleted from a folder that is reached has
// changed since the write; one whose folder was renamed or deleted on the
// connected disk is no longer there: both may be left as they are, and the
// older step is undone next. The disk is a folder of a private tmpfs bound
// to its mount point; the older song lies outside it.
TEST(JournalUndo, ASongWhoseDiskIsAwayWaitsForIt) {
  enum class Gone { unplugged, mountPointRemoved, songDeleted, folderRenamed, folderDeleted };
  struct Case {
    const char* name;
    const char* songFolder;
    Gone gone;
  };
  for (const Case& c : {Case{"the song's folder is gone", "Album", Gone::unplugged},
                        Case{"the disk's empty mount point", "", Gone::unplugged},
                        Case{"the mount point is gone too", "Album", Gone::mountPointRemoved},
                        Case{"the song deleted", "Album", Gone::songDeleted},
                        Case{"its artist's folder renamed", "Artist/Album", Gone::folderRenamed},
                        Case{"its folder deleted", "Album", Gone::folderDeleted}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string store = dir.file("store");
    const std::string disk = dir.file("stick");
    std::filesystem::create_directory(store);
    std::filesystem::create_directory(disk);
    const std::string music = *c.songFolder ? disk + "/" + c.songFolder : disk;
    const std::string song = music + "/Song.flac";
    const std::string older = dir.file("Older.flac");
    const bool unplugs = c.gone == Gone::unplugged || c.gone == Gone::mountPointRemoved;
    const int result = test::runWithPrivateMount(store, "tmpfs", [&]() -> int {
      auto plugIn = [&] {
        std::filesystem::create_directory(disk);
        return ::mount(store.c_str(), disk.c_str(), nullptr, MS_BIND, nullptr) == 0;
      };
      if (!plugIn()) return test::kMountUnavailable;
      std::filesystem::create_directories(music);
      test::writeFile(song, "original audio");
      test::writeFile(older, "older audio");
      UndoJournal journal(dir.file("journal"), kCap, test::unknownFreeSpace);
      const auto write = [&](const std::string& file, const std::string& batch) {
        return journal.performWrite(file, UndoJournal::BackupPolicy::full, batch, kAt,
                                    test::appending(" +tags"));
      };
      const std::optional<std::int64_t> first = write(older, "batch-A");
      const std::optional<std::int64_t> id = write(song, "batch-B");
      if (!first || !id) return 1;
      switch (c.gone) {
        case Gone::unplugged:
        case Gone::mountPointRemoved:
          if (::umount2(disk.c_str(), 0) != 0) return test::kMountUnavailable;
          if (c.gone == Gone::mountPointRemoved) std::filesystem::remove(disk);
          break;
        case Gone::songDeleted:
          std::filesystem::remove(song);
          break;
        case Gone::folderRenamed:
          std::filesystem::rename(disk + "/Artist", disk + "/Tidied");
          break;
        case Gone::folderDeleted:
          std::filesystem::remove_all(music);
          break;
      }
      const UndoJournal::GroupUndoResult away = journal.undo({*id}, false);
      const OrvellionError expected = unplugs ? OrvellionError::songFolderNotConnected(song)
                                      : c.gone == Gone::songDeleted
                                          ? OrvellionError::fileChangedSinceEdit(song)
                                          : OrvellionError::songFolderGone(song);
      if (!away.restored.empty() || away.failed.size() != 1) return 2;
      if (away.failed[0].orvellionError() != expected) return 3;
      if (journal.operation(*id)->status != Status::committed) return 4;
      if (test::namesIn(journal.backupsDir()).size() != 2) return 5;
      if (journal.undoSteps() != Steps{{*first}, {*id}}) return 6;
      if (unplugs) {
        if (!plugIn()) return test::kMountUnavailable;
        if (journal.undo({*id}, false).restored != Ids{*id}) return 7;
        if (test::textOf(song) != "original audio") return 8;
      } else {
        if (journal.setAside({*id}) != Ids{*id}) return 9;
      }
      if (journal.undoSteps() != Steps{{*first}}) return 10;
      if (journal.undo({*first}, false).restored != Ids{*first}) return 11;
      return test::textOf(older) == "older audio" ? 0 : 12;
    });
    if (result == test::kMountUnavailable) GTEST_SKIP() << "no private mounts here";
    EXPECT_EQ(result, 0);
  }
}

// The record of an undo fails after its swap (the disk of the undo history
// fills, or the database refuses the change while the disk has room): the
// song is back byte for byte and told as put back, the row stays committed
// with its backup and its file stays marked in flight, and the undo is
// recorded (the row undone, its backup freed, nothing offered) at the next
// opening, or by the next write of the song when that comes first.
TEST(JournalUndo, AnUndoNotRecordedAfterTheSwapIsRecordedLater) {
  struct Case {
    const char* name;
    bool fill;    // else the database refuses
    bool reopen;  // else the song is written again
  };
  for (const Case& c : {Case{"full, at the next opening", true, true},
                        Case{"full, by the next write of the song", true, false},
                        Case{"refused, at the next opening", false, true}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string history = dir.file("history");
    const std::string song = dir.file("Song.mp3");
    std::filesystem::create_directory(history);
    const int result = test::runWithPrivateMount(
        history, "tmpfs",
        [&]() -> int {
          const std::string folder = history + "/journal";
          const std::string filler = history + "/filler";
          test::writeFile(song, "original audio");
          std::optional<UndoJournal> journal;
          journal.emplace(folder, kCap, test::unknownFreeSpace);
          const std::optional<std::int64_t> id = journal->performWrite(
              song, UndoJournal::BackupPolicy::full, "batch-A", kAt, test::appending(" +tags"));
          if (!id) return 1;
          journal->setWriteStepObserver([&](UndoJournal::WriteStep step) {
            if (step != UndoJournal::WriteStep::swapped) return;
            if (!c.fill) {
              journal->db().exec(
                  "CREATE TRIGGER refuse BEFORE UPDATE ON operations "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
              return;
            }
            std::ofstream fill(filler, std::ios::binary);
            const std::string block(4096, 'x');
            while (fill.write(block.data(), block.size())) {
            }
          });
          const UndoJournal::GroupUndoResult undone = journal->undo({*id}, false);
          journal->setWriteStepObserver(nullptr);
          if (undone.restored != Ids{*id} || !undone.failed.empty()) return 2;
          if (undone.unrecorded.size() != 1 || undone.unrecorded[0].id != *id) return 3;
          if (undone.unrecorded[0].orvellionError().kind() !=
              OrvellionError::Kind::journalUnavailable) {
            return 4;
          }
          if (test::textOf(song) != "original audio") return 5;
          if (journal->operation(*id)->status != Status::committed) return 6;
          if (test::texts(journal->db(), "SELECT path FROM inflight_writes;") !=
              std::vector<std::string>{song}) {
            return 7;
          }
          std::filesystem::remove(filler);
          if (!c.fill) journal->db().exec("DROP TRIGGER refuse;");
          Ids offered;
          if (c.reopen) {
            journal.reset();
            journal.emplace(folder, kCap, test::unknownFreeSpace);
          } else {
            const std::optional<std::int64_t> next = journal->performWrite(
                song, UndoJournal::BackupPolicy::full, "batch-B", kAt, test::appending(" again"));
            if (!next) return 8;
            offered = {*next};
          }
          const std::optional<UndoJournal::Operation> op = journal->operation(*id);
          if (op->status != Status::undone || op->backupPath) return 9;
          if (test::namesIn(journal->backupsDir()).size() != offered.size()) return 10;
          if (!test::texts(journal->db(), "SELECT path FROM inflight_writes;").empty()) return 11;
          if (journal->undoSteps() != (offered.empty() ? Steps{} : Steps{offered})) return 12;
          return test::hiddenNamesIn(dir.path()).empty() ? 0 : 13;
        },
        "size=2m");
    if (result == test::kMountUnavailable) GTEST_SKIP() << "no private tmpfs here";
    EXPECT_EQ(result, 0);
  }
}

}  // namespace
}  // namespace orv

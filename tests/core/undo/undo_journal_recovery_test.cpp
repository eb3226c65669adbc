#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <stdexcept>

#include "core/undo/journal_test_files.h"
#include "core/undo/journal_test_rows.h"
#include "safety/atomic_writer.h"
#include "support/hashing.h"
#include "support/path_parts.h"
#include "support/uuid.h"
#include "testlib/private_mount.h"
#include "testlib/song_disk.h"
#include "testlib/temp_dir.h"
#include "undo/mount_table.h"
#include "undo/undo_journal.h"

namespace orv {
namespace {

using test::TempDir;
using Status = UndoJournal::OperationStatus;
using Step = UndoJournal::WriteStep;

using test::kCap;
const std::string kBefore = "audio before the write";
const std::string kAfter = "audio after the write";

enum class Backup { verified, missing, altered, none };
enum class OnDisk { before, after, other, gone };

// An interrupted write, as a crash at some step leaves it, and what opening
// the journal makes of it. A written row is settled by the file's content,
// never by its inode alone: a file system that makes up inode numbers can
// show the replaced file under the old number.
TEST(JournalRecovery, InterruptedWritesAreSettledByTheFileContent) {
  struct Case {
    const char* name;
    Status status;
    Backup backup;
    OnDisk file;
    bool sameInode;
    std::optional<Status> outcome;  // absent: row and backup deleted
  };
  const Case cases[] = {
      {"pending", Status::pending, Backup::verified, OnDisk::before, true, std::nullopt},
      {"not replaced", Status::written, Backup::verified, OnDisk::before, true, std::nullopt},
      {"holds its old bytes again", Status::written, Backup::verified, OnDisk::before, false,
       std::nullopt},
      {"replaced", Status::written, Backup::verified, OnDisk::after, false, Status::committed},
      {"replaced, inode reused", Status::written, Backup::verified, OnDisk::after, true,
       Status::committed},
      {"changed since", Status::written, Backup::verified, OnDisk::other, false,
       Status::needsAttention},
      {"changed in place", Status::written, Backup::verified, OnDisk::other, true,
       Status::needsAttention},
      // Its folder may be on another disk now: the row waits for the song
      // (AWrittenRowWaitsForItsSongsDisk has the disks that are told).
      {"file gone, its disk not told", Status::written, Backup::verified, OnDisk::gone, false,
       Status::written},
      {"backup gone", Status::written, Backup::missing, OnDisk::after, false,
       Status::needsAttention},
      {"backup altered", Status::written, Backup::altered, OnDisk::before, true,
       Status::needsAttention},
      {"no backup", Status::written, Backup::none, OnDisk::after, false, Status::needsAttention},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string song = dir.file("Song.mp3");
    const std::string folder = dir.file("journal");
    std::int64_t id;
    std::optional<std::string> content;
    {
      UndoJournal journal(folder, kCap, test::unknownFreeSpace);
      if (c.file != OnDisk::gone) {
        content = c.file == OnDisk::before  ? kBefore
                  : c.file == OnDisk::after ? kAfter
                                            : "audio changed by someone else";
        test::writeFile(song, *content);
      }
      UndoJournal::Operation op;
      op.batchId = "batch-A";
      op.path = song;
      op.inode = c.sameInode ? test::inodeOf(song) : test::inodeOf(song) + 1000;
      op.size = kBefore.size();
      op.beforeSHA = Hashing::sha256Hex(kBefore);
      if (c.status == Status::written) op.expectedAfterSHA = Hashing::sha256Hex(kAfter);
      if (c.backup != Backup::none) {
        op.backupPath = "B.bak";
        op.backupSHA = op.beforeSHA;
        op.backupBytes = static_cast<std::int64_t>(kBefore.size());
      }
      if (c.backup == Backup::verified) test::writeFile(folder + "/backups/B.bak", kBefore);
      if (c.backup == Backup::altered) test::writeFile(folder + "/backups/B.bak", kBefore + "!");
      op.status = c.status;
      id = test::insertOperation(journal, op);
      if (c.file == OnDisk::gone) journal.db().exec("DELETE FROM operation_mounts;");
    }
    const bool hadBackupFile = c.backup == Backup::verified || c.backup == Backup::altered;

    UndoJournal journal(folder, kCap, test::unknownFreeSpace);
    std::optional<UndoJournal::Operation> op = journal.operation(id);
    EXPECT_EQ(op ? std::optional(op->status) : std::nullopt, c.outcome);
    EXPECT_EQ(std::filesystem::exists(folder + "/backups/B.bak"), c.outcome && hadBackupFile);
    if (content) {
      EXPECT_EQ(test::textOf(song), *content);
    }

    if (c.outcome == Status::committed) {
      EXPECT_EQ(op->afterSHA, op->expectedAfterSHA);
      EXPECT_EQ(journal.undo({id}, false).restored, std::vector<std::int64_t>{id});
      EXPECT_EQ(test::textOf(song), kBefore);
    }
  }
}

TEST(JournalRecovery, UnreferencedBackupsAndLeftoverCopiesAreRemoved) {
  TempDir dir;
  const std::string folder = dir.file("journal");
  const std::string song = dir.file("Song.mp3");
  const std::string copy = dir.file(AtomicWriter::tempName("Song.mp3", Uuid::random()));
  const std::string bare = dir.file(".Song.mp3.orvellion-" + Uuid::random());
  const std::string othersCopy = dir.file(AtomicWriter::tempName("Other.mp3", Uuid::random()));
  {
    UndoJournal journal(folder, kCap, test::unknownFreeSpace);
    UndoJournal::Operation op;
    op.path = song;
    op.backupPath = "named.bak";
    op.status = Status::committed;
    test::insertOperation(journal, op);
    for (const char* name : {"named.bak", "stray.bak", "notes.txt"}) {
      test::writeFile(folder + "/backups/" + name, "x");
    }
    for (const std::string& path : {song, copy, bare, othersCopy}) test::writeFile(path, "x");
    journal.db().exec("INSERT INTO inflight_writes (path) VALUES ('" + song + "');");
  }
  UndoJournal journal(folder, kCap, test::unknownFreeSpace);
  EXPECT_EQ(test::namesIn(folder + "/backups"),
            (std::vector<std::string>{"named.bak", "notes.txt"}));
  EXPECT_EQ(test::namesIn(dir.path()),
            (std::vector<std::string>{std::filesystem::path(othersCopy).filename(), "Song.mp3",
                                      "journal"}));
  EXPECT_TRUE(test::texts(journal.db(), "SELECT path FROM inflight_writes;").empty());
}

// A crash left a hidden copy beside a song on a removable disk, and the disk
// is not mounted at the next start: the in-flight mark stays until the song's
// folder can be reached again, and the copy goes then.
TEST(JournalRecovery, AMarkStaysUntilTheSongsFolderIsBack) {
  enum class Away { folderGone, emptyMountPoint, notAway };
  struct Case {
    const char* name;
    const char* songFolder;  // inside the disk
    Away away;
    bool copyLeft;
  };
  const Case cases[] = {
      {"the song's folder is gone", "Album", Away::folderGone, true},
      {"the disk's empty mount point", "", Away::emptyMountPoint, true},
      {"the copy is gone, the song is there", "Album", Away::notAway, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string disk = dir.file("stick");
    const std::string music = *c.songFolder ? disk + "/" + c.songFolder : disk;
    std::filesystem::create_directories(music);
    const std::string song = music + "/Song.flac";
    const std::string copy = music + "/" + AtomicWriter::tempName("Song.flac", Uuid::random());
    test::writeFile(song, kBefore);
    if (c.copyLeft) test::writeFile(copy, kBefore);
    const std::string folder = dir.file("journal");
    {
      UndoJournal journal(folder, kCap, test::unknownFreeSpace);
      journal.db().exec("INSERT INTO inflight_writes (path) VALUES ('" + song + "');");
    }
    const std::string unplugged = dir.file("unplugged");
    if (c.away != Away::notAway) std::filesystem::rename(disk, unplugged);
    if (c.away == Away::emptyMountPoint) std::filesystem::create_directory(disk);

    const std::vector<std::string> marks = [&] {
      UndoJournal journal(folder, kCap, test::unknownFreeSpace);
      return test::texts(journal.db(), "SELECT path FROM inflight_writes;");
    }();
    if (c.away == Away::notAway) {
      EXPECT_TRUE(marks.empty());
      continue;
    }
    EXPECT_EQ(marks, std::vector<std::string>{song});

    // Plugged in again.
    std::filesystem::remove(disk);
    std::filesystem::rename(unplugged, disk);
    UndoJournal journal(folder, kCap, test::unknownFreeSpace);
    EXPECT_TRUE(test::texts(journal.db(), "SELECT path FROM inflight_writes;").empty());
    EXPECT_EQ(test::namesIn(music), std::vector<std::string>{"Song.flac"});
    EXPECT_EQ(test::textOf(song), kBefore);
  }
}

// A crash left a hidden copy beside a song whose disk, at the next start, is
// away with another disk on its mount point that holds a file at the song's
// path: nothing on the other disk is touched, and the mark stays until the
// song's own disk is back, when its copy goes.
TEST(JournalRecovery, AMarkWaitsForItsDiskWhileAnotherIsThere) {
  TempDir dir;
  const std::string store = dir.file("store");
  std::filesystem::create_directory(store);
  const std::string folder = dir.file("journal");
  const int result = test::runWithPrivateMount(store, "tmpfs", [&]() -> int {
    test::SongDisk disk(test::SongDisk::Kind::bound, store + "/disk", dir.file("stick"));
    if (!disk.plugIn()) return test::kMountUnavailable;
    const std::string album = disk.mountPoint() + "/Album";
    const std::string song = album + "/Song.flac";
    std::filesystem::create_directories(album);
    test::writeFile(song, kBefore);
    const std::string copyName = AtomicWriter::tempName("Song.flac", Uuid::random());
    {
      UndoJournal journal(folder, kCap, test::unknownFreeSpace);
      if (!journal.performWrite(song, UndoJournal::BackupPolicy::full, "batch-A", JournalTime{},
                                [](const std::string& temp) { test::writeFile(temp, kAfter); })) {
        return 1;
      }
      // A later write of the song, killed with its copy made.
      test::writeFile(album + "/" + copyName, kAfter);
      journal.db().exec("INSERT INTO inflight_writes (path) VALUES ('" + song + "');");
    }
    if (!disk.pullOut() || ::mount("tmpfs", disk.mountPoint().c_str(), "tmpfs", 0, nullptr) != 0) {
      return test::kMountUnavailable;
    }
    std::filesystem::create_directories(album);
    test::writeFile(song, "another song");
    const std::string othersCopy = album + "/" + copyName;
    test::writeFile(othersCopy, "the other disk's own file");
    {
      UndoJournal journal(folder, kCap, test::unknownFreeSpace);
      if (test::texts(journal.db(), "SELECT path FROM inflight_writes;") !=
          std::vector<std::string>{song}) {
        return 2;
      }
    }
    if (test::textOf(song) != "another song" || !std::filesystem::exists(othersCopy)) return 3;
    if (!disk.pullOut() || !disk.plugIn()) return 4;
    UndoJournal journal(folder, kCap, test::unknownFreeSpace);
    if (!test::texts(journal.db(), "SELECT path FROM inflight_writes;").empty()) return 5;
    if (test::namesIn(album) != std::vector<std::string>{"Song.flac"}) return 6;
    return test::textOf(song) == kAfter ? 0 : 7;
  });
  if (result == test::kMountUnavailable) GTEST_SKIP() << "no private mounts here";
  EXPECT_EQ(result, 0);
}

// A disk mounted read-only (as a damaged FAT stick is) keeps the copy, and
// the mark with it, until the disk can be written again.
TEST(JournalRecovery, AMarkStaysWhileItsCopyCannotBeRemoved) {
  TempDir dir;
  const std::string disk = dir.file("stick");
  std::filesystem::create_directory(disk);
  const std::string song = disk + "/Song.flac";
  const std::string copy = disk + "/" + AtomicWriter::tempName("Song.flac", Uuid::random());
  const std::string folder = dir.file("journal");
  const int result = test::runWithPrivateMount(disk, "tmpfs", [&]() -> int {
    test::writeFile(song, kBefore);
    test::writeFile(copy, kBefore);
    {
      UndoJournal journal(folder, kCap, test::unknownFreeSpace);
      journal.db().exec("INSERT INTO inflight_writes (path) VALUES ('" + song + "');");
    }
    if (!test::remountReadOnly(disk)) return test::kMountUnavailable;
    auto marks = [&] {
      UndoJournal journal(folder, kCap, test::unknownFreeSpace);
      return test::texts(journal.db(), "SELECT path FROM inflight_writes;");
    };
    if (marks() != std::vector<std::string>{song}) return 1;
    if (test::namesIn(disk).size() != 2) return 2;
    if (::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT, nullptr) != 0) {
      return test::kMountUnavailable;
    }
    if (!marks().empty()) return 3;
    if (test::namesIn(disk) != std::vector<std::string>{"Song.flac"}) return 4;
    return 0;
  });
  if (result == test::kMountUnavailable) GTEST_SKIP() << "no private mounts here";
  EXPECT_EQ(result, 0);
}

// The disk came back while Orvellion runs, and the song is written again
// before the next start: the earlier copy goes with the write's own mark.
TEST(JournalRecovery, AKeptMarkIsClearedByTheNextWriteOfItsSong) {
  TempDir dir;
  const std::string song = dir.file("Song.mp3");
  const std::string copy = dir.file(AtomicWriter::tempName("Song.mp3", Uuid::random()));
  test::writeFile(song, kBefore);
  test::writeFile(copy, kBefore);
  UndoJournal journal(dir.file("journal"), kCap, test::unknownFreeSpace);
  journal.db().exec("INSERT INTO inflight_writes (path) VALUES ('" + song + "');");
  ASSERT_TRUE(journal.performWrite(song, UndoJournal::BackupPolicy::full, "batch-A", JournalTime{},
                                   [](const std::string& temp) { test::writeFile(temp, kAfter); }));
  EXPECT_EQ(test::textOf(song), kAfter);
  EXPECT_EQ(test::namesIn(dir.path()), (std::vector<std::string>{"Song.mp3", "journal"}));
  EXPECT_TRUE(test::texts(journal.db(), "SELECT path FROM inflight_writes;").empty());
}

// The song's disk turns read-only between the edited hidden copy and the
// swap, as the kernel remounts a disk after an I/O error: the write (or the
// undo) fails and changes nothing, but its copy cannot be removed. The mark
// stays with it, and the next start that can write the disk removes it.
TEST(JournalRecovery, ACopyLeftOnADiskTurnedReadOnlyGoesAtTheNextStart) {
  struct Case {
    const char* name;
    bool undo;
  };
  for (const Case& c : {Case{"write", false}, Case{"undo", true}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string disk = dir.file("stick");
    std::filesystem::create_directory(disk);
    const std::string song = disk + "/Song.flac";
    const std::string folder = dir.file("journal");
    const int result = test::runWithPrivateMount(disk, "tmpfs", [&]() -> int {
      test::writeFile(song, kBefore);
      auto writeAfter = [](const std::string& temp) { test::writeFile(temp, kAfter); };
      bool turnedReadOnly = false;
      {
        UndoJournal journal(folder, kCap, test::unknownFreeSpace);
        std::optional<std::int64_t> id;
        if (c.undo) {
          id = journal.performWrite(song, UndoJournal::BackupPolicy::full, "batch-A", JournalTime{},
                                    writeAfter);
          if (!id) return 1;
        }
        journal.setWriteStepObserver([&](Step step) {
          if (step == (c.undo ? Step::edited : Step::markedWritten)) {
            turnedReadOnly = test::remountReadOnly(disk);
          }
        });
        if (c.undo) {
          if (journal.undo({*id}, false).failed.size() != 1) return 2;
        } else {
          try {
            journal.performWrite(song, UndoJournal::BackupPolicy::full, "batch-A", JournalTime{},
                                 writeAfter);
            return 2;
          } catch (const OrvellionError&) {
          }
        }
        if (!turnedReadOnly) return test::kMountUnavailable;
        if (test::textOf(song) != (c.undo ? kAfter : kBefore)) return 3;
        if (test::hiddenNamesIn(disk).size() != 1) return 4;
        if (test::texts(journal.db(), "SELECT path FROM inflight_writes;") !=
            std::vector<std::string>{song}) {
          return 5;
        }
      }
      if (::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT, nullptr) != 0) {
        return test::kMountUnavailable;
      }
      UndoJournal journal(folder, kCap, test::unknownFreeSpace);
      if (test::namesIn(disk) != std::vector<std::string>{"Song.flac"}) return 6;
      if (!test::texts(journal.db(), "SELECT path FROM inflight_writes;").empty()) return 7;
      // The write left no row; the undo's row can still be undone.
      const auto steps = journal.undoSteps();
      if (steps.size() != (c.undo ? 1u : 0u)) return 8;
      if (c.undo && journal.undo(steps[0], false).restored != steps[0]) return 9;
      return test::textOf(song) == kBefore ? 0 : 10;
    });
    if (result == test::kMountUnavailable) GTEST_SKIP() << "no private mounts here";
    EXPECT_EQ(result, 0);
  }
}

// Killed after the swap and before the commit, and the song is missing at
// the next start. The row is settled as orphaned only when the song's folder
// is surely there on the disk it was written on, also back on another device
// number: the song itself was moved, renamed or deleted. Otherwise (the
// disk pulled out, a bound folder unmounted, the song's folder renamed, or
// another disk mounted where it was, whatever that disk holds at the song's
// path) it waits, with its backup, until a start finds the song, and then
// its undo is offered and puts the song back. The other disk's file is left
// as it was.
TEST(JournalRecovery, AWrittenRowWaitsForItsSongsDisk) {
  using Kind = test::SongDisk::Kind;
  enum class Gone {
    pulledOut,
    folderRenamed,
    songRenamed,
    songRenamedAfterReplug,
    otherDiskHoldsItBefore,  // the bytes from before the write at its path
    otherDiskHoldsItAfter,   // the bytes written
    otherDiskHoldsAnother,
  };
  struct Case {
    const char* name;
    Kind kind;
    bool boundBelow;   // the mount point is a folder of the store itself
    const char* song;  // below the mount point
    Gone gone;
    bool orphaned;
  };
  const Case cases[] = {
      {"the disk pulled out, the song's folder gone with it", Kind::bound, false, "Album/Song.flac",
       Gone::pulledOut, false},
      {"the disk pulled out, its empty mount point", Kind::bound, false, "Song.flac",
       Gone::pulledOut, false},
      {"a bound folder on the same device unmounted, the song at its top", Kind::bound, true,
       "Song.flac", Gone::pulledOut, false},
      {"the song's folder renamed on the disk", Kind::bound, false, "Album/Song.flac",
       Gone::folderRenamed, false},
      {"the song renamed", Kind::bound, false, "Album/Song.flac", Gone::songRenamed, true},
      {"back on another device number, the song renamed", Kind::overlay, false, "Album/Song.flac",
       Gone::songRenamedAfterReplug, true},
      {"another disk there, holding the song as it was", Kind::bound, false, "Album/Song.flac",
       Gone::otherDiskHoldsItBefore, false},
      {"another disk there, holding the song as written", Kind::bound, false, "Album/Song.flac",
       Gone::otherDiskHoldsItAfter, false},
      {"another disk there, holding another song", Kind::bound, false, "Album/Song.flac",
       Gone::otherDiskHoldsAnother, false},
  };
  bool unavailable = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string store = dir.file("store");
    std::filesystem::create_directory(store);
    const std::string folder = dir.file("journal");
    const int result = test::runWithPrivateMount(store, "tmpfs", [&]() -> int {
      test::SongDisk disk(c.kind, store + "/disk",
                          c.boundBelow ? store + "/music" : dir.file("stick"));
      if (!disk.plugIn()) return test::kMountUnavailable;
      const std::string song = disk.mountPoint() + "/" + c.song;
      const std::string album = disk.mountPoint() + "/Album";
      std::filesystem::create_directories(PathParts::parentFolder(song));
      test::writeFile(song, kBefore);
      {
        UndoJournal journal(folder, kCap, test::unknownFreeSpace);
        journal.setWriteStepObserver([](Step step) {
          if (step == Step::beforeCommit) throw std::runtime_error("killed");
        });
        try {
          journal.performWrite(song, UndoJournal::BackupPolicy::full, "batch-A", JournalTime{},
                               [](const std::string& temp) { test::writeFile(temp, kAfter); });
          return 1;
        } catch (const std::runtime_error&) {
        }
      }
      if (test::textOf(song) != kAfter) return 2;
      std::optional<std::string> elsewhere;
      switch (c.gone) {
        case Gone::pulledOut:
          if (!disk.pullOut()) return 3;
          break;
        case Gone::folderRenamed:
          std::filesystem::rename(album, album + " (2019)");
          break;
        case Gone::songRenamedAfterReplug: {
          const std::string device = MountTable::deviceOf(disk.mountPoint());
          if (!disk.pullOut() || !disk.plugIn()) return 3;
          if (MountTable::deviceOf(disk.mountPoint()) == device) return 3;
        }
          [[fallthrough]];
        case Gone::songRenamed:
          std::filesystem::rename(song, album + "/01 Song.flac");
          break;
        case Gone::otherDiskHoldsItBefore:
        case Gone::otherDiskHoldsItAfter:
        case Gone::otherDiskHoldsAnother:
          if (!disk.pullOut() ||
              ::mount("tmpfs", disk.mountPoint().c_str(), "tmpfs", 0, nullptr) != 0) {
            return 3;
          }
          elsewhere = c.gone == Gone::otherDiskHoldsItBefore  ? kBefore
                      : c.gone == Gone::otherDiskHoldsItAfter ? kAfter
                                                              : "another song";
          std::filesystem::create_directories(album);
          test::writeFile(song, *elsewhere);
          break;
      }
      {
        UndoJournal journal(folder, kCap, test::unknownFreeSpace);
        if (test::texts(journal.db(), "SELECT status FROM operations;") !=
            std::vector<std::string>{c.orphaned ? "orphaned" : "written"}) {
          return 4;
        }
        if (test::namesIn(journal.backupsDir()).size() != 1) return 5;
        if (c.orphaned) return journal.undoSteps().empty() ? 0 : 6;
      }
      if (elsewhere) {
        if (test::textOf(song) != *elsewhere || test::namesIn(album).size() != 1) return 12;
        if (!disk.pullOut() || !disk.plugIn()) return 7;
      } else if (c.gone == Gone::pulledOut) {
        if (!disk.plugIn()) return 7;
      } else {
        std::filesystem::rename(album + " (2019)", album);
      }
      UndoJournal journal(folder, kCap, test::unknownFreeSpace);
      const auto steps = journal.undoSteps();
      if (steps != std::vector<std::vector<std::int64_t>>{{1}}) return 8;
      if (journal.undo(steps[0], false).restored != steps[0]) return 9;
      if (test::textOf(song) != kBefore) return 10;
      return test::namesIn(journal.backupsDir()).empty() ? 0 : 11;
    });
    if (result == test::kMountUnavailable) {
      unavailable = true;
      continue;
    }
    EXPECT_EQ(result, 0);
  }
  if (unavailable) GTEST_SKIP() << "the system let some disks not be mounted";
}

// An undo that put its file back but could not record it leaves the row as
// it was and the file marked in flight; opening records the undo. Only for
// the newest row that still holds a backup, and only when the file holds
// that row's bytes from before its write: a write's leftover mark, an older
// row's bytes, a file without a mark or a file on another disk than the
// row's (its disk not mounted on the song's folder, where it was) are left
// as they are; the last keeps its mark until its disk is back.
TEST(JournalRecovery, AnUndoPutBackWithoutItsRecordIsRecordedAtOpening) {
  enum class Newest { asWritten, undone, undoneWithBackup };
  struct Case {
    const char* name;
    int writes;     // of the song, one after the other
    int onDisk;     // the write whose bytes from before it the song holds; 0: as last written
    Newest newest;  // how the newest row was left
    bool marked;    // the song is listed in flight
    std::vector<std::string> statuses;  // after opening, oldest row first
    std::size_t backupsLeft;
    bool diskAway = false;  // the rows were written on a disk mounted on the song's folder
  };
  const Case cases[] = {
      {"put back", 1, 1, Newest::asWritten, true, {"undone"}, 0},
      {"put back, only its backup left", 1, 1, Newest::undoneWithBackup, true, {"undone"}, 0},
      {"the newer of two put back", 2, 2, Newest::asWritten, true, {"committed", "undone"}, 1},
      {"the older put back after the newer", 2, 1, Newest::undone, true, {"undone", "undone"}, 0},
      {"a write's leftover mark", 1, 0, Newest::asWritten, true, {"committed"}, 1},
      {"an older row's bytes", 2, 1, Newest::asWritten, true, {"committed", "committed"}, 2},
      {"not marked", 1, 1, Newest::asWritten, false, {"committed"}, 1},
      {"its bytes on another disk", 1, 1, Newest::asWritten, true, {"committed"}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string song = dir.file("Song.mp3");
    const std::string folder = dir.file("journal");
    {
      UndoJournal journal(folder, kCap, test::unknownFreeSpace);
      std::vector<std::string> before;
      test::writeFile(song, kBefore);
      for (int n = 1; n <= c.writes; ++n) {
        before.push_back(test::textOf(song));
        ASSERT_TRUE(journal.performWrite(song, UndoJournal::BackupPolicy::full, "batch-A",
                                         JournalTime{}, test::appending(" +" + std::to_string(n))));
      }
      if (c.onDisk > 0) test::writeFile(song, before[static_cast<std::size_t>(c.onDisk - 1)]);
      const std::int64_t newest = c.writes;
      if (c.newest == Newest::undone) {
        journal.setStatus(newest, Status::undone);
        journal.freeBackup(*journal.operation(newest));
      } else if (c.newest == Newest::undoneWithBackup) {
        journal.setStatus(newest, Status::undone);
      }
      if (c.marked)
        journal.db().exec("INSERT INTO inflight_writes (path) VALUES ('" + song + "');");
      if (c.diskAway) {
        journal.db().exec("UPDATE operation_mounts SET mount_point='" + dir.path() + "';");
      }
    }
    const std::string content = test::textOf(song);
    UndoJournal journal(folder, kCap, test::unknownFreeSpace);
    EXPECT_EQ(test::texts(journal.db(), "SELECT status FROM operations ORDER BY id;"), c.statuses);
    EXPECT_EQ(test::namesIn(journal.backupsDir()).size(), c.backupsLeft);
    EXPECT_EQ(test::textOf(song), content);
    // A mark waits for its disk.
    EXPECT_EQ(test::texts(journal.db(), "SELECT path FROM inflight_writes;").empty(), !c.diskAway);
  }
}

}  // namespace
}  // namespace orv

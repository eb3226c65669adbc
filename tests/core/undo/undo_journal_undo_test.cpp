#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "core/undo/journal_test_files.h"
#include "core/undo/journal_test_rows.h"
#include "support/orvellion_error.h"
#include "support/path_parts.h"
#include "testlib/private_mount.h"
#include "testlib/song_disk.h"
#include "testlib/temp_dir.h"
#include "undo/mount_table.h"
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
      // AMissingSongIsToldByWhereItWent has the disks that are told.
      {"file renamed, its disk not told",
       [](Library& lib, std::int64_t id, const UndoJournal::Operation& op) {
         lib.journal.db().exec("DELETE FROM operation_mounts;");
         std::filesystem::rename(op.path, op.path + ".moved");
         return id;
       },
       [](const std::string& path) { return OrvellionError::songGoneOrNotConnected(path); }},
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

// The undo of a song missing at its path, told by where it went: moved,
// renamed or deleted from its folder, or its folder from the disk, when the
// disk it was written on is there (also back on another device number);
// its disk not connected when nothing (or surely another disk or folder) is
// mounted where it was, bind mounts included, also when a file is at its
// path there (another song, or a copy of the song as written or as it was
// before): that file is neither changed nor taken for the song; both, where
// the disk there cannot be told from the one written on. Each keeps its row,
// its backup and its step, and goes back byte for byte once the song (or its
// disk) is back. Written again and set aside, it lets the older step be
// undone. The disks are folders of a private tmpfs `store`; the older song
// lies outside them.
TEST(JournalUndo, AMissingSongIsToldByWhereItWent) {
  using Kind = test::SongDisk::Kind;
  using Expected = OrvellionError (*)(std::string);
  // The song's disk, its path, its bytes as last written, and the journal.
  struct Rig {
    test::SongDisk& disk;
    std::string song;
    std::string written;
    UndoJournal& journal;
    std::string elsewhere;  // the bytes at the song's path while its disk is away
    std::string on(const char* name) const { return disk.mountPoint() + "/" + name; }
  };
  using Change = std::function<bool(Rig&)>;
  const auto rename = [](const char* from, const char* to) -> Change {
    return [=](Rig& rig) {
      std::filesystem::create_directories(PathParts::parentFolder(rig.on(to)));
      std::filesystem::rename(rig.on(from), rig.on(to));
      return true;
    };
  };
  const auto then = [](Change first, Change second) -> Change {
    return [=](Rig& rig) { return first(rig) && second(rig); };
  };
  const Change pullOut = [](Rig& rig) { return rig.disk.pullOut(); };
  const Change plugIn = [](Rig& rig) { return rig.disk.plugIn(); };
  // Plugged in again, on another device number.
  const Change replug = [](Rig& rig) {
    const std::string device = MountTable::deviceOf(rig.disk.mountPoint());
    return rig.disk.pullOut() && rig.disk.plugIn() &&
           MountTable::deviceOf(rig.disk.mountPoint()) != device;
  };
  const Change forgetDisks = [](Rig& rig) {
    rig.journal.db().exec("DELETE FROM operation_mounts;");
    return true;
  };
  // Its disk pulled out, and a file at its path on another disk mounted
  // there (or on the disk below the empty mount point); once that file is
  // checked unchanged, its disk is back.
  enum class Held { anotherSong, theSongAsWritten, theSongBefore };
  const auto elsewhere = [](bool mounted, Held held) -> Change {
    return [=](Rig& rig) {
      if (!rig.disk.pullOut()) return false;
      if (mounted && ::mount("tmpfs", rig.disk.mountPoint().c_str(), "tmpfs", 0, nullptr) != 0) {
        return false;
      }
      rig.elsewhere = held == Held::anotherSong        ? "another song"
                      : held == Held::theSongAsWritten ? rig.written
                                                       : "original audio";
      std::filesystem::create_directories(PathParts::parentFolder(rig.song));
      test::writeFile(rig.song, rig.elsewhere);
      return true;
    };
  };
  const auto backFromElsewhere = [](bool mounted) -> Change {
    return [=](Rig& rig) {
      const std::string folder = PathParts::parentFolder(rig.song);
      return test::textOf(rig.song) == rig.elsewhere && test::namesIn(folder).size() == 1 &&
             (!mounted || rig.disk.pullOut()) && rig.disk.plugIn();
    };
  };
  const Change putBack = [](Rig& rig) {
    std::filesystem::create_directories(PathParts::parentFolder(rig.song));
    test::writeFile(rig.song, rig.written);
    return true;
  };
  struct Case {
    const char* name;
    Kind kind;
    bool boundBelow;   // the mount point is a folder of the store itself
    const char* song;  // below the mount point
    Change gone;
    Change back;
    Expected expected;
  };
  const Case cases[] = {
      {"renamed in place", Kind::bound, false, "Album/Song.flac",
       rename("Album/Song.flac", "Album/01 Song.flac"),
       rename("Album/01 Song.flac", "Album/Song.flac"), &OrvellionError::songGone},
      {"moved to another folder", Kind::bound, false, "Album/Song.flac",
       rename("Album/Song.flac", "Artist/Album/Song.flac"),
       rename("Artist/Album/Song.flac", "Album/Song.flac"), &OrvellionError::songGone},
      {"its folder renamed", Kind::bound, false, "Artist/Album/Song.flac",
       rename("Artist", "Tidied"), rename("Tidied", "Artist"), &OrvellionError::songFolderGone},
      {"its folder deleted", Kind::bound, false, "Album/Song.flac",
       [](Rig& rig) { return std::filesystem::remove_all(rig.on("Album")) > 0; }, putBack,
       &OrvellionError::songFolderGone},
      {"its disk away, the mount point left empty", Kind::bound, false, "Album/Song.flac", pullOut,
       plugIn, &OrvellionError::songFolderNotConnected},
      {"its disk away, the song at the disk's top", Kind::bound, false, "Song.flac", pullOut,
       plugIn, &OrvellionError::songFolderNotConnected},
      {"its disk away, the mount point removed", Kind::bound, false, "Album/Song.flac",
       then(pullOut, [](Rig& rig) { return std::filesystem::remove(rig.disk.mountPoint()); }),
       plugIn, &OrvellionError::songFolderNotConnected},
      {"a bound folder on the same device unmounted", Kind::bound, true, "Album/Song.flac", pullOut,
       plugIn, &OrvellionError::songFolderNotConnected},
      {"another disk mounted there", Kind::bound, false, "Album/Song.flac",
       then(pullOut,
            [](Rig& rig) {
              return ::mount("tmpfs", rig.disk.mountPoint().c_str(), "tmpfs", 0, nullptr) == 0 &&
                     std::filesystem::create_directory(rig.on("Album"));
            }),
       then(pullOut, plugIn), &OrvellionError::songFolderNotConnected},
      {"another disk mounted there, another song at its path", Kind::bound, false,
       "Album/Song.flac", elsewhere(true, Held::anotherSong), backFromElsewhere(true),
       &OrvellionError::songFolderNotConnected},
      {"another disk mounted there, the song as written at its path", Kind::bound, false,
       "Album/Song.flac", elsewhere(true, Held::theSongAsWritten), backFromElsewhere(true),
       &OrvellionError::songFolderNotConnected},
      {"another disk mounted there, the song as it was at its path", Kind::bound, false,
       "Album/Song.flac", elsewhere(true, Held::theSongBefore), backFromElsewhere(true),
       &OrvellionError::songFolderNotConnected},
      {"its disk away, a file at its path below the empty mount point", Kind::bound, false,
       "Album/Song.flac", elsewhere(false, Held::theSongAsWritten), backFromElsewhere(false),
       &OrvellionError::songFolderNotConnected},
      {"back on another device number, the song renamed", Kind::overlay, false, "Album/Song.flac",
       then(replug, rename("Album/Song.flac", "Album/01 Song.flac")),
       rename("Album/01 Song.flac", "Album/Song.flac"), &OrvellionError::songGone},
      {"back on another device number, its folder renamed", Kind::overlay, false,
       "Artist/Album/Song.flac", then(replug, rename("Artist", "Tidied")),
       rename("Tidied", "Artist"), &OrvellionError::songFolderGone},
      {"a disk told by its device number alone, back without the song", Kind::ramfs, false,
       "Album/Song.flac",
       then(replug, [](Rig& rig) { return std::filesystem::create_directory(rig.on("Album")); }),
       putBack, &OrvellionError::songGoneOrNotConnected},
      {"renamed, written before its disk was recorded", Kind::bound, false, "Album/Song.flac",
       then(forgetDisks, rename("Album/Song.flac", "Album/01 Song.flac")),
       rename("Album/01 Song.flac", "Album/Song.flac"), &OrvellionError::songGoneOrNotConnected},
  };
  bool unavailable = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string store = dir.file("store");
    std::filesystem::create_directory(store);
    const std::string older = dir.file("Older.flac");
    const int result = test::runWithPrivateMount(store, "tmpfs", [&]() -> int {
      test::SongDisk disk(c.kind, store + "/disk",
                          c.boundBelow ? store + "/music" : dir.file("stick"));
      if (!disk.plugIn()) return test::kMountUnavailable;
      UndoJournal journal(dir.file("journal"), kCap, test::unknownFreeSpace);
      Rig rig{disk, disk.mountPoint() + "/" + c.song, {}, journal, {}};
      std::filesystem::create_directories(PathParts::parentFolder(rig.song));
      test::writeFile(rig.song, "original audio");
      test::writeFile(older, "older audio");
      const auto write = [&](const std::string& file, const std::string& batch) {
        const std::optional<std::int64_t> id = journal.performWrite(
            file, UndoJournal::BackupPolicy::full, batch, kAt, test::appending(" +tags"));
        if (file == rig.song) rig.written = test::textOf(file);
        return id.value_or(0);
      };
      // Fails with the case's error, and keeps the row, its backup and its step.
      const auto refused = [&](std::int64_t id, const Steps& steps) {
        const UndoJournal::GroupUndoResult result = journal.undo({id}, false);
        return result.restored.empty() && result.failed.size() == 1 &&
               result.failed[0].orvellionError() == c.expected(rig.song) &&
               journal.operation(id)->status == Status::committed &&
               test::namesIn(journal.backupsDir()).size() == 2 && journal.undoSteps() == steps;
      };
      const std::int64_t first = write(older, "batch-A");
      const std::int64_t id = write(rig.song, "batch-B");
      if (!first || !id) return 1;
      if (!c.gone(rig)) return 11;
      if (!refused(id, Steps{{first}, {id}})) return 2;
      // The step stays: once the song is back, it goes back.
      if (!c.back(rig)) return 12;
      if (journal.undo({id}, false).restored != Ids{id}) return 3;
      if (test::textOf(rig.song) != "original audio") return 4;
      // Set aside (Leave As Is), it lets the older step be undone.
      const std::int64_t again = write(rig.song, "batch-C");
      if (!again || !c.gone(rig)) return 5;
      if (!refused(again, Steps{{first}, {again}})) return 6;
      if (journal.setAside({again}) != Ids{again}) return 7;
      if (journal.undoSteps() != Steps{{first}}) return 8;
      if (journal.undo({first}, false).restored != Ids{first}) return 9;
      return test::textOf(older) == "older audio" ? 0 : 10;
    });
    if (result == test::kMountUnavailable) {
      unavailable = true;
      continue;
    }
    EXPECT_EQ(result, 0);
  }
  if (unavailable) GTEST_SKIP() << "the system let some disks not be mounted";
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

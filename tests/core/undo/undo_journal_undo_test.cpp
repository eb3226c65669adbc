#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/undo/journal_test_files.h"
#include "core/undo/journal_test_rows.h"
#include "support/orvellion_error.h"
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

}  // namespace
}  // namespace orv

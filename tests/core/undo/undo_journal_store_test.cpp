/*
 * Exercises the journal's storage layer: setting up and reopening the folder, refusing unknown
 * schema versions, reading rows back, changing their status, rolling back, and encoding file
 * attributes. Most tests insert the same sample row, act through the journal, then look at the
 * result with plain SQL on its connection or after closing and opening it again. Opening is itself
 * a step with effects, since it settles rows left in the written state, so the point at which a
 * journal is destroyed and recreated matters. The last tests cover which backup names and data
 * folders are accepted.
 */
#include "undo/undo_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "core/undo/journal_test_rows.h"
#include "safety/file_identity_reader.h"
#include "support/hashing.h"
#include "support/orvellion_error.h"
#include "testlib/temp_dir.h"
#include "undo/journal_location.h"

namespace orv {
namespace {

using test::TempDir;
using Status = UndoJournal::OperationStatus;

using test::kCap;

// The mask keeps the set-id and sticky bits along with the permissions, so a comparison with 0700
// also fails if one of those is set. When stat fails the test is marked failed and the zeroed
// struct gives 0.
std::uint32_t permissionsOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Values are read as text whatever their SQL type, which is why counts are compared with strings
// such as "1".
std::vector<std::string> column(SQLiteDB& db, const std::string& sql) {
  std::vector<std::string> values;
  Statement s = db.prepare(sql);
  while (s.step()) values.push_back(s.text(0));
  return values;
}

UndoJournal::Operation sampleOperation() {
  UndoJournal::Operation op;
  op.batchId = "batch-1";
  // The fractions .25 here and .5 below are exact in binary, so the times can be compared for
  // equality after a trip through the database.
  op.createdAt = fromUnixSeconds(1700000000.25);
  op.path = "/music/Song.mp3";
  op.volumeID = "8:1";
  op.inode = 0xFFFF'FFFF'FFFF'FFF0ull;  // beyond the signed range
  op.mode = 0644;
  // Above 2,147,483,647, so an id squeezed through a signed 32-bit integer would come back
  // changed.
  op.uid = 4'000'000'000u;
  op.gid = 100;
  op.birthtime = fromUnixSeconds(1600000000.5);
  op.size = 12345;
  op.beforeSHA = std::string(64, 'a');
  op.expectedAfterSHA = std::string(64, 'b');
  // An attribute with an empty value is not the same as no attribute, and both the name and the
  // emptiness have to survive.
  op.xattrs = {{"user.rating", {'5'}}, {"user.empty", {}}};
  op.backupPath = "X.bak";
  op.backupSHA = std::string(64, 'a');
  op.backupBytes = 12345;
  // This row looks like an interrupted write, and no test here creates X.bak. Opening a journal
  // that holds it therefore turns it into needs_attention, so tests that want the written state
  // must read it before reopening.
  op.status = Status::written;
  return op;
}

TEST(UndoJournalStore, OpeningAnEmptyFolderSetsUpAPrivateJournal) {
  TempDir dir;
  // Several levels deep, so opening has to create the parent folders too, not just the last one.
  std::string folder = dir.file("data/Orvellion/Undo");
  {
    UndoJournal journal(folder, kCap);
    EXPECT_EQ(journal.backupsDir(), folder + "/backups");
    EXPECT_EQ(column(journal.db(), "SELECT value FROM schema_meta WHERE key='version';"),
              std::vector<std::string>{"1"});
    // The filter leaves out the tables and automatic indexes that SQLite names itself. Adding a
    // table or index to the schema means adding it to this sorted list.
    auto objects = column(journal.db(),
                          "SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
                          "ORDER BY name;");
    EXPECT_EQ(objects,
              (std::vector<std::string>{"idx_ops_batch", "idx_ops_status", "inflight_writes",
                                        "operation_mounts", "operations", "schema_meta"}));
    EXPECT_EQ(column(journal.db(), "PRAGMA integrity_check;"), std::vector<std::string>{"ok"});
    // Gives the reopening below a row to count. The block then closes the journal before the modes
    // on disk are checked.
    test::insertOperation(journal, sampleOperation());
  }
  for (const std::string& f : {dir.file("data/Orvellion"), folder, folder + "/backups"}) {
    EXPECT_EQ(permissionsOf(f), 0700u) << f;
  }
  EXPECT_EQ(permissionsOf(folder + "/undo.sqlite3"), 0600u);

  // Reopening keeps the rows and the one version row.
  UndoJournal again(folder, kCap);
  EXPECT_EQ(column(again.db(), "SELECT count(*) FROM operations;"), std::vector<std::string>{"1"});
  EXPECT_EQ(column(again.db(), "SELECT count(*) FROM schema_meta;"), std::vector<std::string>{"1"});
}

// The disk each write was made on is kept beside the rows. A history written
// before it was (without that table) opens with its rows as they were and
// gains the table; a record is read back as written, a second one for the
// same row replaces the first, and an aborted row takes its record along.
TEST(UndoJournalStore, TheDiskOfEachWriteIsKeptBesideTheRows) {
  TempDir dir;
  const std::string folder = dir.file("journal");
  std::int64_t id = 0;
  {
    UndoJournal journal(folder, kCap);
    id = test::insertOperation(journal, sampleOperation());
    // Puts the history in the state of one written without this table; only the next opening can
    // bring it back, as recordWrittenOn below needs it.
    journal.db().exec("DROP TABLE operation_mounts;");
  }
  UndoJournal journal(folder, kCap);
  EXPECT_EQ(journal.operation(id)->path, "/music/Song.mp3");
  EXPECT_EQ(journal.writtenOn(id), std::nullopt);
  const SongMount stick{"/media/ann/NO NAME", "/", "vfat", "/dev/sdb1", "8:17", std::nullopt,
                        "0000081100000000"};
  // Differs from the first record in both device number and uuid, so a record merged from the two
  // would not compare equal.
  SongMount back = stick;
  back.device = "8:33";
  back.uuid = "A1B2-C3D4";
  journal.recordWrittenOn(id, stick);
  EXPECT_EQ(journal.writtenOn(id), stick);
  journal.recordWrittenOn(id, back);
  EXPECT_EQ(journal.writtenOn(id), back);
  journal.abortEntry(id);
  EXPECT_EQ(column(journal.db(), "SELECT count(*) FROM operation_mounts;"),
            std::vector<std::string>{"0"});
}

TEST(UndoJournalStore, SchemaVersions) {
  struct Case {
    const char* stored;
    std::optional<std::string> refusal;  // absent: opens
  };
  // A stored number up to 1 opens, sign included, and a higher one is refused as newer. Twenty
  // nines do not fit in 64 bits, so that value is reported as not a number instead of as a newer
  // schema.
  const Case cases[] = {
      {"1", std::nullopt},
      {"0", std::nullopt},
      {"+1", std::nullopt},
      {"2", "the undo history was written by a newer version of Orvellion (schema 2)"},
      {"17", "the undo history was written by a newer version of Orvellion (schema 17)"},
      {"abc", "the undo history's schema version is not a number (\"abc\")"},
      {"", "the undo history's schema version is not a number (\"\")"},
      {"99999999999999999999",
       "the undo history's schema version is not a number (\"99999999999999999999\")"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::int64_t rowId;
    {
      UndoJournal journal(dir.path(), kCap);
      rowId = test::insertOperation(journal, sampleOperation());
      // The journal is first created normally and only then given the case's version, so a refusal
      // can come from nothing but that value. The block closes it before the attempts.
      Statement set = journal.db().prepare("UPDATE schema_meta SET value=? WHERE key='version';");
      set.bind(1, c.stored);
      set.step();
    }
    for (int attempt = 0; attempt < 2; ++attempt) {  // a refusal is stable, not a wedge
      try {
        UndoJournal journal(dir.path(), kCap);
        // For versions that open, the second attempt meets a row already settled by the first and
        // must leave it in the same state.
        EXPECT_FALSE(c.refusal) << c.stored << ": opened";
        // Opening settled the interrupted write (its backup file is missing).
        EXPECT_EQ(journal.operation(rowId)->status, Status::needsAttention);
      } catch (const OrvellionError& e) {
        ASSERT_TRUE(c.refusal) << c.stored << ": " << e.what();
        EXPECT_EQ(e, OrvellionError::journalUnavailable(*c.refusal));
      }
    }
    // A refused history is left exactly as it was (no row settled), and the
    // file is not locked.
    SQLiteDB db(dir.file("undo.sqlite3"));
    EXPECT_EQ(column(db, "SELECT status FROM operations;"),
              std::vector<std::string>{c.refusal ? "written" : "needs_attention"});
    // Opening does not normalise the value either: "0" and "+1" stay as they were stored.
    EXPECT_EQ(column(db, "SELECT value FROM schema_meta;"), std::vector<std::string>{c.stored});
    // BEGIN IMMEDIATE takes the write lock at once, so it would fail if a refused constructor had
    // left a connection holding a lock.
    EXPECT_NO_THROW(db.exec("BEGIN IMMEDIATE; COMMIT;"));
  }
}

TEST(UndoJournalStore, RowsReadBackAsWritten) {
  TempDir dir;
  UndoJournal journal(dir.path(), kCap);
  UndoJournal::Operation op = sampleOperation();
  // The id is assigned on insertion and has to be copied back before the whole rows can be
  // compared.
  op.id = test::insertOperation(journal, op);
  EXPECT_EQ(journal.operation(op.id), op);
  EXPECT_EQ(journal.operation(op.id + 100), std::nullopt);

  // Absent values must come back as absent, not as empty strings, zeros or a date at the epoch.
  UndoJournal::Operation bare = sampleOperation();
  bare.birthtime.reset();
  bare.expectedAfterSHA.reset();
  bare.backupPath.reset();
  bare.backupSHA.reset();
  bare.backupBytes.reset();
  bare.xattrs.clear();
  bare.id = test::insertOperation(journal, bare);
  EXPECT_EQ(journal.operation(bare.id), bare);

  // The third argument stores a status text that no enum value has. It reads as needsAttention, a
  // state that is not undoable, so an unknown word never passes for a committed row.
  std::int64_t odd = test::insertOperation(journal, sampleOperation(), "half-done");
  EXPECT_EQ(journal.operation(odd)->status, Status::needsAttention);

  // Dates far outside any clock's range read as the nearest date it holds.
  journal.db().exec("UPDATE operations SET created_at=1e300, birthtime=-1e300 WHERE id=" +
                    std::to_string(odd) + ";");
  auto far = journal.operation(odd);
  // Only a bound is checked, as the nearest date depends on the clock's own range; 4e9 seconds
  // lies past the year 2090.
  EXPECT_GT(far->createdAt, fromUnixSeconds(4e9));
  EXPECT_LT(far->birthtime, fromUnixSeconds(-4e9));
}

TEST(UndoJournalStore, StatusChanges) {
  TempDir dir;
  UndoJournal journal(dir.path(), kCap);
  std::int64_t id = test::insertOperation(journal, sampleOperation());
  journal.setStatus(id, Status::committed);
  EXPECT_EQ(column(journal.db(), "SELECT status FROM operations;"),
            std::vector<std::string>{"committed"});
  // Status and backup columns change in one call. The three backup values go together, while the
  // digest of the song before the write stays.
  journal.setStatusAndDropBackupColumns(id, Status::needsAttention);
  auto op = journal.operation(id);
  EXPECT_EQ(column(journal.db(), "SELECT status FROM operations;"),
            std::vector<std::string>{"needs_attention"});
  EXPECT_EQ(op->backupPath, std::nullopt);
  EXPECT_EQ(op->backupSHA, std::nullopt);
  EXPECT_EQ(op->backupBytes, std::nullopt);
  EXPECT_EQ(op->beforeSHA, sampleOperation().beforeSHA);

  // Promotion at opening takes only a written row.
  std::int64_t written = test::insertOperation(journal, sampleOperation());
  journal.promote(written, std::string(64, 'c'));
  EXPECT_EQ(journal.operation(written)->status, Status::committed);
  EXPECT_EQ(journal.operation(written)->afterSHA, std::string(64, 'c'));
  try {
    // A different digest is offered this time, so the check after the catch can tell a refused
    // promotion from one that reported an error but still wrote.
    journal.promote(written, std::string(64, 'd'));
    FAIL() << "promoted a committed row";
  } catch (const OrvellionError& e) {
    EXPECT_EQ(e, OrvellionError::journalUnavailable("recovery could not promote undo entry #" +
                                                    std::to_string(written) +
                                                    ": the row was not in the 'written' state"));
  }
  EXPECT_EQ(journal.operation(written)->afterSHA, std::string(64, 'c'));
}

TEST(UndoJournalStore, FailedChangeIsRolledBack) {
  TempDir dir;
  UndoJournal journal(dir.path(), kCap);
  std::int64_t id = test::insertOperation(journal, sampleOperation());
  // The first statement is valid and would mark the row undone; the second names a table that does
  // not exist. Reading written afterwards shows that the first was taken back as well.
  EXPECT_THROW(journal.writeTransaction([&] {
    journal.db().exec("UPDATE operations SET status='undone';");
    journal.db().exec("INSERT INTO nope VALUES (1);");
  }),
               OrvellionError);
  EXPECT_EQ(journal.operation(id)->status, Status::written);
  EXPECT_NO_THROW(journal.setStatus(id, Status::committed));  // no transaction left open
}

// A refused change leaves the database answering; a closed connection, or a
// file overwritten by something that is not a database, does not.
TEST(UndoJournalStore, TheDatabaseAnswersUntilItIsClosedOrNoLongerADatabase) {
  TempDir dir;
  {
    UndoJournal journal(dir.path(), kCap);
    test::insertOperation(journal, sampleOperation());
    // The error concerns this one statement, so the connection stays usable, unlike after the
    // close below.
    EXPECT_THROW(journal.db().exec("INSERT INTO nope VALUES (1);"), OrvellionError);
    EXPECT_TRUE(journal.databaseAnswers());
    journal.db().close();
    EXPECT_FALSE(journal.databaseAnswers());
  }
  UndoJournal journal(dir.path(), kCap);
  ASSERT_TRUE(journal.databaseAnswers());
  // The file is replaced under an open connection that has just answered. A SQLite file starts
  // with a fixed header, which a run of x's lacks, so the probe notices only if it really reads
  // the file.
  test::writeFile(journal.databasePath(), std::string(8192, 'x'));
  EXPECT_FALSE(journal.databaseAnswers());
}

TEST(UndoJournalStore, AttributeBlobs) {
  // No attributes still encode to a blob with content, an empty property list, so the stored value
  // is not an empty one.
  EXPECT_FALSE(UndoJournal::encodeXattrs({}).empty());
  EXPECT_TRUE(UndoJournal::decodeXattrs(UndoJournal::encodeXattrs({})).empty());
  // The right magic followed by bytes that do not form a property list. Decoding gives no
  // attributes instead of throwing, as it does for an empty blob, whereas encoding is strict and
  // throws.
  const std::vector<std::uint8_t> garbage = {'b', 'p', 'l', 'i', 's', 't', '0', '0', 1, 2, 3};
  EXPECT_TRUE(UndoJournal::decodeXattrs(garbage).empty());
  EXPECT_TRUE(UndoJournal::decodeXattrs({}).empty());
  try {
    // The byte 0xFF never occurs in UTF-8, so the name cannot be stored as a property list string.
    // The length of 6 is the five characters of "user." plus that byte.
    UndoJournal::encodeXattrs({{std::string("user.\xff", 6), {1}}});
    FAIL() << "encoded a name that is not text";
  } catch (const OrvellionError& e) {
    EXPECT_EQ(e.kind(), OrvellionError::Kind::journalUnavailable);
  }
}

// The stored blobs are ordinary binary property lists: an independent reader
// finds in them the attributes that were on the file.
TEST(UndoJournalStore, AttributeBlobsDecodeWithPlistlib) {
  TempDir dir;
  std::string song = dir.file("song.mp3");
  test::writeFile(song, "audio");
  // The values include an empty one and bytes such as 0, 10 and 13 that text handling would cut
  // short or translate, and one name is not ASCII. The temporary folder must be on a file system
  // that supports user attributes.
  FileIdentityReader::setXattrs({{"user.comment", {'h', 'i'}},
                                 {"user.empty", {}},
                                 {"user.bin\xC3\xA9", {0, 255, 10, 13}},
                                 {"user.xdg.origin.url", {'h', 't', 't', 'p', ':'}}},
                                song);
  Xattrs onFile = FileIdentityReader::listXattrs(song);
  // Makes sure all four were really set, since the expected output is built from this list and
  // would otherwise shrink along with it.
  ASSERT_EQ(onFile.size(), 4u);
  {
    UndoJournal journal(dir.file("journal"), kCap);
    UndoJournal::Operation op = sampleOperation();
    op.xattrs = onFile;
    test::insertOperation(journal, op);
  }
  // Names and values are printed as hex so that no byte can break a line. Sorting by code point
  // equals byte order for UTF-8, and onFile has to iterate in that order for the outputs to match.
  // A failed assert exits with a nonzero code.
  const std::string script =
      "import sqlite3, plistlib, sys\n"
      "db = sqlite3.connect(sys.argv[1])\n"
      "blob = db.execute('SELECT xattrs FROM operations').fetchone()[0]\n"
      "assert blob.startswith(b'bplist00')\n"
      "for k, v in sorted(plistlib.loads(blob).items()):\n"
      "    assert isinstance(v, bytes)\n"
      "    print(k.encode('utf-8').hex(), v.hex())\n";
  std::string output;
  ASSERT_EQ(test::runProgram({"/usr/bin/python3", "-c", script, dir.file("journal/undo.sqlite3")},
                             &output),
            0);
  std::ostringstream expected;
  // Mirrors the script's print: lower-case hex, one space, and for an empty value a line that ends
  // in that space.
  for (const auto& [name, value] : onFile) {
    expected << Hashing::hex(
                    std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()))
             << " " << Hashing::hex(value) << "\n";
  }
  EXPECT_EQ(output, expected.str());
}

TEST(UndoJournalStore, BackupFilesStayInsideTheBackupsFolder) {
  TempDir dir;
  UndoJournal journal(dir.path(), kCap);
  EXPECT_EQ(journal.backupFilePath("A.bak"), dir.path() + "/backups/A.bak");
  // A backup name must be a single plain file name. Even "a/b.bak", which would stay inside the
  // folder, is refused, so the check does not depend on resolving paths.
  for (const char* name : {"", ".", "..", "../undo.sqlite3", "/etc/passwd", "a/b.bak"}) {
    EXPECT_EQ(journal.backupFilePath(name), std::nullopt) << name;
  }
}

TEST(JournalLocation, DataFolderFollowsXdg) {
  using O = std::optional<std::string>;
  struct Case {
    O xdg, home, expected;
  };
  // A relative or empty XDG value counts as unset and falls back to the home folder. An empty home
  // counts as unset too, and then there is no data folder, rather than one at "/.local/share".
  const Case cases[] = {
      {"/x/data", "/home/u", "/x/data"},
      {"relative/data", "/home/u", "/home/u/.local/share"},
      {"", "/home/u", "/home/u/.local/share"},
      {std::nullopt, "/home/u", "/home/u/.local/share"},
      {std::nullopt, std::nullopt, std::nullopt},
      {std::nullopt, "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JournalLocation::dataFolder(c.xdg, c.home), c.expected)
        << c.xdg.value_or("-") << " " << c.home.value_or("-");
  }
  EXPECT_EQ(JournalLocation::undoFolder("/x/data"), "/x/data/Orvellion/Undo");
}

}  // namespace
}  // namespace orv

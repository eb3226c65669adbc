/*
 * Exercises the SQLite wrapper on real database files in temporary folders: how absent values are
 * bound, when errors surface and how they are worded, and which settings a new connection has. A
 * statement is prepared from an open SQLiteDB, bound by parameter numbers that start at 1, then
 * stepped; its columns are read by numbers that start at 0. Failing calls go through one helper
 * that turns the thrown OrvellionError into its text, so wording is compared exactly.
 */
#include "undo/sqlite_db.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/orvellion_error.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

using test::TempDir;

// Fails the test without stopping it if the kind is wrong or nothing is thrown; the empty text
// returned then also fails the caller's comparison. Other exception types pass through.
std::string failureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const OrvellionError& e) {
    EXPECT_EQ(e.kind(), OrvellionError::Kind::journalUnavailable);
    return e.text();
  }
  ADD_FAILURE() << "no failure";
  return {};
}

TEST(SQLiteDB, AbsentValuesBindNullAndAnEmptyBlobStaysABlob) {
  TempDir dir;
  SQLiteDB db(dir.file("t.sqlite3"));
  db.exec("CREATE TABLE t (a, b, c, d);");
  {
    Statement insert = db.prepare("INSERT INTO t VALUES (?,?,?,?);");
    insert.bind(1, std::optional<std::string>());
    insert.bind(2, std::optional<std::int64_t>());
    insert.bind(3, std::optional<double>());
    insert.bind(4, std::optional<std::vector<std::uint8_t>>());
    // False means the statement finished without yielding a row, not that the insert failed;
    // failures are thrown.
    EXPECT_FALSE(insert.step());
  }
  {
    Statement insert = db.prepare("INSERT INTO t VALUES (?,?,?,?);");
    insert.bind(1, "text");
    insert.bind(2, std::int64_t{-5});
    insert.bind(3, 2.5);
    // SQLite binds NULL when a blob's data pointer is null, which an empty vector's may be, so
    // this case needs its own check.
    insert.bind(4, std::optional(std::vector<std::uint8_t>{}));
    EXPECT_FALSE(insert.step());
  }
  Statement select =
      db.prepare("SELECT typeof(a), typeof(b), typeof(c), typeof(d), d FROM t ORDER BY rowid;");
  ASSERT_TRUE(select.step());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(select.text(i), "null");
  EXPECT_EQ(select.blob(4), std::nullopt);
  ASSERT_TRUE(select.step());
  EXPECT_EQ(select.text(0), "text");
  EXPECT_EQ(select.text(1), "integer");
  EXPECT_EQ(select.text(2), "real");
  EXPECT_EQ(select.text(3), "blob");
  EXPECT_EQ(select.blob(4), std::vector<std::uint8_t>{});
  EXPECT_FALSE(select.step());
}

TEST(SQLiteDB, FirstRefusedBindStopsTheStep) {
  TempDir dir;
  SQLiteDB db(dir.file("t.sqlite3"));
  db.exec("CREATE TABLE t (a);");
  Statement insert = db.prepare("INSERT INTO t VALUES (?);");
  insert.bind(5, "x");              // out of range
  insert.bind(7, std::int64_t{1});  // also refused, not reported
  // The bind calls themselves do not throw; the first error is held until step(), which throws
  // before inserting, so the count below is 0.
  EXPECT_EQ(failureOf([&] { insert.step(); }), "bind failed at parameter 5 (SQLite code 25)");
  Statement count = db.prepare("SELECT count(*) FROM t;");
  ASSERT_TRUE(count.step());
  EXPECT_EQ(count.int64(0), 0);
}

TEST(SQLiteDB, FailureTexts) {
  TempDir dir;
  EXPECT_EQ(failureOf([&] { SQLiteDB db(dir.file("no/such/folder/t.sqlite3")); }),
            "unable to open database file");

  SQLiteDB db(dir.file("t.sqlite3"));
  // The first statement takes effect although the second fails, and the inserts below rely on
  // table a existing.
  const std::string script = "CREATE TABLE a (x UNIQUE); INSERT INTO nope VALUES (1);";
  EXPECT_EQ(failureOf([&] { db.exec(script); }), "no such table: nope [" + script + "]");
  EXPECT_EQ(failureOf([&] { db.prepare("SELEC 1;"); }),
            "prepare [SELEC 1;]: near \"SELEC\": syntax error");

  db.exec("INSERT INTO a VALUES (1);");
  Statement duplicate = db.prepare("INSERT INTO a VALUES (1);");
  // 19 is SQLite's primary code for a constraint violation, here the UNIQUE column.
  EXPECT_EQ(failureOf([&] { duplicate.step(); }), "step failed (19)");
  // The connection stays usable after a failed statement.
  EXPECT_NO_THROW(db.exec("INSERT INTO a VALUES (2);"));
  EXPECT_EQ(db.changes(), 1);
}

// A database that may not grow stands for a disk with no room left: SQLite
// answers both with the same code (SQLITE_FULL, 13).
void capAtCurrentSize(SQLiteDB& db) {
  // Call this only after the schema exists, since creating a table needs new pages. SQLite keeps
  // the limit per connection, so the writes must use this same db.
  Statement pages = db.prepare("PRAGMA page_count;");
  ASSERT_TRUE(pages.step());
  db.exec("PRAGMA max_page_count=" + std::to_string(pages.int64(0)) + ";");
}

TEST(SQLiteDB, AFullDiskIsToldByTheFolderOfTheDatabase) {
  TempDir dir;
  const std::string folder = dir.file("Undo");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  SQLiteDB db(folder + "/t.sqlite3");
  db.exec("CREATE TABLE t (x);");
  capAtCurrentSize(db);
  const std::string told =
      "the disk that holds it (" + folder + ") is full.  Free up some space on that disk.";
  struct Case {
    const char* name;
    std::function<void()> write;
  };
  const Case cases[] = {
      {"statement",
       [&] {
         Statement insert = db.prepare("INSERT INTO t VALUES (?);");
         // 20000 bytes need several new pages at SQLite's default 4096-byte page size, while the
         // single integer inserted at the end fits in a page already there.
         insert.bind(1, std::optional(std::vector<std::uint8_t>(20000, 7)));
         insert.step();
       }},
      {"script", [&] { db.exec("INSERT INTO t VALUES (zeroblob(20000));"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failureOf(c.write), told);
  }
  EXPECT_EQ(OrvellionError::journalUnavailable(told).message(),
            "The undo history is unavailable: the disk that holds it (" + folder +
                ") is full.  Free up some space on that disk.");
  // A row that fits is still written.
  EXPECT_NO_THROW(db.exec("INSERT INTO t VALUES (1);"));
}

TEST(SQLiteDB, OpensWithDurableSettings) {
  TempDir dir;
  SQLiteDB db(dir.file("t.sqlite3"));
  struct Case {
    const char* pragma;
    std::string expected;
  };
  // SQLite reports synchronous FULL as 2. Foreign key enforcement is set per connection and is
  // normally off by default, so it is checked on the opened connection.
  for (const Case& c : {Case{"PRAGMA journal_mode;", "delete"}, Case{"PRAGMA synchronous;", "2"},
                        Case{"PRAGMA foreign_keys;", "1"}}) {
    Statement s = db.prepare(c.pragma);
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.text(0), c.expected) << c.pragma;
  }
}

}  // namespace
}  // namespace orv

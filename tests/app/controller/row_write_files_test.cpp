#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "controller/journal_access.h"
#include "controller/row_write.h"
#include "model/tag_diff.h"
#include "safety/stamped_tag_reads.h"
#include "tagging/file_tag_engine.h"
#include "testlib/audio_tools.h"
#include "testlib/permission_bound.h"
#include "testlib/temp_dir.h"

// One row's write on real files of every supported format, made at test
// time: what is written, what undo gives back, and what is refused.
namespace orv {
namespace {

using test::TempDir;

const std::vector<std::string> kFormats{"mp3", "m4a", "flac", "wav", "aiff"};

std::vector<std::string> hiddenNamesIn(const std::string& folder) {
  std::vector<std::string> hidden;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (name.starts_with(".")) hidden.push_back(name);
  }
  return hidden;
}

TagSet oldTags() {
  TagSet tags;
  tags.title = "Old Title";
  tags.artist = "Old Artist";
  tags.album = "Old Album";
  tags.genre = "Jazz";
  tags.year = 1999;
  tags.trackNumber = 1;
  return tags;
}

class RowWriteFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    songs_ = dir_.file("songs");
    std::filesystem::create_directories(songs_);
    journal_ = openJournal();
  }

  JournalAccess openJournal() {
    return JournalAccess::open(dir_.file("journal"), [] { return std::int64_t{1} << 40; });
  }

  // A song with the old tags, read as the review list reads it.
  std::string song(const std::string& ext) {
    const std::string path = songs_ + "/song." + ext;
    if (!test::makeAudioFile(path)) ADD_FAILURE() << "ffmpeg could not make " << ext;
    FileTagEngine().write(oldTags(), path);
    return path;
  }

  RowWrite rowWrite(const std::string& path, const TagSet& tags) {
    RowWrite write;
    write.path = path;
    write.tags = tags;
    write.readStamp = reads_.stampOf(path);
    write.batchId = RowWrite::newBatchId();
    write.at = std::chrono::system_clock::now();
    write.songName = "Song";
    return write;
  }

  TempDir dir_;
  std::string songs_;
  JournalAccess journal_{std::string("unset")};
  FileTagEngine engine_;
  StampedTagReads reads_{std::make_shared<FileTagEngine>()};
};

// The proposal changes title, artist, album, year and track and keeps the
// genre: exactly those fields change in the file, read by the tag engine and
// by mutagen; undo gives back the very bytes of before.
TEST_F(RowWriteFiles, WritesThePromisedFieldsAndUndoRestoresTheBytes) {
  for (const std::string& ext : kFormats) {
    SCOPED_TRACE(ext);
    const std::string path = song(ext);
    const TagSet current = reads_.read(path);
    const std::vector<std::uint8_t> before = test::readFile(path);
    const auto mutagenBefore = test::mutagenTags(path);

    TagSet proposed = current;
    proposed.title = "New Title";
    proposed.artist = "Nové Umělkyně";
    proposed.album = "New Album";
    proposed.releaseDate = "2021";
    proposed.year = 2021;
    proposed.trackNumber = 7;
    proposed.trackTotal = 12;
    const TagDiff promised = TagDiff::between(TagNormalization::normalized(current),
                                              TagNormalization::normalized(proposed));
    ASSERT_FALSE(promised.contains(TagDiff::Field::genre));

    const RowWrite::Result result = rowWrite(path, proposed).run(journal_, engine_);
    ASSERT_EQ(result.outcome, RowWrite::Outcome::committed) << result.message;
    ASSERT_TRUE(result.entryId);

    const TagSet after = engine_.read(path);
    EXPECT_EQ(
        TagDiff::between(TagNormalization::normalized(current), TagNormalization::normalized(after))
            .changedFields,
        promised.changedFields);
    EXPECT_EQ(after.genre, "Jazz");
    auto mutagenAfter = test::mutagenTags(path);
    EXPECT_EQ(mutagenAfter["title"], std::vector<std::string>{"New Title"});
    EXPECT_EQ(mutagenAfter["artist"], std::vector<std::string>{"Nové Umělkyně"});
    EXPECT_EQ(mutagenAfter["album"], std::vector<std::string>{"New Album"});
    ASSERT_FALSE(mutagenAfter["date"].empty());
    EXPECT_TRUE(mutagenAfter["date"][0].starts_with("2021")) << mutagenAfter["date"][0];
    EXPECT_EQ(mutagenAfter["track"], std::vector<std::string>{"7/12"});
    EXPECT_EQ(mutagenAfter["genre"], mutagenBefore.at("genre"));
    EXPECT_TRUE(hiddenNamesIn(songs_).empty());

    const UndoJournal::GroupUndoResult undone = journal_.journal()->undo({*result.entryId}, false);
    ASSERT_EQ(undone.restored, std::vector<std::int64_t>{*result.entryId});
    EXPECT_EQ(test::readFile(path), before);
    std::filesystem::remove(path);
  }
}

// Another program changes the tags between the read and the apply: the row
// is refused with its own message, the file keeps what that program wrote,
// and the journal holds nothing of it.
TEST_F(RowWriteFiles, AFileChangedSinceItWasReadIsRefused) {
  struct Change {
    const char* what;
    std::function<void(const std::string&)> change;
  };
  const Change changes[] = {
      {"tags rewritten",
       [](const std::string& path) {
         TagSet other = oldTags();
         other.title = "Someone Else's Title";
         FileTagEngine().write(other, path);
       }},
      {"same size and time, other bytes",
       [](const std::string& path) {
         struct stat st {};
         ASSERT_EQ(::stat(path.c_str(), &st), 0);
         std::vector<std::uint8_t> bytes = test::readFile(path);
         bytes[bytes.size() - 1] ^= 0x01;
         test::writeFile(path, bytes);
         const timespec times[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
       }},
  };
  for (const std::string& ext : {std::string("mp3"), std::string("flac")}) {
    for (const Change& c : changes) {
      SCOPED_TRACE(ext + ": " + c.what);
      const std::string path = song(ext);
      TagSet proposed = reads_.read(path);
      proposed.title = "Proposed";
      c.change(path);
      const std::vector<std::uint8_t> theirs = test::readFile(path);
      const std::size_t stepsBefore = journal_.journal()->undoSteps().size();
      auto backups = [&] {
        return std::distance(std::filesystem::directory_iterator(journal_.journal()->backupsDir()),
                             {});
      };
      const auto backupsBefore = backups();

      const RowWrite::Result result = rowWrite(path, proposed).run(journal_, engine_);
      EXPECT_EQ(result.outcome, RowWrite::Outcome::failed);
      EXPECT_TRUE(result.changedSinceRead);
      EXPECT_EQ(result.message,
                "\u201CSong\u201D changed since Orvellion read it.  Nothing was changed.");
      EXPECT_EQ(test::readFile(path), theirs);
      EXPECT_EQ(journal_.journal()->undoSteps().size(), stepsBefore);
      EXPECT_TRUE(hiddenNamesIn(songs_).empty());
      EXPECT_EQ(backups(), backupsBefore);

      // Read again, the row writes.
      reads_.read(path);
      EXPECT_EQ(rowWrite(path, proposed).run(journal_, engine_).outcome,
                RowWrite::Outcome::committed);
      std::filesystem::remove(path);
    }
  }
}

// Failures of the pre-write check and of the engine leave the file, the
// folder and the journal as they were, with a message that ends saying so.
TEST_F(RowWriteFiles, FailuresLeaveEverythingAsItWas) {
  const std::string path = song("mp3");
  TagSet proposed = reads_.read(path);
  proposed.title = "Proposed";
  const std::vector<std::uint8_t> before = test::readFile(path);

  // A second hard link: refused before anything is opened.
  const std::string link = songs_ + "/link.mp3";
  ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
  RowWrite::Result refused = rowWrite(path, proposed).run(journal_, engine_);
  EXPECT_EQ(refused.outcome, RowWrite::Outcome::refused);
  EXPECT_EQ(refused.message,
            "Skipped a file with 2 hard links (editing it would break the other copies).  "
            "Nothing was changed.");
  std::filesystem::remove(link);

  // The engine fails on the hidden copy, naming it by path or by name as the
  // file tag engine does: the message names the song's own file.
  struct FailingEngine final : TagEngine {
    bool byName = false;
    TagSet read(const std::string&) const override { return {}; }
    void write(const TagSet&, const std::string& to) const override {
      if (byName) {
        throw OrvellionError::tagEngineFailure(
            "open " + std::filesystem::path(to).filename().string() + ": Permission denied");
      }
      throw OrvellionError::tagEngineFailure("write " + to + " refused");
    }
  } failing;
  RowWrite::Result failed = rowWrite(path, proposed).run(journal_, failing);
  EXPECT_EQ(failed.outcome, RowWrite::Outcome::failed);
  EXPECT_EQ(failed.message,
            "Could not read or write tags: write \u201CSong\u201D refused.  Nothing was changed.");
  failing.byName = true;
  failed = rowWrite(path, proposed).run(journal_, failing);
  EXPECT_EQ(
      failed.message,
      "Could not read or write tags: open song.mp3: Permission denied.  Nothing was changed.");

  // A read-only song, where the system enforces it (not for the superuser).
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    failed = rowWrite(path, proposed).run(journal_, engine_);
    EXPECT_EQ(failed.outcome, RowWrite::Outcome::failed);
    EXPECT_NE(failed.message.find("song.mp3"), std::string::npos) << failed.message;
    EXPECT_EQ(failed.message.find(".orvellion-"), std::string::npos) << failed.message;
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  }

  EXPECT_EQ(test::readFile(path), before);
  EXPECT_TRUE(hiddenNamesIn(songs_).empty());
  EXPECT_TRUE(journal_.journal()->undoSteps().empty());
  EXPECT_TRUE(std::filesystem::is_empty(journal_.journal()->backupsDir()));
}

// A song the user may not change, in a folder they cannot write or as a
// read-only file: its row names the song (and the folder), never the hidden
// copy, and keeps the system's words. Run bound by the permission bits, so
// that they refuse even the superuser.
TEST_F(RowWriteFiles, ASongTheUserMayNotChangeIsNamedInItsRow) {
  const std::string path = song("mp3");
  TagSet proposed = reads_.read(path);
  proposed.title = "Proposed";
  const std::vector<std::uint8_t> before = test::readFile(path);
  struct Case {
    std::string locked;  // the folder or the file made read-only
    std::string message;
  };
  const Case cases[] = {
      {songs_, "\u201CSong\u201D couldn't be changed: the folder " + songs_ +
                   " is not writable: Permission denied."},
      {path,
       "Could not read or write tags: open song.mp3: Permission denied.  Nothing was changed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locked);
    const mode_t mode = std::filesystem::is_directory(c.locked) ? 0555 : 0444;
    ASSERT_EQ(::chmod(c.locked.c_str(), mode), 0);
    const std::string report = dir_.file("report.txt");
    const int result = test::runBoundByPermissions([&] {
      // The child's own journal: the test's stays with the test.
      JournalAccess journal =
          JournalAccess::open(dir_.file("child journal"), [] { return std::int64_t{1} << 40; });
      const RowWrite::Result failed = rowWrite(path, proposed).run(journal, engine_);
      std::ofstream(report) << failed.message;
      return failed.outcome == RowWrite::Outcome::failed ? 0 : 10;
    });
    ASSERT_EQ(::chmod(c.locked.c_str(), mode | 0200), 0);
    if (result == test::kPowersKept) GTEST_SKIP() << "the permission powers cannot be given up";
    std::ifstream in(report);
    const std::string message((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(result, 0) << message;
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(test::readFile(path), before);
    EXPECT_TRUE(hiddenNamesIn(songs_).empty());
  }
}

// Once the journal is closed (at shutdown, or after it failed) no write
// touches a file: each is refused with the journal's problem.
TEST_F(RowWriteFiles, AClosedJournalRefusesEveryWrite) {
  const std::string path = song("flac");
  TagSet proposed = reads_.read(path);
  proposed.title = "Proposed";
  const std::vector<std::uint8_t> before = test::readFile(path);

  journal_.close("The undo history was closed.");
  EXPECT_FALSE(journal_.isOpen());
  EXPECT_EQ(journal_.problemLine(),
            "Undo history unavailable - applying is disabled. The undo history was closed.");
  const RowWrite::Result result = rowWrite(path, proposed).run(journal_, engine_);
  EXPECT_EQ(result.outcome, RowWrite::Outcome::refused);
  EXPECT_NE(result.message.find("The undo history was closed."), std::string::npos)
      << result.message;
  EXPECT_EQ(test::readFile(path), before);

  // A journal failure closes it too, keeping the failure's text, once its
  // database no longer answers; before that, the failure is one write's.
  JournalAccess other = openJournal();
  other.closeOnJournalFailure(OrvellionError::journalUnavailable("no undo entry #4"));
  EXPECT_TRUE(other.isOpen()) << "a missing row is not the journal's failure";
  other.closeOnJournalFailure(OrvellionError::journalUnavailable("step failed (19)"));
  EXPECT_TRUE(other.isOpen()) << "a refused row is not the journal's failure";
  test::writeFile(other.journal()->databasePath(), std::string(8192, 'x'));
  other.closeOnJournalFailure(OrvellionError::journalUnavailable("step failed (26)"));
  EXPECT_FALSE(other.isOpen());
  EXPECT_EQ(other.refusal(), "The undo history is unavailable: step failed (26)");
}

}  // namespace
}  // namespace orv

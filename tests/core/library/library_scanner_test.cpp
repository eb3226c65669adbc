/*
 * Runs LibraryScanner over real temporary folder trees while a fake tag engine supplies the tags,
 * so the walk is real but the tags are chosen by the test. Files are made with touch, the engine's
 * tables are filled before the scan, and the progress reports and the result are then compared
 * with the engine's own log of reads. The three numbers of a Summary are, in order, files counted,
 * files put on the worklist and files whose tags could not be read.
 */
#include "library/library_scanner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <mutex>

#include <gtest/gtest.h>

#include "support/orvellion_error.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using Summary = LibraryScanner::Summary;

// Answers from a table keyed by file name; a file missing from the table has
// good tags, and a name listed as broken cannot be read. Records every read.
class FakeTagEngine : public TagEngine {
 public:
  // Keyed by bare file name, so files of the same name in different folders get the same answer.
  std::map<std::string, TagSet> tagsByName;
  // Checked before the table, so a name in both still throws.
  std::set<std::string> unreadable;
  // Full paths in call order; mutable because read is const.
  mutable std::vector<std::string> reads;

  TagSet read(const std::string& from) const override {
    // Logged before the possible throw, so an unreadable file still counts as a read.
    reads.push_back(from);
    const std::string name = fs::path(from).filename().string();
    if (unreadable.count(name) > 0) throw OrvellionError::tagEngineFailure("broken " + name);
    if (auto it = tagsByName.find(name); it != tagsByName.end()) return it->second;
    return good();
  }
  void write(const TagSet&, const std::string&) const override {}

  // Tags that keep a file off the worklist; a test starts from these and spoils what it needs.
  static TagSet good() {
    TagSet tags;
    tags.title = "Song";
    tags.artist = "Nova Lark";
    tags.album = "Skylines";
    static const std::uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    tags.artworks = {Artwork(Bytes(png, sizeof png), Artwork::PictureType::frontCover)};
    return tags;
  }
  // A placeholder title is the single flaw, and it is enough to put the file on the worklist.
  static TagSet untitled() {
    TagSet tags = good();
    tags.title = "Track 01";
    return tags;
  }
};

struct Scan {
  LibraryScanner::Result result;
  std::vector<std::int64_t> reports;
};

// The default token has no stop source behind it, so such a scan runs to its end.
Scan runScan(const std::shared_ptr<FakeTagEngine>& engine, const std::string& folder,
             std::stop_token stop = {}) {
  Scan scan;
  scan.result = LibraryScanner(engine).scan(
      folder, [&scan](std::int64_t scanned) { scan.reports.push_back(scanned); }, stop);
  return scan;
}

// The content is irrelevant because the fake engine never opens the file; only the name and place
// matter.
void touch(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  test::writeFile(path, std::string("x"));
}

TEST(LibraryScanner, ReportsProgressEveryTwentyFiveFilesAndAtTheEnd) {
  struct Case {
    int files;
    std::vector<std::int64_t> reports;
  };
  // The closing report comes even when a periodic one has just given the same number: 50 files
  // report 25, 50 and 50 again, and an empty folder reports a single 0.
  const Case cases[] = {{60, {25, 50, 60}}, {3, {3}}, {0, {0}}, {50, {25, 50, 50}}};
  for (const Case& c : cases) {
    // A new folder for each case keeps the files of one case out of the next count.
    test::TempDir dir;
    for (int i = 0; i < c.files; ++i) {
      // Spread over nested folders: the count runs across them.
      touch(dir.file("d" + std::to_string(i % 3) + "/sub/" + std::to_string(i) + ".flac"));
    }
    auto engine = std::make_shared<FakeTagEngine>();
    const Scan scan = runScan(engine, dir.path());
    EXPECT_EQ(scan.reports, c.reports) << c.files;
    EXPECT_EQ(scan.result.summary, (Summary{c.files, 0, 0}));
    EXPECT_TRUE(scan.result.worklist.empty());
  }
}

TEST(LibraryScanner, AFolderThatCannotBeOpenedGivesNothingAndNoReport) {
  test::TempDir dir;
  touch(dir.file("song.mp3"));
  auto engine = std::make_shared<FakeTagEngine>();
  // A missing path, a plain file and an empty string. Unlike an empty folder, which reports 0,
  // these give no report at all.
  for (const std::string& folder : {dir.file("missing"), dir.file("song.mp3"), std::string()}) {
    const Scan scan = runScan(engine, folder);
    EXPECT_TRUE(scan.reports.empty()) << folder;
    EXPECT_EQ(scan.result.summary, Summary{}) << folder;
    EXPECT_TRUE(scan.result.worklist.empty());
  }
}

TEST(LibraryScanner, MeetsOnlyVisibleMusicFilesAndNeverFollowsLinks) {
  test::TempDir dir;
  const std::string root = dir.file("Music");
  touch(root + "/b/song.MP3");  // extension case ignored
  touch(root + "/a/Track.m4a");
  touch(root + "/a/deeper/z.aiff");
  touch(root + "/a/notes.txt");
  touch(root + "/a/cover.jpg");
  touch(root + "/noextension");
  touch(root + "/.hidden.mp3");
  touch(root + "/.hidden/inside.mp3");
  touch(root + "/a/.cache/inside.flac");
  fs::create_directories(root + "/album.mp3");  // a folder is not a music file...
  touch(root + "/album.mp3/real.wav");          // ...but its content is walked
  // Links: to a file with a music extension, to a folder, and to outside.
  touch(dir.file("outside/elsewhere.mp3"));
  fs::create_symlink(root + "/b/song.MP3", root + "/link.mp3");
  fs::create_symlink(dir.file("outside"), root + "/linkedfolder");
  // This link points back to the root, so a walk that followed it would meet the same files again.
  fs::create_symlink(root, root + "/a/loop");
  ::mkfifo((root + "/pipe.mp3").c_str(), 0600);

  auto engine = std::make_shared<FakeTagEngine>();
  engine->tagsByName["song.MP3"] = FakeTagEngine::untitled();
  engine->tagsByName["z.aiff"] = FakeTagEngine::untitled();
  // Completely empty tags also belong on the worklist, not among the unreadable files.
  engine->tagsByName["real.wav"] = TagSet{};

  const Scan scan = runScan(engine, root);
  // Each folder's entries in name order, a folder's content right after it.
  const std::vector<std::string> expectedReads = {root + "/a/Track.m4a", root + "/a/deeper/z.aiff",
                                                  root + "/album.mp3/real.wav",
                                                  root + "/b/song.MP3"};
  // The log proves that skipped entries were not even opened, which the counts alone would not
  // show.
  EXPECT_EQ(engine->reads, expectedReads);
  const std::vector<std::string> expectedWorklist = {
      root + "/a/deeper/z.aiff", root + "/album.mp3/real.wav", root + "/b/song.MP3"};
  EXPECT_EQ(scan.result.worklist, expectedWorklist);
  EXPECT_EQ(scan.result.summary, (Summary{4, 3, 0}));
  EXPECT_EQ(scan.reports, std::vector<std::int64_t>{4});
}

TEST(LibraryScanner, WorklistPathsAreAbsoluteAndNormalised) {
  test::TempDir dir;
  touch(dir.file("Music/x/song.wav"));
  auto engine = std::make_shared<FakeTagEngine>();
  engine->tagsByName["song.wav"] = TagSet{};
  // The working directory belongs to the whole process, so it is saved here and put back before
  // the check.
  const std::string previous = fs::current_path().string();
  fs::current_path(dir.path());
  const Scan scan = runScan(engine, "./Music/x/../x/");
  fs::current_path(previous);
  // The relative start, the detour through ".." and the trailing slash must all be gone from the
  // stored path.
  EXPECT_EQ(scan.result.worklist, std::vector<std::string>{dir.path() + "/Music/x/song.wav"});
}

TEST(LibraryScanner, CountsUnreadableFilesAndGoesOn) {
  test::TempDir dir;
  for (const char* name : {"1.mp3", "2.mp3", "3.mp3", "4.mp3"}) touch(dir.file(name));
  auto engine = std::make_shared<FakeTagEngine>();
  engine->unreadable = {"1.mp3", "3.mp3"};
  engine->tagsByName["4.mp3"] = FakeTagEngine::untitled();
  const Scan scan = runScan(engine, dir.path());
  // All four files count: 1 and 3 throw, 2 has good tags and 4 goes on the worklist, giving 4, 1
  // and 2.
  EXPECT_EQ(scan.result.summary, (Summary{4, 1, 2}));
  EXPECT_EQ(scan.result.worklist, std::vector<std::string>{dir.file("4.mp3")});
  EXPECT_EQ(engine->reads.size(), 4u);
}

TEST(LibraryScanner, AnUnreadableSubfolderIsPassedOver) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  test::TempDir dir;
  touch(dir.file("a/locked/hidden-from-us.mp3"));
  touch(dir.file("b/song.mp3"));
  // The locked folder sorts before b, so finding b/song.mp3 shows that the walk went on after the
  // failure.
  fs::permissions(dir.file("a/locked"), fs::perms::none);
  auto engine = std::make_shared<FakeTagEngine>();
  const Scan scan = runScan(engine, dir.path());
  // The third number stays 0: a folder that cannot be opened is not counted as an unreadable file.
  EXPECT_EQ(scan.result.summary, (Summary{1, 0, 0}));
}

TEST(LibraryScanner, StopsAtTheNextEntryWhenCancelled) {
  test::TempDir dir;
  // Numbers from 100 to 179 all have three digits, so name order equals number order and f100.mp3
  // is met first.
  for (int i = 0; i < 80; ++i) touch(dir.file("f" + std::to_string(100 + i) + ".mp3"));
  auto engine = std::make_shared<FakeTagEngine>();
  engine->tagsByName["f100.mp3"] = FakeTagEngine::untitled();

  std::stop_source source;
  Scan scan;
  // Calls scan directly instead of runScan because the callback itself has to request the stop.
  scan.result = LibraryScanner(engine).scan(
      dir.path(),
      [&](std::int64_t scanned) {
        scan.reports.push_back(scanned);
        if (scanned == 50) source.request_stop();
      },
      source.get_token());
  // The file met at the report is still read; the walk ends before the next.
  EXPECT_EQ(scan.reports, (std::vector<std::int64_t>{25, 50, 50}));
  // A cancelled scan keeps what it has gathered: 50 files counted and the one worklist entry found
  // before the stop.
  EXPECT_EQ(scan.result.summary, (Summary{50, 1, 0}));
  EXPECT_EQ(engine->reads.size(), 50u);
  EXPECT_EQ(scan.result.worklist, std::vector<std::string>{dir.file("f100.mp3")});

  // Cancelled before it starts: nothing is read, the final report still comes.
  std::stop_source stopped;
  stopped.request_stop();
  auto idle = std::make_shared<FakeTagEngine>();
  const Scan none = runScan(idle, dir.path(), stopped.get_token());
  EXPECT_EQ(none.reports, std::vector<std::int64_t>{0});
  EXPECT_TRUE(idle->reads.empty());
}

}  // namespace
}  // namespace orv

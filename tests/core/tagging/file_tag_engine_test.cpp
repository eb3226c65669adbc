// FileTagEngine: failures, values as TagLib gives them, the raw repairs and
// the post-save rewrite of MP3 files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "core/tagging/engine_test_files.h"
#include "support/file_io.h"
#include "support/hidden_copy_name.h"
#include "support/orvellion_error.h"
#include "tagging/artwork_spill.h"
#include "tagging/file_tag_engine.h"
#include "testlib/audio_tools.h"
#include "testlib/long_names.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

using Tags = std::map<std::string, std::vector<std::string>>;

class FileTagEngineTest : public test::EngineFilesTest {};

OrvellionError caught(const std::function<void()>& f) {
  try {
    f();
  } catch (const OrvellionError& e) {
    return e;
  }
  ADD_FAILURE() << "no error";
  return OrvellionError::ioFailure("none");
}

TEST_F(FileTagEngineTest, FailuresNameTheStepAndTheFile) {
  test::writeFile(dir_.file("notes.mp3"), std::string("just some text, no audio at all\n"));
  ::mkdir(dir_.file("folder.flac").c_str(), 0700);
  struct Case {
    std::string what;
    std::function<void()> call;
    std::string detail;
  };
  const std::vector<Case> cases{
      {"read missing", [&] { engine_.read(dir_.file("gone.mp3")); },
       "read gone.mp3: No such file or directory"},
      {"write missing", [&] { engine_.write(TagSet{}, dir_.file("gone.m4a")); },
       "open gone.m4a: No such file or directory"},
      {"read text", [&] { engine_.read(dir_.file("notes.mp3")); },
       "read notes.mp3: The file is not a valid MP3 file."},
      {"write text", [&] { engine_.write(TagSet{}, dir_.file("notes.mp3")); },
       "open notes.mp3: The file is not a valid MP3 file."},
      {"read folder", [&] { engine_.read(dir_.file("folder.flac")); },
       "read folder.flac: Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const OrvellionError e = caught(c.call);
    EXPECT_EQ(e.kind(), OrvellionError::Kind::tagEngineFailure);
    EXPECT_EQ(e.text(), c.detail);
  }
  EXPECT_EQ(test::readFile(dir_.file("notes.mp3")).size(), 32u) << "a refused file is not touched";
}

TEST_F(FileTagEngineTest, ValuesComeAsStoredWithBlankTextsAbsent) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> frames;
    std::function<void(const TagSet&)> check;
  };
  const std::vector<Case> cases{
      {{{"TIT2", " \t "}, {"TPE1", " Artist "}},
       [](const TagSet& t) {
         EXPECT_FALSE(t.title);
         EXPECT_EQ(t.artist, "Artist");
       }},
      {{{"TRCK", "0"}, {"TPOS", "2"}},
       [](const TagSet& t) {
         EXPECT_EQ(t.trackNumber, 0) << "a track number 0 is returned as such";
         EXPECT_FALSE(t.trackTotal);
         EXPECT_EQ(t.discNumber, 2);
       }},
      {{{"TCMP", "1"}}, [](const TagSet& t) { EXPECT_EQ(t.compilation, true); }},
      {{{"TCMP", "0"}}, [](const TagSet& t) { EXPECT_EQ(t.compilation, false); }},
      {{{"TYER", "1987"}},
       [](const TagSet& t) {
         EXPECT_EQ(t.releaseDate, "1987");
         EXPECT_EQ(t.year, 1987);
       }},
  };
  for (const Case& c : cases) {
    const std::string path = song("mp3");
    ASSERT_TRUE(test::setID3Frames(path, c.frames));
    c.check(engine_.read(path));
  }
}

TEST_F(FileTagEngineTest, PictureTypesOutsideTheTableReadAsOther) {
  const std::string path = song("mp3");
  const std::string script = R"PY(
import sys, mutagen
from mutagen.id3 import APIC
f = mutagen.File(sys.argv[1])
if f.tags is None: f.add_tags()
png = bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                    "1f15c4890000000d4944415478da63f8cfc0f01f0005000201a3e4cd"
                    "6f0000000049454e44ae426082")
f.tags.add(APIC(encoding=0, mime="image/png", type=25, desc="a", data=png))
f.tags.add(APIC(encoding=0, mime="image/png", type=3, desc="b", data=png))
f.save()
)PY";
  ASSERT_EQ(test::runProgram({"/usr/bin/python3", "-c", script, path}), 0);
  const TagSet t = engine_.read(path);
  // Sorted by the stored number first (3 before 25), then 25 becomes other.
  ASSERT_EQ(t.artworks.size(), 2u);
  EXPECT_EQ(t.artworks[0].pictureType, Artwork::PictureType::frontCover);
  EXPECT_EQ(t.artworks[1].pictureType, Artwork::PictureType::other);
}

// The release date reaches the file as the text it is: a year stays a year,
// with no month, day or time added anywhere.
TEST_F(FileTagEngineTest, ReleaseDatesAreWrittenAsGiven) {
  struct Case {
    std::string ext;
    TagSet tags;
    std::string date;                 // as read back
    std::vector<std::string> frames;  // raw ID3 date frames expected (MP3)
  };
  TagSet yearOnlyDate;
  yearOnlyDate.releaseDate = "1999";
  TagSet fullDate;
  fullDate.releaseDate = "2001-02-03";
  TagSet yearWithoutDate;  // a year and no release date: the year is the date
  yearWithoutDate.year = 1999;
  TagSet shortDate;  // TagLib stores it as given; our rewrite fills in the zeros
  shortDate.releaseDate = "2001-2-3";
  const std::vector<Case> cases{
      {"mp3", yearOnlyDate, "1999", {"TYER"}},
      {"mp3", fullDate, "2001-02-03", {"TDAT", "TYER"}},
      {"mp3", yearWithoutDate, "1999", {"TYER"}},
      {"m4a", fullDate, "2001-02-03", {}},
      {"m4a", yearWithoutDate, "1999", {}},
      {"flac", yearWithoutDate, "1999", {}},
      {"wav", yearOnlyDate, "1999", {}},
      {"aiff", yearWithoutDate, "1999", {}},
      {"wav", shortDate, "2001-02-03", {}},
      {"aiff", shortDate, "2001-02-03", {}},
      {"mp3", shortDate, "2001-02-03", {"TDAT", "TYER"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext + " " + c.date);
    const std::string path = song(c.ext);
    engine_.write(c.tags, path);
    const TagSet got = engine_.read(path);
    EXPECT_EQ(got.releaseDate, c.date);
    EXPECT_EQ(got.year, c.date == "1999" ? 1999 : 2001);
    Tags m = test::mutagenTags(path, true);
    if (c.ext == "mp3") {
      EXPECT_EQ(m["id3version"], std::vector<std::string>{"2.3"});
      std::vector<std::string> dateFrames;
      for (const std::string& f : m["frame"]) {
        if (f == "TYER" || f == "TDAT" || f == "TIME" || f == "TDRC") dateFrames.push_back(f);
      }
      std::sort(dateFrames.begin(), dateFrames.end());
      EXPECT_EQ(dateFrames, c.frames);
    } else {
      EXPECT_EQ(m["date"], std::vector<std::string>{c.date});
    }
  }
}

std::vector<std::string> folderNames(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FileTagEngineTest, Mp3RewriteReplacesTheFileAndKeepsItsMode) {
  test::TempDir folder;
  const std::string path = folder.file("song.mp3");
  ASSERT_TRUE(test::makeAudioFile(path));
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  struct stat before;
  ASSERT_EQ(::stat(path.c_str(), &before), 0);

  TagSet t;
  t.title = "Title";
  t.releaseDate = "2005";
  engine_.write(t, path);

  struct stat after;
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_NE(after.st_ino, before.st_ino) << "the downgraded tag was put in place by a rename";
  EXPECT_EQ(folderNames(folder.path()), std::vector<std::string>{"song.mp3"})
      << "no temporary file is left behind";
  EXPECT_EQ(engine_.read(path).title, "Title");

  // Through a symbolic link, the file it names is rewritten and the link stays.
  const std::string link = folder.file("link.mp3");
  ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
  t.title = "Via Link";
  engine_.write(t, link);
  struct stat linkStat;
  ASSERT_EQ(::lstat(link.c_str(), &linkStat), 0);
  EXPECT_TRUE(S_ISLNK(linkStat.st_mode));
  EXPECT_EQ(engine_.read(path).title, "Via Link");

  // A name as long as the file system allows still leaves room for the
  // temporary file.
  const std::string longName = folder.file(std::string(251, 'a') + ".mp3");
  ASSERT_TRUE(test::makeAudioFile(longName));
  engine_.write(t, longName);
  EXPECT_EQ(engine_.read(longName).title, "Via Link");

  // A hidden copy of such a name, cut to fit, is rewritten in place, as any
  // hidden copy is: no one else sees it yet.
  const std::string copy =
      folder.file(HiddenCopyName::fresh(test::longestName(), FileIO::nameLimit(folder.path())));
  ASSERT_TRUE(test::makeAudioFile(copy));
  ASSERT_EQ(::stat(copy.c_str(), &before), 0);
  t.title = "In Place";
  engine_.write(t, copy);
  ASSERT_EQ(::stat(copy.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(engine_.read(copy).title, "In Place");
  EXPECT_EQ(folderNames(folder.path()).size(), 4u) << "no temporary file is left behind";
}

// When the rewrite after TagLib's save cannot be put in place, the failure is
// reported as "finalize" and the file is left exactly as it was: TagLib's
// save never reaches the file on its own.
TEST_F(FileTagEngineTest, FailedMp3RewriteIsReportedAsFinalizeAndChangesNothing) {
  test::TempDir folder;
  const std::string path = folder.file("song.mp3");
  ASSERT_TRUE(test::makeAudioFile(path));
  const auto before = test::readFile(path);
  // An immutable folder: the file can still be changed in place, but no
  // temporary file can be made beside it.
  if (test::runProgram({"chattr", "+i", folder.path()}) != 0) {
    GTEST_SKIP() << "chattr +i is not available here";
  }
  struct Unlock {
    std::string folder;
    ~Unlock() { test::runProgram({"chattr", "-i", folder}); }
  } unlock{folder.path()};
  TagSet t;
  t.title = "Title";
  const OrvellionError e = caught([&] { engine_.write(t, path); });
  EXPECT_EQ(e.kind(), OrvellionError::Kind::tagEngineFailure);
  EXPECT_EQ(e.text().rfind("finalize song.mp3: ", 0), 0u) << e.text();
  EXPECT_TRUE(test::readFile(path) == before) << "the file was changed";
  EXPECT_FALSE(engine_.read(path).title);
}

}  // namespace
}  // namespace orv

// FileTagEngine keeps what a write was not asked to change: fields outside the
// tag set, the stored text of unchanged fields, picture descriptions and the
// kinds of tags a file has. Files are made with ffmpeg and python3-mutagen at
// test time and read back with mutagen and ffprobe.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/tagging/engine_test_files.h"
#include "tagging/artwork_spill.h"
#include "tagging/file_tag_engine.h"
#include "tagging/id3/id3v2_tag.h"
#include "testlib/audio_tools.h"
#include "testlib/id3_test_bytes.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

constexpr const char* kPython = "/usr/bin/python3";

class FileTagEnginePreservation : public test::EngineFilesTest {
 protected:
  static void SetUpTestSuite() {
    pictures_ = new test::TempDir;
    const auto jpeg = test::makeNoisePicture("jpeg", 16, 16, pictures_->path());
    const auto png = test::makeNoisePicture("png", 8, 8, pictures_->path());
    test::writeFile(pictures_->file("front.jpg"), jpeg);
    test::writeFile(pictures_->file("back.png"), png);
  }
  static void TearDownTestSuite() {
    delete pictures_;
    pictures_ = nullptr;
  }
  bool addForeignFields(const std::string& path) {
    return test::addForeignFields(path, pictures_->file("front.jpg"), pictures_->file("back.png"));
  }

  static test::TempDir* pictures_;
};

test::TempDir* FileTagEnginePreservation::pictures_ = nullptr;

class ForeignFields : public FileTagEnginePreservation,
                      public ::testing::WithParamInterface<std::string> {};

// A title-only write leaves every other field as it was: TXXX, USLT, PRIV,
// comments in two languages and picture descriptions in ID3 tags; other
// Vorbis fields and DESCRIPTION beside COMMENT; MP4 freeform atoms.
TEST_P(ForeignFields, SurviveATitleOnlyWrite) {
  const std::string path = song(GetParam());
  ASSERT_TRUE(addForeignFields(path)) << "python3-mutagen failed";
  const std::vector<std::string> before = test::allFields(path);
  ASSERT_FALSE(before.empty());

  TagSet tags = engine_.read(path);
  ASSERT_EQ(tags.title, "Old");
  tags.title = "New";
  engine_.write(tags, path);

  std::vector<std::string> expected;
  for (const std::string& line : before) {
    const bool isTitle = line == "TIT2\tOld" || line == "TITLE\tOld" || line == "\xC2\xA9nam\tOld";
    expected.push_back(isTitle ? line.substr(0, line.size() - 3) + "New" : line);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(test::allFields(path), expected);
  EXPECT_EQ(engine_.read(path).title, "New");
}

INSTANTIATE_TEST_SUITE_P(AllFormats, ForeignFields,
                         ::testing::Values("mp3", "m4a", "flac", "wav", "aiff"),
                         [](const auto& info) { return info.param; });

// Pictures a write keeps keep their descriptions; a new picture gets one no
// other picture of the tag has, so that no two APIC frames share one.
TEST_F(FileTagEnginePreservation, NewPicturesGetDescriptionsOfTheirOwn) {
  const std::string path = song("mp3");
  ASSERT_TRUE(addForeignFields(path));
  TagSet tags = engine_.read(path);
  ASSERT_EQ(tags.artworks.size(), 2u);
  const auto extra = test::makeNoisePicture("png", 4, 4, dir_.path());
  tags.artworks.emplace_back(Bytes(extra), Artwork::PictureType::other);
  tags.artworks.emplace_back(Bytes(extra), Artwork::PictureType::artist);
  engine_.write(tags, path);

  std::vector<std::string> keys;
  for (const std::string& line : test::allFields(path)) {
    if (line.rfind("APIC:", 0) == 0) keys.push_back(line.substr(0, line.find('\t')));
  }
  ASSERT_EQ(keys.size(), 4u) << "each picture is found under a description of its own";
  EXPECT_NE(std::find(keys.begin(), keys.end(), "APIC:Front"), keys.end());
  EXPECT_NE(std::find(keys.begin(), keys.end(), "APIC:Back"), keys.end());
  EXPECT_EQ(engine_.read(path).artworks.size(), 4u);
}

// A field the write does not change keeps its stored text, even when the
// system cannot make sense of it, such as a date written out in words.
TEST_F(FileTagEnginePreservation, UnchangedFieldsKeepTheirStoredText) {
  const std::string script = R"PY(
import sys, mutagen
from mutagen import id3
f = mutagen.File(sys.argv[1])
if f.tags is None: f.add_tags()
f.tags.add(id3.TIT2(encoding=3, text=["Old"]))
# mutagen's own TDRC keeps only dates it can parse: store the text as it is.
f.tags.add(type("TDRC", (id3.TextFrame,), {})(encoding=3, text=["Oct 3, 1995"]))
f.save(v2_version=4)
)PY";
  for (const std::string ext : {"mp3", "wav", "aiff"}) {
    SCOPED_TRACE(ext);
    const std::string path = song(ext);
    ASSERT_EQ(test::runProgram({kPython, "-c", script, path}), 0);
    TagSet tags = engine_.read(path);
    ASSERT_EQ(tags.releaseDate, "Oct 3, 1995");
    tags.title = "New";
    engine_.write(tags, path);
    const TagSet after = engine_.read(path);
    EXPECT_EQ(after.title, "New");
    EXPECT_EQ(after.releaseDate, "Oct 3, 1995");
  }
}

// FLAC: DESCRIPTION is read as the comment only when COMMENT is missing, and
// a write touches it only then.
TEST_F(FileTagEnginePreservation, FlacDescriptionIsTouchedOnlyAsTheComment) {
  const std::string setFields = R"PY(
import sys, mutagen
f = mutagen.File(sys.argv[1])
if f.tags is None: f.add_tags()
for i in range(2, len(sys.argv), 2):
    f.tags[sys.argv[i]] = sys.argv[i + 1]
f.save()
)PY";
  struct Case {
    std::string what;
    std::vector<std::string> fields;  // key, value, ...
    std::optional<std::string> comment;
    std::vector<std::string> stored;  // COMMENT and DESCRIPTION lines after the write
  };
  const std::vector<Case> cases{
      {"beside a comment",
       {"COMMENT", "short", "DESCRIPTION", "Long liner notes"},
       "short",
       {"COMMENT\tshort", "DESCRIPTION\tLong liner notes"}},
      {"read as the comment, unchanged", {"DESCRIPTION", "notes"}, "notes", {"DESCRIPTION\tnotes"}},
      {"read as the comment, changed", {"DESCRIPTION", "notes"}, "new", {"COMMENT\tnew"}},
      {"read as the comment, removed", {"DESCRIPTION", "notes"}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = song("flac");
    std::vector<std::string> argv{kPython, "-c", setFields, path, "TITLE", "Old"};
    argv.insert(argv.end(), c.fields.begin(), c.fields.end());
    ASSERT_EQ(test::runProgram(argv), 0);
    TagSet tags = engine_.read(path);
    tags.title = "New";
    tags.comment = c.comment;
    engine_.write(tags, path);
    std::vector<std::string> stored;
    for (const std::string& line : test::allFields(path)) {
      if (line.rfind("COMMENT\t", 0) == 0 || line.rfind("DESCRIPTION\t", 0) == 0) {
        stored.push_back(line);
      }
    }
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(engine_.read(path).comment, c.comment);
  }
}

// The ids of a RIFF file's top-level chunks, in order.
std::vector<std::string> chunkIDs(const std::string& path) {
  const auto bytes = test::readFile(path);
  std::vector<std::string> ids;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    ids.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
    const std::size_t size = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 |
                             static_cast<std::size_t>(bytes[at + 7]) << 24;
    at += 8 + size + (size % 2);
  }
  return ids;
}

// A WAV file keeps the kinds of tags it had: no LIST/INFO chunk is added (a
// player that finds one reads nothing else), and one that was there is kept
// equal to the ID3 chunk in what it can hold.
TEST_F(FileTagEnginePreservation, WavFilesGetNoInfoChunkTheyDidNotHave) {
  TagSet tags;
  tags.title = "Title";
  tags.artist = "Artist";
  tags.albumArtist = "Album Artist";
  tags.composer = "Composer";
  tags.releaseDate = "2001-02-03";
  tags.discNumber = 1;
  tags.discTotal = 2;

  const std::string bare = song("wav", "bare");
  engine_.write(tags, bare);
  const auto ids = chunkIDs(bare);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "LIST"), 0) << "no INFO chunk is added";
  auto probed = test::ffprobeTags(bare);
  EXPECT_EQ(probed["title"], "Title");
  EXPECT_EQ(probed["album_artist"], "Album Artist");
  EXPECT_EQ(probed["composer"], "Composer");
  EXPECT_EQ(probed["date"], "2001-02-03");
  EXPECT_EQ(probed["disc"], "1/2");

  const std::string withInfo = dir_.file("info.wav");
  ASSERT_EQ(test::runProgram({"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                              "sine=frequency=440:duration=1", "-fflags", "+bitexact", "-metadata",
                              "title=Old", "-metadata", "artist=Old Artist", withInfo}),
            0);
  ASSERT_EQ(test::ffprobeTags(withInfo)["title"], "Old");
  engine_.write(tags, withInfo);
  const auto infoIDs = chunkIDs(withInfo);
  EXPECT_EQ(std::count(infoIDs.begin(), infoIDs.end(), "LIST"), 1);
  probed = test::ffprobeTags(withInfo);
  EXPECT_EQ(probed["title"], "Title");
  EXPECT_EQ(probed["artist"], "Artist");
  EXPECT_EQ(probed["date"], "2001-02-03");
  EXPECT_EQ(engine_.read(withInfo).title, "Title");
}

// A frame TagLib cannot read as stored, one that is encrypted or marked as
// one of a group, would be saved as a plain frame of its stored bytes and
// read back as garbage (a comment of random text, an artist whose every
// later write fails). It is dropped: it reads as absent, and the file is
// written, and written again, without it.
TEST_F(FileTagEnginePreservation, EncryptedAndGroupedFramesAreDroppedNotGarbled) {
  namespace id3 = test::id3;
  const auto audio = test::readFile(song("mp3", "tone"));
  struct Case {
    const char* name;
    int version;
    std::string id;
    id3::ByteVec data;
    std::uint8_t formatFlags;
  };
  const std::vector<Case> cases{
      // Encryption method 1, then the encrypted bytes.
      {"encrypted comment", 4, "COMM", id3::bytes("\x01 secret bytes, not a comment"), 0x04},
      // Group 7, then an ISO-8859-1 text.
      {"grouped artist", 4, "TPE1", id3::bytes("\x07\x00Grouped Artist"), 0x40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.file(std::string(c.name) + ".mp3");
    const auto body = id3::cat({id3::textFrame(c.version, "TIT2", "Old"),
                                id3::frame(c.version, c.id, c.data, 0, c.formatFlags)});
    test::writeFile(path, id3::cat({id3::tag(c.version, body, 64), audio}));
    for (const char* title : {"New", "Newer"}) {
      TagSet tags = engine_.read(path);
      EXPECT_EQ(tags.artist, std::nullopt);
      EXPECT_EQ(tags.comment, std::nullopt);
      tags.title = title;
      ASSERT_NO_THROW(engine_.write(tags, path));
      EXPECT_EQ(engine_.read(path).title, title);
      const auto file = test::readFile(path);
      const auto header = ID3v2::header(file);
      ASSERT_TRUE(header);
      const auto walk =
          ID3v2::frames(std::span(file).first(header->size + 10), header->majorVersion, 10);
      for (const auto& frame : walk.frames) {
        EXPECT_FALSE(frame.id == c.id && frame.formatFlags == 0) << "saved as a plain frame";
      }
    }
  }
}

}  // namespace
}  // namespace orv

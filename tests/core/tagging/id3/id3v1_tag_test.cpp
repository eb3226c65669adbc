#include <gtest/gtest.h>

#include <cstring>

#include "tagging/id3/id3v1_tag.h"
#include "testlib/id3_test_bytes.h"
#include "testlib/temp_dir.h"
#include "testlib/test_paths.h"

namespace orv {
namespace {

using namespace test::id3;
using ID3v1Tag::Before;
using ID3v1Tag::Field;

// A block with the given fields (ID3v1.1 layout), the rest zero.
ByteVec block(const std::string& title, const std::string& artist, const std::string& year,
              std::uint8_t track, std::uint8_t genre) {
  ByteVec b(128, 0);
  std::memcpy(b.data(), "TAG", 3);
  std::memcpy(b.data() + 3, title.data(), std::min<std::size_t>(title.size(), 30));
  std::memcpy(b.data() + 33, artist.data(), std::min<std::size_t>(artist.size(), 30));
  std::memcpy(b.data() + 93, year.data(), std::min<std::size_t>(year.size(), 4));
  b[126] = track;
  b[127] = genre;
  return b;
}

TEST(ID3v1Tag, FindsTheTrailingBlock) {
  const ByteVec b = block("T", "A", "1999", 3, 17);
  EXPECT_EQ(ID3v1Tag::trailing(cat({bytes("audio"), b})), b);
  EXPECT_EQ(ID3v1Tag::trailing(b), b);
  EXPECT_FALSE(ID3v1Tag::trailing(ByteVec(b.begin() + 1, b.end())));
  EXPECT_FALSE(ID3v1Tag::trailing(cat({b, bytes("x")})));
  EXPECT_FALSE(ID3v1Tag::trailing({}));
}

TEST(ID3v1Tag, ComparesTheValuesThatDecideEachField) {
  using V = ID3v1Tag::Values;
  const V base{"Title", "Artist", "Caf\xC3\xA9", "1999-01-02", "Note", 3, "Rock"};
  struct Case {
    const char* name;
    V written;
    std::set<Field> expected;
  };
  auto with = [&](auto change) {
    V v = base;
    change(v);
    return v;
  };
  const std::vector<Case> cases = {
      {"same", base, {}},
      {"blanks around the title", with([](V& v) { v.title = "  Title\n"; }), {}},
      {"canonically equal album", with([](V& v) { v.album = "Cafe\xCC\x81"; }), {}},
      {"blank comment against absent",
       with([](V& v) { v.comment = std::nullopt; }),
       {Field::comment}},
      {"title", with([](V& v) { v.title = "Other"; }), {Field::title}},
      {"release date is the year field", with([](V& v) { v.releaseDate = "1999"; }), {Field::year}},
      {"track to absent", with([](V& v) { v.trackNumber = std::nullopt; }), {Field::track}},
      {"track number", with([](V& v) { v.trackNumber = 4; }), {Field::track}},
      {"genre and artist",
       with([](V& v) { v.genre = "Pop", v.artist = std::nullopt; }),
       {Field::artist, Field::genre}},
      {"album", with([](V& v) { v.album = "B"; }), {Field::album}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ID3v1Tag::changed(base, c.written), c.expected) << c.name;
  }
  V blank = base;
  blank.comment = "   ";
  V absent = base;
  absent.comment = std::nullopt;
  EXPECT_TRUE(ID3v1Tag::changed(blank, absent).empty());
}

TEST(ID3v1Tag, PutsBackTheOldBytesOfUnchangedFields) {
  const ByteVec audio = bytes("\xFF\xFB audio frames");
  // The old block holds bytes after the first zero of the title, which a save
  // would not keep.
  ByteVec old = block("Old", "Band", "1999", 3, 17);
  old[20] = 'z';
  std::memcpy(old.data() + 63, "Album", 5);
  std::memcpy(old.data() + 97, "comment", 7);
  const ByteVec saved = block("New title", "Band (cut", "2001", 0, 255);

  const auto out =
      ID3v1Tag::kept(Before::of(cat({audio, old})), cat({audio, saved}), {Field::title});
  ASSERT_TRUE(out);
  ByteVec expected = old;
  std::copy(saved.begin() + 3, saved.begin() + 33, expected.begin() + 3);
  EXPECT_EQ(*out, cat({audio, expected}));

  // A changed track keeps the new bytes 125 and 126.
  const auto track = ID3v1Tag::kept(Before::of(old), saved, {Field::track});
  ASSERT_TRUE(track);
  EXPECT_EQ((*track)[126], 0);
  EXPECT_EQ((*track)[127], 17);
  EXPECT_EQ((*track)[4], 'l');

  // Every field changed, or the old bytes are the new ones: nothing to do.
  const std::set<Field> all = {Field::title,   Field::artist, Field::album, Field::year,
                               Field::comment, Field::track,  Field::genre};
  EXPECT_FALSE(ID3v1Tag::kept(Before::of(old), saved, all));
  EXPECT_FALSE(ID3v1Tag::kept(Before::of(saved), saved, {}));
}

TEST(ID3v1Tag, RemovesOnlyABlockTheSaveAdded) {
  const ByteVec audio = bytes("\xFF\xFB audio frames");
  const ByteVec saved = cat({audio, block("T", "A", "1999", 1, 1)});
  // The file had no block before the save: the added one goes.
  EXPECT_EQ(ID3v1Tag::kept(Before::of(audio), saved, {}), audio);
  EXPECT_EQ(ID3v1Tag::kept(Before{true, ByteVec(100, 'T')}, saved, {}), audio);
  // The file could not be read before the save: its block may be its own.
  EXPECT_FALSE(ID3v1Tag::kept(Before::unknown(), saved, {}));
  // The save removed the block: nothing to restore into.
  EXPECT_FALSE(ID3v1Tag::kept(Before::of(saved), audio, {}));
}

TEST(ID3v1Tag, RestoresABlockWrittenByFfmpeg) {
  if (!toolsAvailable()) GTEST_SKIP() << "ffmpeg or python3-mutagen missing";
  test::TempDir dir;
  const std::string path = dir.file("v1.mp3");
  ASSERT_TRUE(makeAudio(
      path, {"-c:a", "libmp3lame", "-write_id3v1", "1", "-id3v2_version", "3", "-metadata",
             "title=A title of exactly thirty ch", "-metadata", "artist=Artist", "-metadata",
             "album=Album", "-metadata", "date=1999", "-metadata", "track=7"}));
  const auto original = test::readFile(path);
  const auto before = Before::of(original);
  ASSERT_TRUE(before.block);
  const std::string md5 = audioMd5(path);

  // What a save that rewrote the whole block would leave: a new title, and
  // the untouched artist and year damaged.
  auto saved = original;
  const std::size_t at = saved.size() - 128;
  std::memcpy(saved.data() + at + 3, "New", 3);
  std::fill(saved.begin() + at + 6, saved.begin() + at + 33, 0);
  std::memcpy(saved.data() + at + 33, "Art", 3);
  std::fill(saved.begin() + at + 36, saved.begin() + at + 63, 0);
  std::memcpy(saved.data() + at + 93, "2000", 4);
  const auto out = ID3v1Tag::kept(before, saved, {Field::title});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->size(), original.size());
  test::writeFile(path, *out);
  EXPECT_EQ(audioMd5(path), md5);
  const std::string read = mutagen(R"(
import sys
from mutagen.id3 import ParseID3v1
data = open(sys.argv[1], 'rb').read()[-128:]
for k, v in sorted(ParseID3v1(data, v2_version=3).items()):
    print(k, v)
)",
                                   {path});
  EXPECT_NE(read.find("TIT2 New\n"), std::string::npos) << read;
  EXPECT_NE(read.find("TPE1 Artist\n"), std::string::npos) << read;
  EXPECT_NE(read.find("TYER 1999\n"), std::string::npos) << read;
  EXPECT_NE(read.find("TRCK 7\n"), std::string::npos) << read;

  // Stripping a block the save added leaves the audio as it was.
  const auto stripped =
      ID3v1Tag::kept(Before::of(ByteVec(original.begin(), original.end() - 128)), original, {});
  ASSERT_TRUE(stripped);
  EXPECT_EQ(stripped->size(), original.size() - 128);
  test::writeFile(path, *stripped);
  EXPECT_EQ(audioMd5(path), md5);
  EXPECT_FALSE(ID3v1Tag::trailing(*stripped));
}

}  // namespace
}  // namespace orv

// Round trips through FileTagEngine on real files of every format, made with
// ffmpeg at test time; every field is checked with our own reader and with
// independent ones (python3-mutagen, ffprobe), and the audio must not change.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "support/hashing.h"
#include "tagging/artwork_spill.h"
#include "tagging/file_tag_engine.h"
#include "testlib/audio_tools.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

using Tags = std::map<std::string, std::vector<std::string>>;

Artwork picture(const std::vector<std::uint8_t>& bytes, Artwork::PictureType type) {
  return Artwork(Bytes(bytes), type);
}

// Type number, a space and the content hash: a front cover gives "3" and then its hash. The
// "picture" entries from mutagenTags have the same shape, so both readers' pictures can be
// compared as plain lists.
std::string pictureLine(const Artwork& a) {
  return std::to_string(rawValue(a.pictureType)) + " " + a.sha256Hex;
}

// mutagenTags gives a list of values for each field, so comparing with a one-element list also
// fails when a value was stored twice.
std::vector<std::string> one(const std::string& v) {
  return {v};
}

class FileTagEngineRoundTrip : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    // The folder is a static setting that outlives the fixture, so each test points it into its
    // own directory, where the spill file can be looked up by path.
    ArtworkSpill::setCacheFolder(dir_.file("cache"));
    path_ = dir_.file("song." + GetParam());
    ASSERT_TRUE(test::makeAudioFile(path_)) << "ffmpeg could not make " << path_;
    audioMd5_ = test::audioStreamMd5(path_);
    // Without this check, an empty digest both before and after the write would compare equal and
    // prove nothing about the audio.
    ASSERT_FALSE(audioMd5_.empty());
    // The first test expects this picture to have a spill file, so one that encodes to 65536 bytes
    // or fewer must stop the test here.
    ASSERT_GT(front_.size(), 65536u);
    ASSERT_FALSE(back_.empty());
  }

  // GoogleTest calls this before the fixture's members are destroyed, so the setting is cleared
  // while dir_ still exists.
  void TearDown() override { ArtworkSpill::setCacheFolder(std::nullopt); }

  // Runs once for all the formats. The pictures are kept as bytes in static vectors, so the tests
  // do not need the work folder afterwards.
  static void SetUpTestSuite() {
    test::TempDir work;
    front_ = test::makeNoisePicture("jpeg", 300, 300, work.path());  // over 64 KiB
    back_ = test::makeNoisePicture("png", 20, 10, work.path());
  }

  bool isM4A() const { return GetParam() == "m4a"; }

  test::TempDir dir_;
  std::string path_;
  std::string audioMd5_;
  FileTagEngine engine_;
  static std::vector<std::uint8_t> front_;
  static std::vector<std::uint8_t> back_;
};

std::vector<std::uint8_t> FileTagEngineRoundTrip::front_;
std::vector<std::uint8_t> FileTagEngineRoundTrip::back_;

TEST_P(FileTagEngineRoundTrip, EveryFieldReadsBackEqualEverywhere) {
  TagSet t;
  // These characters do not fit Latin-1, and ID3v2.3 has no UTF-8 encoding, so the mp3 case
  // depends on the text being stored as UTF-16.
  t.title = "Tïtle — 日本語 ‘quoted’";
  t.artist = "Artist feat. Guest";
  t.album = "The Album (Disc 1)";
  t.albumArtist = "Album Ärtist";
  t.composer = "Composer";
  t.genre = "Jazz";
  t.releaseDate = "2001-02-03";
  t.trackNumber = 3;
  t.trackTotal = 12;
  t.discNumber = 1;
  t.discTotal = 2;
  t.compilation = true;
  t.comment = "A comment";
  // Written out of type order: back cover, front cover, other.
  t.artworks = {picture(back_, Artwork::PictureType::backCover),
                picture(front_, Artwork::PictureType::frontCover),
                picture(back_, Artwork::PictureType::other)};
  engine_.write(t, path_);

  // Our own reader.
  const TagSet got = engine_.read(path_);
  EXPECT_EQ(got.title, t.title);
  EXPECT_EQ(got.artist, t.artist);
  EXPECT_EQ(got.album, t.album);
  EXPECT_EQ(got.albumArtist, t.albumArtist);
  EXPECT_EQ(got.composer, t.composer);
  EXPECT_EQ(got.genre, t.genre);
  EXPECT_EQ(got.releaseDate, t.releaseDate);
  // The year is never set in t, so 2001 has to come from the release date.
  EXPECT_EQ(got.year, 2001);
  EXPECT_EQ(got.trackNumber, 3);
  EXPECT_EQ(got.trackTotal, 12);
  EXPECT_EQ(got.discNumber, 1);
  EXPECT_EQ(got.discTotal, 2);
  EXPECT_EQ(got.compilation, true);
  EXPECT_EQ(got.comment, t.comment);
  std::vector<std::string> expectedPictures;
  if (isM4A()) {
    // MP4 covers carry no picture type: they come back in stored order as
    // front covers.
    for (const Artwork& a : t.artworks) expectedPictures.push_back("3 " + a.sha256Hex);
  } else {
    // The engine sorts pictures by type number when reading: other (0), front (3), back (4). That
    // is the reverse of the order written, hence indexes 2, 1, 0.
    expectedPictures = {pictureLine(t.artworks[2]), pictureLine(t.artworks[1]),
                        pictureLine(t.artworks[0])};
  }
  std::vector<std::string> gotPictures;
  for (const Artwork& a : got.artworks) gotPictures.push_back(pictureLine(a));
  EXPECT_EQ(gotPictures, expectedPictures);
  // Guards the index below. Position 1 is the front cover in both branches: the middle one as
  // stored for m4a, and the middle one by type elsewhere.
  ASSERT_EQ(got.artworks.size(), 3u);
  // The large picture comes back backed by its spill file, bytes unchanged.
  const Artwork& large = got.artworks[1];
  EXPECT_EQ(large.data.size(), front_.size());
  // Hashes the returned bytes afresh, since comparing the carried sha256Hex alone would not show
  // that the data still matches it.
  EXPECT_EQ(Hashing::sha256Hex(large.data.span()), large.sha256Hex);
  EXPECT_EQ(test::readFile(dir_.file("cache/Orvellion/ArtSpill/" + std::to_string(getpid()) + "/" +
                                     large.sha256Hex)),
            front_);

  // python3-mutagen.
  Tags m = test::mutagenTags(path_);
  // A missing key makes operator[] insert an empty list, which never equals a one-element list, so
  // a lost field fails here.
  EXPECT_EQ(m["title"], one(*t.title));
  EXPECT_EQ(m["artist"], one(*t.artist));
  EXPECT_EQ(m["album"], one(*t.album));
  EXPECT_EQ(m["albumartist"], one(*t.albumArtist));
  EXPECT_EQ(m["composer"], one(*t.composer));
  EXPECT_EQ(m["genre"], one(*t.genre));
  EXPECT_EQ(m["date"], one("2001-02-03"));
  EXPECT_EQ(m["track"], one("3/12"));
  EXPECT_EQ(m["disc"], one("1/2"));
  EXPECT_EQ(m["compilation"], one("1"));
  EXPECT_EQ(m["comment"], one(*t.comment));
  // Back, front, other again: this reader shows the order in the file, so the sorting seen above
  // happens on reading, not on writing.
  std::vector<std::string> storedPictures;
  for (const Artwork& a : t.artworks) {
    storedPictures.push_back((isM4A() ? std::string("3 ") + a.sha256Hex : pictureLine(a)));
  }
  EXPECT_EQ(m["picture"], storedPictures) << "pictures are stored in the order given";
  if (GetParam() == "mp3") {
    EXPECT_EQ(m["id3version"], one("2.3"));
  }

  // ffprobe, for the formats whose tags it reads fully.
  if (GetParam() == "m4a" || GetParam() == "flac") {
    auto f = test::ffprobeTags(path_);
    EXPECT_EQ(f["title"], *t.title);
    EXPECT_EQ(f["artist"], *t.artist);
    EXPECT_EQ(f["album"], *t.album);
    EXPECT_EQ(f["album_artist"], *t.albumArtist);
    EXPECT_EQ(f["composer"], *t.composer);
    EXPECT_EQ(f["genre"], *t.genre);
    EXPECT_EQ(f["date"], "2001-02-03");
    EXPECT_EQ(f["comment"], *t.comment);
    EXPECT_EQ(f["compilation"], "1");
    // MP4 keeps number and total together as a pair, shown as "3/12"; FLAC has a separate comment
    // field for each total.
    if (isM4A()) {
      EXPECT_EQ(f["track"], "3/12");
      EXPECT_EQ(f["disc"], "1/2");
    } else {
      EXPECT_EQ(f["track"], "3");
      EXPECT_EQ(f["tracktotal"], "12");
      EXPECT_EQ(f["disc"], "1");
      EXPECT_EQ(f["disctotal"], "2");
    }
  }

  EXPECT_EQ(test::audioStreamMd5(path_), audioMd5_);
}

// Writes a full set and then a sparse one to the same file, showing that a write replaces the old
// tags instead of merging into them.
TEST_P(FileTagEngineRoundTrip, AbsentFieldsAndPicturesAreRemoved) {
  TagSet full;
  full.title = "Title";
  full.artist = "Artist";
  full.album = "Album";
  full.albumArtist = "Album Artist";
  full.composer = "Composer";
  full.genre = "Rock";
  full.releaseDate = "1999";
  full.trackNumber = 1;
  full.trackTotal = 9;
  full.discNumber = 1;
  full.discTotal = 1;
  full.compilation = true;
  full.comment = "Comment";
  full.artworks = {picture(back_, Artwork::PictureType::frontCover)};
  engine_.write(full, path_);

  TagSet sparse;
  sparse.title = "  Only Title  ";
  sparse.trackTotal = 0;       // normalised away
  sparse.compilation = false;  // a false flag removes it
  engine_.write(sparse, path_);

  const TagSet got = engine_.read(path_);
  TagSet expected;
  expected.title = "Only Title";
  // Compares whole sets, so a leftover field or picture fails, and so does a compilation flag read
  // back as false instead of absent.
  EXPECT_EQ(got, expected);

  Tags m = test::mutagenTags(path_);
  // The version describes the tag, not a field in it. Erasing does nothing for a format that
  // reports none.
  m.erase("id3version");
  EXPECT_EQ(m, (Tags{{"title", {"Only Title"}}}));
  EXPECT_EQ(test::audioStreamMd5(path_), audioMd5_);
}

// The extension is both the parameter and the test name suffix, which must be alphanumeric and
// unique. A format added here gets typed pictures and no ffprobe check unless the branches in the
// first test are extended.
INSTANTIATE_TEST_SUITE_P(AllFormats, FileTagEngineRoundTrip,
                         ::testing::Values("mp3", "m4a", "flac", "wav", "aiff"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace orv

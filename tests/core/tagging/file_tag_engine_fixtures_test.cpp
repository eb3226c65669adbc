// FileTagEngine over real files made by other tag libraries (the shared
// tagged-audio samples): awkward tags, broken frames and files that are not
// audio at all.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/orvellion_error.h"
#include "tagging/artwork_spill.h"
#include "tagging/file_tag_engine.h"
#include "testlib/temp_dir.h"
#include "testlib/test_paths.h"

namespace orv {
namespace {

std::vector<std::string> sharedAudioFiles() {
  std::vector<std::string> names;
  const std::string folder = test::sharedFixture("tagged-audio");
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name == "." || name == ".." || name.rfind("LICENSE", 0) == 0) continue;
      names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class FileTagEngineFixtures : public ::testing::Test {
 protected:
  void SetUp() override { ArtworkSpill::setCacheFolder(cache_.path()); }
  void TearDown() override { ArtworkSpill::setCacheFolder(std::nullopt); }
  test::TempDir cache_;
  FileTagEngine engine_;
};

TEST_F(FileTagEngineFixtures, EverySampleReadsOrFailsAsNotAudio) {
  // Bare ID3 tags, an empty file and MP3s in which no audio frame is found.
  const std::set<std::string> notAudio{"m_emptyfile.mp3",
                                       "m_id3v23_unsynch.id3",
                                       "m_id3v24_extended_header.id3",
                                       "m_too-short.mp3",
                                       "t_005411.id3",
                                       "t_broken-tenc.id3",
                                       "t_compressed_id3_frame.mp3",
                                       "t_excessive_alloc.mp3",
                                       "t_extended-header.mp3",
                                       "t_unsynch.id3",
                                       "t_unsynch24.id3"};
  const auto names = sharedAudioFiles();
  ASSERT_GT(names.size(), 40u) << "the shared samples are missing";
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    try {
      const TagSet tags = engine_.read(test::sharedFixture("tagged-audio/" + name));
      EXPECT_EQ(notAudio.count(name), 0u) << "read although it holds no audio";
      for (const Artwork& a : tags.artworks) EXPECT_EQ(a.sha256Hex.size(), 64u);
    } catch (const OrvellionError& e) {
      EXPECT_EQ(notAudio.count(name), 1u) << e.message();
      EXPECT_EQ(e.kind(), OrvellionError::Kind::tagEngineFailure);
      const std::string prefix = "read " + name + ": ";
      EXPECT_EQ(e.text().rfind(prefix, 0), 0u) << e.text();
      EXPECT_GT(e.text().size(), prefix.size());
      EXPECT_EQ(e.message(), "Could not read or write tags: " + e.text());
    }
  }
}

TEST_F(FileTagEngineFixtures, SameTagsInEveryFormat) {
  // The same tags, written by iTunes and other taggers into four formats.
  for (const char* name : {"b_full.mp3", "b_full.m4a", "b_full.flac", "b_full.aiff"}) {
    SCOPED_TRACE(name);
    const TagSet t = engine_.read(test::sharedFixture(std::string("tagged-audio/") + name));
    EXPECT_EQ(t.title, "full");
    EXPECT_EQ(t.artist, "the artist");
    EXPECT_EQ(t.album, "the album");
    EXPECT_EQ(t.composer, "the composer");
    EXPECT_EQ(t.genre, "the genre");
    EXPECT_EQ(t.releaseDate, "2001");
    EXPECT_EQ(t.year, 2001);
    EXPECT_EQ(t.trackNumber, 2);
    EXPECT_EQ(t.trackTotal, 3);
    EXPECT_EQ(t.discNumber, 4);
    EXPECT_EQ(t.discTotal, 5);
    EXPECT_EQ(t.compilation, true);
    EXPECT_EQ(t.comment, "the comments");
  }
}

TEST_F(FileTagEngineFixtures, OlderTagVersionsAndCovers) {
  // ID3v2.2 (iTunes style) and an iTunes 10 MP3 with a compilation frame and
  // a cover.
  const TagSet v22 = engine_.read(test::sharedFixture("tagged-audio/m_id3v22-test.mp3"));
  EXPECT_EQ(v22.title, "cosmic american");
  EXPECT_EQ(v22.album, "Hymns for the Exiled");
  EXPECT_EQ(v22.trackNumber, 3);
  EXPECT_EQ(v22.trackTotal, 11);

  const TagSet itunes = engine_.read(test::sharedFixture("tagged-audio/t_itunes10.mp3"));
  EXPECT_EQ(itunes.compilation, true);
  ASSERT_EQ(itunes.artworks.size(), 1u);
  EXPECT_TRUE(itunes.artworks[0].hasImage);

  // ID3v1 alone.
  const TagSet v1 = engine_.read(test::sharedFixture("tagged-audio/m_silence-44-s-v1.mp3"));
  EXPECT_EQ(v1.title, "Silence");
  EXPECT_EQ(v1.year, 2004);
}

// MPEG-4 files written by other taggers pass the check of their boxes that
// guards TagLib's save, and take a new title.
TEST_F(FileTagEngineFixtures, OtherTaggersM4aFilesAreWritten) {
  test::TempDir dir;
  for (const char* name : {"b_full.m4a", "t_covr-junk.m4a", "t_has-tags.m4a", "t_no-tags.m4a"}) {
    SCOPED_TRACE(name);
    const std::string path = dir.file(name);
    test::copyFile(test::sharedFixture(std::string("tagged-audio/") + name), path);
    TagSet tags = engine_.read(path);
    tags.title = "Rewritten";
    EXPECT_NO_THROW(engine_.write(tags, path));
    EXPECT_EQ(engine_.read(path).title, "Rewritten");
  }
}

// The digest of every audio packet that ffmpeg finds in the file, the last
// one left out: ffmpeg ends a frame cut short with the tags that follow it.
std::vector<std::string> packetsButTheLast(const std::string& path) {
  std::string out;
  if (test::runProgram({"ffprobe", "-v", "quiet", "-select_streams", "a:0", "-show_data_hash",
                        "MD5", "-show_entries", "packet=data_hash", "-of", "csv=p=0", path},
                       &out) != 0) {
    return {};
  }
  std::vector<std::string> packets;
  for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
    packets.push_back(out.substr(at, end - at));
  }
  if (!packets.empty()) packets.pop_back();
  return packets;
}

// MP3 files of other taggers and encoders, the odd ones included, take a
// new title twice, and ffmpeg finds the same audio in them afterwards: the
// check of the audio that guards the save refuses none of them.
TEST_F(FileTagEngineFixtures, OtherTaggersMp3FilesAreWrittenTwice) {
  // Its last frame is cut short by its APE tag, whose first bytes ffmpeg
  // reads as the rest of that frame and the next; a write rewrites the tag.
  const std::set<std::string> tagInLastPackets{"t_ape-id3v2.mp3"};
  test::TempDir dir;
  for (const std::string& name : sharedAudioFiles()) {
    if (!name.ends_with(".mp3")) continue;
    SCOPED_TRACE(name);
    const std::string path = dir.file(name);
    test::copyFile(test::sharedFixture("tagged-audio/" + name), path);
    TagSet tags;
    try {
      tags = engine_.read(path);
    } catch (const OrvellionError&) {
      continue;  // not audio (see above)
    }
    const std::vector<std::string> audio = packetsButTheLast(path);
    for (const char* title : {"Rewritten", "Rewritten, and at greater length"}) {
      tags.title = title;
      try {
        engine_.write(tags, path);
      } catch (const OrvellionError& e) {
        ADD_FAILURE() << e.message();
      }
      EXPECT_EQ(engine_.read(path).title, title);
    }
    if (tagInLastPackets.count(name) == 0) {
      EXPECT_EQ(packetsButTheLast(path), audio);
    }
  }
}

// The engine holds no state: reads from several threads at once (the spill
// of large pictures included) give what one thread gives.
TEST_F(FileTagEngineFixtures, ConcurrentReadsAgree) {
  const std::vector<std::string> files{test::sharedFixture("tagged-audio/t_itunes10.mp3"),
                                       test::sharedFixture("tagged-audio/t_silence-44-s.flac"),
                                       test::sharedFixture("tagged-audio/b_full.m4a")};
  std::vector<TagSet> expected;
  for (const auto& f : files) expected.push_back(engine_.read(f));
  std::vector<std::thread> threads;
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 10; ++round) {
        for (std::size_t i = 0; i < files.size(); ++i) {
          if (!(engine_.read(files[i]) == expected[i])) ++mismatches[t];
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace orv

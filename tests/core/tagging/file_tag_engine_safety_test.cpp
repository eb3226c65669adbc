// FileTagEngine reports success only when the file holds what was asked: a
// full volume, a file that is not what its name says, a FIFO and a value the
// format cannot hold all end in tagEngineFailure, and the file is left as it
// was wherever the engine can see the failure coming.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/tagging/engine_test_files.h"
#include "safety/atomic_writer.h"
#include "support/hashing.h"
#include "support/orvellion_error.h"
#include "tagging/artwork_spill.h"
#include "tagging/file_tag_engine.h"
#include "testlib/audio_tools.h"
#include "testlib/child_run.h"
#include "testlib/private_mount.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

std::string digest(const std::string& path) {
  return Hashing::sha256Hex(std::span<const std::uint8_t>(test::readFile(path)));
}

// The failure of `f`, when it is a tag-engine failure.
std::optional<std::string> engineFailure(const std::function<void()>& f) {
  try {
    f();
  } catch (const OrvellionError& e) {
    if (e.kind() == OrvellionError::Kind::tagEngineFailure) return e.text();
    return "another error: " + e.message();
  }
  return std::nullopt;
}

class FileTagEngineSafety : public test::EngineFilesTest {};

// Fills the volume holding `folder` until about `free` bytes are left.
bool leaveFree(const std::string& folder, std::uint64_t free) {
  struct statvfs vfs {};
  if (::statvfs(folder.c_str(), &vfs) != 0) return false;
  const std::uint64_t available = std::uint64_t{vfs.f_bavail} * vfs.f_frsize;
  if (available < free) return false;
  std::ofstream filler(folder + "/filler", std::ios::binary);
  const std::string block(4096, 'f');
  for (std::uint64_t left = available - free; left > 0;) {
    const std::uint64_t n = std::min<std::uint64_t>(left, block.size());
    filler.write(block.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  return static_cast<bool>(filler.flush());
}

// Writing a large cover onto a volume with a few hundred KB free fails, and
// the file keeps its old content; through the atomic writer the file is
// untouched and the hidden copy is gone.
TEST_F(FileTagEngineSafety, AFullVolumeFailsTheWriteAndKeepsTheFile) {
  const auto cover = test::makeNoisePicture("jpeg", 720, 720, dir_.path());
  ASSERT_GE(cover.size(), 512u * 1024u);
  TagSet tags;
  tags.title = "Covered";
  tags.artworks = {Artwork(Bytes(cover), Artwork::PictureType::frontCover)};
  const std::vector<std::string> formats{"mp3", "m4a", "flac", "wav", "aiff"};
  for (const std::string& ext : formats) song(ext);

  const std::string volume = dir_.file("volume");
  const std::string report = dir_.file("report.txt");
  std::filesystem::create_directories(volume);
  const int result = test::runWithPrivateMount(
      volume, "tmpfs",
      [&]() -> int {
        std::ofstream out(report);
        int problems = 0;
        auto problem = [&](const std::string& what) {
          out << what << "\n";
          ++problems;
        };
        for (const std::string& ext : formats) {
          // The engine on the file itself.
          const std::string path = volume + "/song." + ext;
          test::copyFile(dir_.file("song." + ext), path);
          const std::string before = digest(path);
          if (!leaveFree(volume, 300 * 1024)) return test::kMountUnavailable;
          auto failure = engineFailure([&] { engine_.write(tags, path); });
          if (!failure) problem(ext + ": a write to a full volume reported success");
          if (digest(path) != before) problem(ext + ": the file changed");
          std::filesystem::remove(volume + "/filler");

          // The engine on the atomic writer's copy.
          const std::string beforeAtomic = digest(path);
          const std::uint64_t size = std::filesystem::file_size(path);
          if (!leaveFree(volume, size + 300 * 1024)) return test::kMountUnavailable;
          failure = engineFailure([&] {
            AtomicWriter::write(path, true, {}, {},
                                [&](const std::string& temp) { engine_.write(tags, temp); });
          });
          if (!failure) problem(ext + ": the atomic write reported success");
          if (digest(path) != beforeAtomic) problem(ext + ": the atomic write changed the file");
          for (const auto& entry : std::filesystem::directory_iterator(volume)) {
            const std::string name = entry.path().filename();
            if (name != "song." + ext && name != "filler") problem(ext + ": left " + name);
          }
          std::filesystem::remove(volume + "/filler");
          std::filesystem::remove(path);
        }
        return problems == 0 ? 0 : 1;
      },
      "size=2m");
  if (result == test::kMountUnavailable) GTEST_SKIP() << "no private tmpfs here";
  std::ifstream in(report);
  const std::string problems((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(result, 0) << problems;
}

// A value the format cannot hold is not silently changed: an MP4 track number
// is stored in 16 bits, so 70000 cannot be written.
TEST_F(FileTagEngineSafety, AValueTheFileDoesNotHoldAfterTheWriteFailsIt) {
  const std::string path = song("m4a");
  TagSet tags;
  tags.title = "Title";
  tags.trackNumber = 70000;
  const auto failure = engineFailure([&] { engine_.write(tags, path); });
  ASSERT_TRUE(failure) << "the write reported success; the file holds track "
                       << engine_.read(path).trackNumber.value_or(-1);
  EXPECT_EQ(failure->rfind("write song.m4a: ", 0), 0u) << *failure;
}

// Runs `body` in a child process that is killed after `seconds`; answers its
// exit status, or -1 when it had to be killed.
int inChild(int seconds, const std::function<int()>& body) {
  return test::runInChild(
      [seconds] {
        ::alarm(static_cast<unsigned>(seconds));
        return true;
      },
      1, body);
}

// A FIFO with a music name is refused at once, for reading and for writing,
// instead of blocking in open() or in the first read.
TEST_F(FileTagEngineSafety, AFifoIsRefusedWithoutBlocking) {
  const std::string fifo = dir_.file("x.mp3");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int read = inChild(10, [&] {
    auto failure = engineFailure([&] { engine_.read(fifo); });
    return failure && failure->rfind("read x.mp3: ", 0) == 0 ? 0 : 1;
  });
  EXPECT_EQ(read, 0) << (read < 0 ? "the read blocked" : "the read did not fail as expected");
  const int write = inChild(10, [&] {
    auto failure = engineFailure([&] { engine_.write(TagSet{}, fifo); });
    return failure && failure->rfind("open x.mp3: ", 0) == 0 ? 0 : 1;
  });
  EXPECT_EQ(write, 0) << (write < 0 ? "the write blocked" : "the write did not fail as expected");
}

// WAV and AIFF files whose chunks do not fit the file are never written (their
// header is not rewritten); those that are no such file at all are not read
// either. A truncated file still reads.
TEST_F(FileTagEngineSafety, DamagedWavAndAiffFilesAreRefused) {
  TagSet tagged;
  tagged.title = "Tagged";
  const std::string wav = song("wav", "source");
  const std::string aiff = song("aiff", "source");
  const std::string m4a = song("m4a", "source");
  engine_.write(tagged, wav);
  engine_.write(tagged, aiff);
  const auto wavBytes = test::readFile(wav);
  const auto aiffBytes = test::readFile(aiff);

  auto edited = [](std::vector<std::uint8_t> bytes, std::size_t at, const std::string& with) {
    std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
  };
  auto cut = [](const std::vector<std::uint8_t>& bytes, std::size_t size) {
    return std::vector<std::uint8_t>(bytes.begin(),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(size));
  };
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    bool readable;
  };
  const std::vector<Case> cases{
      {"ten bytes.wav", cut(wavBytes, 10), false},
      {"an m4a.wav", test::readFile(m4a), false},
      {"empty.aiff", {}, false},
      {"no fmt.wav", edited(wavBytes, 12, std::string("f\0t ", 4)), false},
      {"long COMM.aiff", edited(aiffBytes, 16, std::string("\x7f\0\0\0", 4)), false},
      {"truncated.wav", cut(wavBytes, wavBytes.size() / 2), true},
      {"truncated.aiff", cut(aiffBytes, aiffBytes.size() / 2), true},
  };
  ASSERT_EQ(std::string(aiffBytes.begin() + 12, aiffBytes.begin() + 16), "COMM");
  ASSERT_EQ(std::string(wavBytes.begin() + 12, wavBytes.begin() + 16), "fmt ");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.file(c.name);
    test::writeFile(path, c.bytes);
    const auto readFailure = engineFailure([&] { engine_.read(path); });
    EXPECT_EQ(!readFailure, c.readable) << readFailure.value_or("read");
    if (readFailure) {
      EXPECT_EQ(readFailure->rfind("read " + c.name + ": ", 0), 0u) << *readFailure;
    }
    TagSet tags;
    tags.title = "New";
    const auto writeFailure = engineFailure([&] { engine_.write(tags, path); });
    ASSERT_TRUE(writeFailure) << "the write reported success";
    EXPECT_EQ(writeFailure->rfind("open " + c.name + ": ", 0), 0u) << *writeFailure;
    EXPECT_EQ(test::readFile(path), c.bytes) << "the file is not touched";
  }
}

// An MPEG-4 file whose boxes TagLib would rewrite on trust is refused: a
// chunk-offset table claiming more entries than its box holds (TagLib would
// write every one), a padding box beside the tag list claiming more than the
// file holds (TagLib would allocate it), a chunk-offset table where TagLib
// puts a new tag box (it would read the table's count from the new box and
// write some billion entries). Its tags still read.
TEST_F(FileTagEngineSafety, M4aWithDamagedBoxesIsRefused) {
  TagSet tagged;
  tagged.title = "Tagged";
  const std::string source = song("m4a", "source");
  engine_.write(tagged, source);  // TagLib pads the tag list with a "free" box
  const auto original = test::readFile(source);
  // The bytes with the four after the first `name` after `after` set to 0x7f.
  auto damaged = [&](const std::string& after, const std::string& name, std::ptrdiff_t skip) {
    auto bytes = original;
    auto at = std::search(bytes.begin(), bytes.end(), after.begin(), after.end());
    at = std::search(at, bytes.end(), name.begin(), name.end());
    EXPECT_NE(at, bytes.end()) << "no " << name << " box after " << after;
    if (at != bytes.end()) std::fill(at + skip, at + skip + 4, std::uint8_t{0x7f});
    return bytes;
  };
  // An empty chunk-offset table first in "moov", whose "udta" is renamed so
  // that TagLib puts a new one where the table stands.
  auto tableFirst = [&] {
    auto bytes = original;
    const std::string moov = "moov", udta = "udta", skip = "skip";
    const auto at = std::search(bytes.begin(), bytes.end(), moov.begin(), moov.end());
    EXPECT_NE(at, bytes.end());
    if (at == bytes.end()) return bytes;
    const auto tags = std::search(at, bytes.end(), udta.begin(), udta.end());
    EXPECT_NE(tags, bytes.end());
    if (tags != bytes.end()) std::copy(skip.begin(), skip.end(), tags);
    const std::ptrdiff_t box = (at - bytes.begin()) - 4;
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i) size = size << 8 | bytes[static_cast<std::size_t>(box + i)];
    size += 16;
    for (int i = 0; i < 4; ++i)
      bytes[static_cast<std::size_t>(box + i)] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
    const std::uint8_t table[16] = {0, 0, 0, 16, 'c', 'o', '6', '4'};
    bytes.insert(bytes.begin() + box + 8, std::begin(table), std::end(table));
    return bytes;
  };
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> cases{
      {"entry count.m4a", damaged("stco", "stco", 8)},
      {"padding length.m4a", damaged("ilst", "free", -4)},
      {"table where the tags go.m4a", tableFirst()},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    const std::string path = dir_.file(name);
    test::writeFile(path, bytes);
    EXPECT_FALSE(engineFailure([&] { engine_.read(path); }));
    TagSet tags;
    tags.title = "New";
    const auto failure = engineFailure([&] { engine_.write(tags, path); });
    ASSERT_TRUE(failure) << "the write reported success";
    EXPECT_NE(failure->find("boxes do not fit"), std::string::npos) << *failure;
    EXPECT_EQ(test::readFile(path), bytes) << "the file is not touched";
  }
}

}  // namespace
}  // namespace orv

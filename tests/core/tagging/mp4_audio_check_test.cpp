// The check that a save left an MPEG-4 file's audio where its tables point,
// and the moves of the positions stored in fragments and in the fragment
// index, on a small file built box by box: each position a save can leave
// behind is left behind in turn.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "support/file_io.h"
#include "tagging/mp4_audio_check.h"
#include "tagging/mp4_fragment_moves.h"
#include "tagging/mp4_sample_map.h"
#include "testlib/mp4_test_boxes.h"

namespace orv {
namespace {

using FileBytes = test::mp4::BoxBytes;
using test::mp4::append32;
using test::mp4::append64;
using test::mp4::box;
using test::mp4::join;

// A file with one track: "ftyp"; "moov" with one chunk offset and a tag box
// of `tagBytes`; the chunk's "mdat"; one fragment ("moof" with a base data
// offset and a run with a data offset) and its "mdat"; and "mfra" with one
// entry. Each slip is added to a stored position, as a save that moved the
// boxes but not that position would leave it.
struct Tiny {
  std::uint32_t tagBytes = 0;
  std::int64_t chunkSlip = 0;
  std::int64_t baseSlip = 0;
  std::int64_t indexSlip = 0;
  std::uint8_t audio = 0xA0;       // the first sample byte of the fragment
  std::uint32_t sampleBytes = 16;  // of the fragment
  std::uint8_t lastAudio = 0x22;   // the fragment's last sample byte
  int indexWidth = 8;              // the index's times and offsets: 8 bytes (version 1) or 4
  std::uint64_t indexAt = 0;       // when not 0, the position the index entry holds
  // When not 0, the size of the chunk's one sample as its tables tell it, and
  // of the fragment's one sample as its run tells it.
  std::uint32_t chunkSize = 0;
  std::uint32_t runSize = 0;
  const char* trackFragment = "traf";  // the name of the box that holds the run
};

FileBytes tiny(const Tiny& t) {
  const FileBytes ftyp = box("ftyp", {'M', '4', 'A', ' ', 0, 0, 0, 0});
  auto moovWith = [&](std::uint64_t chunk) {
    FileBytes stco{0, 0, 0, 0};
    append32(stco, 1);
    append32(stco, chunk);
    FileBytes tables = box("stco", stco);
    if (t.chunkSize) {
      FileBytes stsc{0, 0, 0, 0};
      for (std::uint32_t n : {1, 1, 1, 1}) append32(stsc, n);  // one entry: chunk 1, 1 sample
      FileBytes stsz{0, 0, 0, 0};
      append32(stsz, t.chunkSize);
      append32(stsz, 1);
      tables = join({tables, box("stsc", stsc), box("stsz", stsz)});
    }
    return box("moov", join({box("trak", box("mdia", box("minf", box("stbl", tables)))),
                             box("udta", FileBytes(t.tagBytes, 0))}));
  };
  const std::uint64_t firstData = ftyp.size() + moovWith(0).size();
  const FileBytes moov = moovWith(firstData + 8 + static_cast<std::uint64_t>(t.chunkSlip));
  const FileBytes chunk = box("mdat", FileBytes(16, 0x11));
  const std::uint64_t moofAt = firstData + chunk.size();
  auto moofWith = [&](std::uint64_t base, std::uint32_t dataOffset) {
    FileBytes tfhd{0, 0, 0, 1};
    append32(tfhd, 1);
    append64(tfhd, base);
    FileBytes trun{0, 0, static_cast<std::uint8_t>(t.runSize ? 0x02 : 0), 1};
    append32(trun, 1);
    append32(trun, dataOffset);
    if (t.runSize) append32(trun, t.runSize);
    return box("moof", box(t.trackFragment, join({box("tfhd", tfhd), box("trun", trun)})));
  };
  const std::uint32_t dataOffset = static_cast<std::uint32_t>(moofWith(0, 0).size()) + 8;
  const FileBytes moof = moofWith(moofAt + static_cast<std::uint64_t>(t.baseSlip), dataOffset);
  FileBytes samples(t.sampleBytes, 0x22);
  samples.front() = t.audio;
  samples.back() = t.lastAudio;
  FileBytes tfra{static_cast<std::uint8_t>(t.indexWidth == 8 ? 1 : 0), 0, 0, 0};
  append32(tfra, 1);
  append32(tfra, 0);  // one byte for each of the three numbers
  append32(tfra, 1);
  const std::uint64_t entry =
      t.indexAt ? t.indexAt : moofAt + static_cast<std::uint64_t>(t.indexSlip);
  if (t.indexWidth == 8) {
    append64(tfra, 0);
    append64(tfra, entry);
  } else {
    append32(tfra, 0);
    append32(tfra, static_cast<std::uint32_t>(entry));
  }
  tfra.insert(tfra.end(), {1, 1, 1});
  return join({ftyp, moov, chunk, moof, box("mdat", samples), box("mfra", box("tfra", tfra))});
}

// The check reads files through a descriptor: the bytes as a file in memory.
class OpenBytes {
 public:
  explicit OpenBytes(const FileBytes& bytes) : fd_(::memfd_create("mp4", MFD_CLOEXEC)) {
    EXPECT_TRUE(fd_ >= 0 && FileIO::writeAll(fd_, bytes.data(), bytes.size()));
  }
  ~OpenBytes() { ::close(fd_); }
  OpenBytes(const OpenBytes&) = delete;
  OpenBytes& operator=(const OpenBytes&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

Mp4AudioCheck::Before take(const FileBytes& file) {
  const auto before = Mp4AudioCheck::take(OpenBytes(file).fd());
  EXPECT_TRUE(before.has_value());
  return before.value_or(Mp4AudioCheck::Before{});
}

std::optional<bool> kept(const Mp4AudioCheck::Before& before, const FileBytes& saved,
                         std::uint64_t unchangedFrom = 0) {
  return Mp4AudioCheck::kept(before, OpenBytes(saved).fd(), unchangedFrom);
}

TEST(Mp4AudioCheck, KeepsOnlyASaveThatLeftEveryPositionOnItsAudio) {
  const FileBytes before = tiny({});
  const auto taken = take(before);
  ASSERT_EQ(taken.map.samples.size(), 2u);
  ASSERT_EQ(taken.map.fragments.size(), 1u);
  struct Case {
    const char* name;
    Tiny saved;
    bool kept;
  };
  const std::vector<Case> cases{
      {"nothing moved", {}, true},
      {"every position moved with the tags", {.tagBytes = 100}, true},
      {"a chunk offset left behind", {.tagBytes = 100, .chunkSlip = -100}, false},
      {"a fragment's base left behind", {.tagBytes = 100, .baseSlip = -100}, false},
      {"the index left behind", {.tagBytes = 100, .indexSlip = -100}, false},
      {"a position moved too far", {.tagBytes = 100, .baseSlip = 4}, false},
      {"other sample bytes", {.tagBytes = 100, .audio = 0xB0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kept(taken, tiny(c.saved)), c.kept);
  }
  EXPECT_EQ(Mp4AudioCheck::kept(taken, -1, 0), std::nullopt);  // not read: no verdict
}

// The audio of a long run is read in blocks; a change in its last byte, far
// from where the run starts, is caught as surely as one in its first.
TEST(Mp4AudioCheck, CatchesOneByteChangedFarIntoALongRun) {
  constexpr std::uint32_t kLong = 3 * 1024 * 1024 + 5;
  const auto taken = take(tiny({.sampleBytes = kLong}));
  EXPECT_EQ(kept(taken, tiny({.tagBytes = 100, .sampleBytes = kLong})), true);
  EXPECT_EQ(kept(taken, tiny({.tagBytes = 100, .sampleBytes = kLong, .lastAudio = 0x23})), false);
}

// A box of audio is read again unless it ends before the first change: one
// that runs past it may have changed anywhere after it.
TEST(Mp4AudioCheck, ReadsAgainEveryBoxOfAudioThatRunsPastTheFirstChange) {
  const FileBytes before = tiny({});
  const FileBytes saved = tiny({.lastAudio = 0x23});
  const auto boxes = Mp4SampleMap::of(before).boxes;
  const auto fragmentData =
      std::find_if(boxes.rbegin(), boxes.rend(), [](const auto& b) { return b.type == "mdat"; });
  ASSERT_NE(fragmentData, boxes.rend());
  EXPECT_EQ(kept(take(before), saved, fragmentData->begin + 8), false);
  EXPECT_EQ(kept(take(before), saved, fragmentData->end - 1), false);
}

// A chunk or run whose samples' sizes carry it past the box it starts in
// holds audio in the boxes after it too: a save that changes those is no
// longer kept.
TEST(Mp4AudioCheck, HoldsEveryBoxARunOfSamplesReaches) {
  struct Case {
    const char* name;
    Tiny shape;
    bool kept;
  };
  const std::vector<Case> cases{
      {"a chunk that ends in its box", {.chunkSize = 16}, true},
      {"a chunk that runs on into the fragment", {.chunkSize = 40}, false},
      {"a run that ends in its box", {.runSize = 16}, true},
      {"a run that runs on into the index", {.runSize = 40}, false},
      {"a run held by another box that runs on into the index",
       {.runSize = 40, .trackFragment = "udta"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tiny saved = c.shape;
    saved.tagBytes = 100;
    EXPECT_EQ(kept(take(tiny(c.shape)), tiny(saved)), c.kept);
  }
}

// A file whose "moov" box ends it: "ftyp", the "mdat" of its one chunk, then
// "moov" with a tag box of `tagBytes` and one track whose sample tables lie
// below `holder` where the media box ("mdia") belongs. The chunk holds one
// sample of `sampleBytes`, its size told by a table of the type `sizes`
// ("stsz", or "stz2" with a byte for each size).
struct MoovLast {
  const char* holder = "mdia";
  const char* sizes = "stsz";
  std::uint32_t sampleBytes = 16;
  std::uint32_t tagBytes = 0;
  std::uint32_t samplesPerChunk = 1;  // as the chunk claims; one size is told
  bool sizeEach = false;              // "stsz" gives each sample its size, not one for all
};

FileBytes moovLast(const MoovLast& m) {
  const FileBytes ftyp = box("ftyp", {'M', '4', 'A', ' ', 0, 0, 0, 0});
  const FileBytes mdat = box("mdat", FileBytes(16, 0x11));
  FileBytes stco{0, 0, 0, 0};
  append32(stco, 1);
  append32(stco, static_cast<std::uint32_t>(ftyp.size() + 8));
  FileBytes stsc{0, 0, 0, 0};
  for (std::uint32_t n : {1u, 1u, m.samplesPerChunk, 1u}) append32(stsc, n);  // one entry
  FileBytes sizes{0, 0, 0, 0};
  if (std::string_view(m.sizes) == "stsz") {
    append32(sizes, m.sizeEach ? 0 : m.sampleBytes);
    append32(sizes, 1);
    if (m.sizeEach) append32(sizes, m.sampleBytes);
  } else {
    append32(sizes, 8);  // 8 bits a size
    append32(sizes, 1);
    sizes.push_back(static_cast<std::uint8_t>(m.sampleBytes));
  }
  const FileBytes stbl =
      box("stbl", join({box("stco", stco), box("stsc", stsc), box(m.sizes, sizes)}));
  const FileBytes trak = box("trak", box(m.holder, box("minf", stbl)));
  return join({ftyp, mdat, box("moov", join({trak, box("udta", FileBytes(m.tagBytes, 0))}))});
}

// A player finds a track's tables below every box it opens, wherever that
// box sits (here where the media box belongs): a chunk whose sample runs on
// from its "mdat" into "moov", which the save rewrites, is held wherever its
// tables lie, while tables in a box no player opens ("free") hold nothing.
TEST(Mp4AudioCheck, HoldsTheAudioOfTablesWhereverAPlayerFindsThem) {
  struct Case {
    const char* name;
    MoovLast shape;
    bool kept;
  };
  const std::vector<Case> cases{
      {"a chunk that ends in its box", {}, true},
      {"a chunk that runs into moov", {.sampleBytes = 40}, false},
      {"its sizes in a compact table", {.sizes = "stz2", .sampleBytes = 40}, false},
      {"its tables below a second minf", {.holder = "minf", .sampleBytes = 40}, false},
      {"its tables below udta", {.holder = "udta", .sampleBytes = 40}, false},
      {"below a second minf, ending in its box", {.holder = "minf"}, true},
      {"its tables in a free box", {.holder = "free", .sampleBytes = 40}, true},
      {"a chunk claiming more samples than sizes, into moov",
       {.sampleBytes = 40, .samplesPerChunk = 3, .sizeEach = true},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MoovLast saved = c.shape;
    saved.tagBytes = 100;
    EXPECT_EQ(kept(take(moovLast(c.shape)), moovLast(saved)), c.kept);
  }
}

// Applies the moves of `saved` and answers the result.
FileBytes moved(const FileBytes& before, const FileBytes& saved) {
  const auto moves = Mp4FragmentMoves::of(Mp4SampleMap::of(before), saved);
  if (!moves) return {};
  FileBytes out = saved;
  for (const auto& m : *moves) std::copy(m.bytes.begin(), m.bytes.end(), out.begin() + m.at);
  return out;
}

// TagLib corrects the first fragment's base data offset and nothing else of
// the fragments; whichever it corrected, every position ends up moved.
TEST(Mp4FragmentMoves, MoveWhatTheSaveLeftBehindAndNothingElse) {
  const FileBytes before = tiny({});
  const FileBytes wanted = tiny({.tagBytes = 100});
  EXPECT_EQ(moved(before, tiny({.tagBytes = 100, .baseSlip = -100, .indexSlip = -100})), wanted);
  EXPECT_EQ(moved(before, tiny({.tagBytes = 100, .indexSlip = -100})), wanted);
  EXPECT_EQ(moved(before, wanted), wanted);
  EXPECT_EQ(moved(before, before), before);
}

TEST(Mp4FragmentMoves, APositionThatCannotBeMovedSafelyGivesNone) {
  const FileBytes before = tiny({});
  // The saved file holds neither the old nor the moved position there.
  EXPECT_FALSE(
      Mp4FragmentMoves::of(Mp4SampleMap::of(before), tiny({.tagBytes = 100, .baseSlip = -37})));

  // A 4-byte index entry (of a file cut short) that would pass 4 GiB once
  // moved; one a little lower still moves.
  auto movesIndexAt = [](std::uint64_t at) {
    const FileBytes before = tiny({.indexWidth = 4, .indexAt = at});
    return Mp4FragmentMoves::of(Mp4SampleMap::of(before),
                                tiny({.tagBytes = 100, .indexWidth = 4, .indexAt = at}));
  };
  EXPECT_FALSE(movesIndexAt(0xFFFFFFF0));
  EXPECT_TRUE(movesIndexAt(0xFFFFFF00));
}

}  // namespace
}  // namespace orv

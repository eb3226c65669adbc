// Where an MP3 file's audio lies, found by walking its frames on bytes built
// by hand, and the check that a saved file still holds it.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tagging/mp3_audio_check.h"
#include "tagging/mpeg_frame_header.h"

namespace orv {
namespace {

using Bytes8 = std::vector<std::uint8_t>;

// MPEG-1 Layer III, 128 kbit/s, 44,100 Hz: 417-byte frames.
constexpr std::uint32_t kMpeg1 = 0xFFFB9040;

void append(Bytes8& b, const Bytes8& more) {
  b.insert(b.end(), more.begin(), more.end());
}

Bytes8 text(const std::string& s) {
  return Bytes8(s.begin(), s.end());
}

// `count` frames of `word`, their data a pattern that holds no frame sync.
Bytes8 frames(std::uint32_t word, int count) {
  const int length = MPEGFrameHeader::parse(word)->frameLength;
  Bytes8 b;
  for (int i = 0; i < count; ++i) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(word >> (24 - 8 * k)));
    for (int k = 4; k < length; ++k) b.push_back(static_cast<std::uint8_t>((i + k) % 200));
  }
  return b;
}

// An ID3v2.3 tag of `body` (held as one PRIV frame).
Bytes8 id3v2(const Bytes8& body) {
  const std::size_t size = body.size() + 10;
  Bytes8 b = text("ID3");
  b.insert(b.end(), {3, 0, 0});
  for (int k = 3; k >= 0; --k) b.push_back(static_cast<std::uint8_t>((size >> (7 * k)) & 0x7F));
  append(b, text("PRIV"));
  for (int k = 3; k >= 0; --k) b.push_back(static_cast<std::uint8_t>(body.size() >> (8 * k)));
  b.insert(b.end(), {0, 0});
  append(b, body);
  return b;
}

// The header of an ID3v2.3 tag whose stated size covers the `covered` bytes
// that follow it, as if they were its body.
Bytes8 id3v2Covering(std::size_t covered) {
  Bytes8 b = text("ID3");
  b.insert(b.end(), {3, 0, 0});
  for (int k = 3; k >= 0; --k) b.push_back(static_cast<std::uint8_t>((covered >> (7 * k)) & 0x7F));
  return b;
}

Bytes8 id3v1() {
  Bytes8 b = text("TAG");
  b.resize(128, 0);
  return b;
}

// An APEv2 tag of one item holding `value`, with or without its header.
Bytes8 ape(const Bytes8& value, bool withHeader) {
  Bytes8 item;
  for (int k = 0; k < 4; ++k) item.push_back(static_cast<std::uint8_t>(value.size() >> (8 * k)));
  item.insert(item.end(), {0, 0, 0, 0});
  append(item, text("Cover Art (Front)"));
  item.push_back(0);
  append(item, value);
  auto frame = [&](std::uint32_t flags) {
    Bytes8 f = text("APETAGEX");
    const std::uint32_t words[] = {2000, static_cast<std::uint32_t>(item.size() + 32), 1, flags};
    for (const std::uint32_t w : words) {
      for (int k = 0; k < 4; ++k) f.push_back(static_cast<std::uint8_t>(w >> (8 * k)));
    }
    f.resize(32, 0);
    return f;
  };
  Bytes8 b = withHeader ? frame(0xA0000000) : Bytes8{};
  append(b, item);
  append(b, frame(withHeader ? 0x80000000 : 0));
  return b;
}

Bytes8 lyrics3v2() {
  Bytes8 b = text("LYRICSBEGININD0000210LYR00005Hello");
  append(b, text("000037LYRICS200"));
  return b;
}

Bytes8 noise(std::size_t n) {
  std::mt19937 random(80);
  Bytes8 b(n);
  for (auto& byte : b) byte = static_cast<std::uint8_t>(random());
  return b;
}

TEST(Mp3AudioCheck, TheWalkFindsTheFramesBetweenTheTags) {
  const Bytes8 stream = frames(kMpeg1, 10);
  // A picture or an embedded file in a tag may hold frames of its own.
  const Bytes8 inTag = frames(kMpeg1, 6);
  Bytes8 xing = frames(kMpeg1, 10);
  std::memcpy(xing.data() + 36, "Info", 4);
  xing[2] = 0x50;  // the Info frame at 64 kbit/s: 208 bytes
  xing.erase(xing.begin() + 208, xing.begin() + 417);
  Bytes8 broken = stream;
  broken[4 * 417 + 1] = 0x00;  // the fifth header loses its sync
  Bytes8 truncated = stream;
  truncated.resize(truncated.size() - 100);
  Bytes8 freeFormat = frames(kMpeg1, 10);
  for (std::size_t at = 0; at < freeFormat.size(); at += 417) freeFormat[at + 2] = 0x00;
  // A frame's header and its first bytes, then the tags: what the header
  // says is the rest of the frame is the APE tag.
  const Bytes8 cutFrame(stream.begin(), stream.begin() + 100);
  Bytes8 threeHeaders = frames(kMpeg1, 3);
  append(threeHeaders, noise(500));

  struct Case {
    const char* name;
    std::vector<Bytes8> parts;
    std::size_t audioPart;   // the first part of the audio
    std::size_t audioParts;  // how many parts it spans; 0: none found
  };
  const std::vector<Case> cases = {
      {"frames alone", {stream}, 0, 1},
      {"a leading ID3v2 tag holding frames", {id3v2(inTag), stream}, 1, 1},
      {"two leading ID3v2 tags", {id3v2(noise(300)), id3v2(inTag), stream}, 2, 1},
      {"ID3v1", {stream, id3v1()}, 0, 1},
      {"APE holding frames, with header", {stream, ape(inTag, true)}, 0, 1},
      {"APE without header, then ID3v1", {stream, ape(text("cover"), false), id3v1()}, 0, 1},
      {"a last frame cut short by an APE tag",
       {stream, cutFrame, ape(Bytes8(400, 'x'), true)},
       0,
       1},
      {"Lyrics3v2 and ID3v1", {stream, lyrics3v2(), id3v1()}, 0, 1},
      // Only the tags that start the file are skipped by their size: a
      // player plays the frames in one elsewhere, and a save that rewrites
      // it drops them.
      {"an appended ID3v2 tag holding frames", {stream, id3v2(inTag)}, 0, 2},
      {"an ID3v2 tag after junk, its size over frames",
       {noise(3000), id3v2Covering(stream.size()), stream},
       2,
       1},
      {"an ID3v2 tag after a first frame, its size over frames",
       {frames(kMpeg1, 1), id3v2Covering(stream.size()), stream},
       2,
       1},
      {"an Info frame first", {xing}, 0, 1},
      {"junk between frames", {stream, noise(700), stream}, 0, 3},
      {"a broken header", {broken}, 0, 1},
      {"a second file after the first's ID3v1",
       {stream, text("TAG"), noise(125), id3v2(inTag), stream},
       0,
       5},
      {"junk before the frames", {noise(3000), stream}, 1, 1},
      {"no frames", {id3v2(noise(2000)), noise(60000), id3v1()}, 0, 0},
      {"fewer than four frames in a row", {threeHeaders}, 0, 0},
      {"free format", {freeFormat}, 0, 0},
      {"MPEG-2 Layer III", {frames(0xFFF380C0, 30)}, 0, 1},
      {"MPEG-2.5 Layer III", {frames(0xFFE31840, 30), id3v1()}, 0, 1},
      {"MPEG-1 Layer II", {frames(0xFFFDA000, 10)}, 0, 1},
      {"MPEG-1 Layer I", {frames(0xFFFFE000, 10)}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes8 file;
    std::size_t begin = 0, end = 0;
    for (std::size_t i = 0; i < c.parts.size(); ++i) {
      if (i == c.audioPart) begin = file.size();
      append(file, c.parts[i]);
      if (i + 1 == c.audioPart + c.audioParts) end = file.size();
    }
    const auto found = Mp3AudioCheck::audio(file);
    if (c.audioParts == 0) {
      EXPECT_FALSE(found) << found->begin << " to " << found->end;
    } else {
      ASSERT_TRUE(found);
      EXPECT_EQ(found->begin, begin);
      EXPECT_EQ(found->end, end);
    }
  }

  // A frame cut short by the end of the file is not audio; those before it are.
  const auto found = Mp3AudioCheck::audio(truncated);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->end, 9u * 417);
}

TEST(Mp3AudioCheck, AWrittenFileMustHoldTheAudioWhereItsOwnBegins) {
  const Bytes8 stream = frames(kMpeg1, 20);
  Bytes8 original = id3v2(noise(100));
  append(original, stream);
  append(original, ape(text("cover"), true));

  Bytes8 retagged = id3v2(noise(900));
  append(retagged, stream);
  append(retagged, ape(text("a larger cover"), true));
  append(retagged, id3v1());
  EXPECT_TRUE(Mp3AudioCheck::kept(original, retagged));

  // An APE tag put where its stated size says it begins: two frames lost.
  Bytes8 cut = id3v2(noise(900));
  cut.insert(cut.end(), stream.begin(), stream.end() - 2 * 417);
  append(cut, ape(text("cover"), true));
  EXPECT_FALSE(Mp3AudioCheck::kept(original, cut));

  Bytes8 changed = retagged;
  changed[id3v2(noise(900)).size() + 5 * 417 + 100] ^= 1;
  EXPECT_FALSE(Mp3AudioCheck::kept(original, changed));

  Bytes8 moved = id3v2(noise(900));
  append(moved, noise(50));
  moved.insert(moved.end(), stream.begin() + 417, stream.end());
  EXPECT_FALSE(Mp3AudioCheck::kept(original, moved));

  EXPECT_FALSE(Mp3AudioCheck::kept(original, id3v2(noise(900))));

  // An APE tag that claims more than it holds: a save rewrites bytes before
  // it, also where too few frames chain to be told as audio.
  const Bytes8 few = frames(kMpeg1, 2);
  // Two frames and `tag`, with the footer's word at `at` set to `value`
  // (at 0: as it is).
  auto withApe = [&](const Bytes8& tag, std::size_t at = 0, std::uint32_t value = 0) {
    Bytes8 file = few;
    append(file, tag);
    for (int k = 0; at != 0 && k < 4; ++k) {
      file[file.size() - 32 + at + k] = static_cast<std::uint8_t>(value >> (8 * k));
    }
    return file;
  };
  const Bytes8 headerless = ape(text("cover"), false);
  const auto beyond = static_cast<std::uint32_t>(headerless.size() + 300);
  struct ApeCase {
    const char* name;
    Bytes8 file;
    bool claimsMore;
  };
  const std::vector<ApeCase> apeCases = {
      {"a true tag with its header", withApe(ape(text("cover"), true)), false},
      {"a true tag without its header, then ID3v1",
       [&] {
         Bytes8 file = withApe(headerless);
         append(file, id3v1());
         return file;
       }(),
       false},
      {"a header flagged where there is none", withApe(headerless, 20, 0x80000000), true},
      {"a size over the frames", withApe(headerless, 12, beyond), true},
      {"more items than it holds", withApe(headerless, 16, 3), true},
  };
  for (const ApeCase& c : apeCases) {
    SCOPED_TRACE(c.name);
    Bytes8 retitled = c.file;
    retitled.back() ^= 1;
    EXPECT_EQ(Mp3AudioCheck::kept(c.file, retitled), !c.claimsMore);
    EXPECT_TRUE(Mp3AudioCheck::kept(c.file, c.file));
  }

  // Nothing to compare: a file without a chain of frames is never refused.
  const Bytes8 noAudio = noise(5000);
  EXPECT_TRUE(Mp3AudioCheck::kept(noAudio, id3v2(noise(10))));
}

}  // namespace
}  // namespace orv

/*
 * Pins how the compilation flag is read from ID3v2 tags, in two steps: tagBytes cuts the tag out
 * of a file according to its audio format, and value reads the flag from those bytes. The location
 * tests compare what is cut out with the tag that was put in, while the tests of value mostly pass
 * it a tag built by hand, so a failure points at one step. The last two tests run both steps in
 * order, on files made by ffmpeg and mutagen and on stored samples. The flag has three states
 * throughout: true, false, and nullopt when no usable frame is found.
 */
#include <gtest/gtest.h>

#include "tagging/id3/id3_compilation_frame.h"
#include "tagging/id3/id3v2_tag.h"
#include "testlib/id3_test_bytes.h"
#include "testlib/temp_dir.h"
#include "testlib/test_paths.h"

namespace orv {
namespace {

using namespace test::id3;

// Chains both steps. A file without a tag and a tag without a usable frame both come back as
// nullopt, so a test that must tell them apart has to call tagBytes itself.
std::optional<bool> compilationOf(const ByteVec& file, AudioFormat format) {
  const auto tag = ID3CompilationFrame::tagBytes(file, format);
  if (!tag) return std::nullopt;
  return ID3CompilationFrame::value(*tag);
}

TEST(ID3TagLocation, FindsTheTagAtTheStartOfAnMP3) {
  // The last argument adds 5 bytes of padding. The comparison with t below therefore also requires
  // the padding to be part of the returned tag, and the audio after it to be left out.
  const ByteVec t = tag(3, textFrame(3, "TIT2", "x"), 5);
  const ByteVec file = cat({t, bytes("\xFF\xFB audio")});
  EXPECT_EQ(ID3CompilationFrame::tagBytes(file, AudioFormat::mp3), t);

  // Not at the start, or announcing more bytes than the file holds.
  EXPECT_FALSE(ID3CompilationFrame::tagBytes(cat({bytes("\xFF\xFB"), t}), AudioFormat::mp3));
  // A leading "TAG" is not skipped in search of a later ID3v2 tag: the tag must begin at byte 0.
  EXPECT_FALSE(ID3CompilationFrame::tagBytes(cat({bytes("TAG"), t}), AudioFormat::mp3));
  EXPECT_FALSE(ID3CompilationFrame::tagBytes(ByteVec(t.begin(), t.end() - 1), AudioFormat::mp3));
  // Three bytes match the marker but are fewer than the 10 of a tag header, so the size field must
  // not be read.
  EXPECT_FALSE(ID3CompilationFrame::tagBytes(bytes("ID3"), AudioFormat::mp3));
  // M4A and FLAC never carry one, even when the bytes look like it.
  EXPECT_FALSE(ID3CompilationFrame::tagBytes(file, AudioFormat::m4a));
  EXPECT_FALSE(ID3CompilationFrame::tagBytes(file, AudioFormat::flac));
}

// The chunk walk is shared by every reader and writer; these cases pin where it
// finds the ID3 chunk.
TEST(ID3TagLocation, WalksWavAndAiffChunks) {
  const ByteVec t = tag(3, textFrame(3, "TCMP", "1"), 4);
  // Three bytes, so a chunk holding them needs a pad byte to keep the next chunk at an even
  // position.
  const ByteVec odd = bytes("abc");
  struct Case {
    const char* name;
    ByteVec file;
    AudioFormat format;
    bool found;
  };
  ByteVec claimsTooMuch = container(true, {{"fmt ", bytes("1234")}, {"data", bytes("abcd")}});
  // The last 8 bytes are the size field and the 4 data bytes. RIFF sizes are little-endian, so
  // this is the lowest byte of the size: 4 becomes 255.
  claimsTooMuch[claimsTooMuch.size() - 8] = 0xFF;  // "data" claims 255 bytes
  ByteVec tagPastChunk = container(true, {{"ID3 ", t}});
  // The RIFF header takes 12 bytes and the chunk id 4, so the size starts at 16. One byte less
  // than the tag needs must give no tag, even though the file holds all of it.
  tagPastChunk[16] = static_cast<std::uint8_t>(t.size() - 1);  // chunk shorter than the tag
  // After an odd chunk without its pad byte, an even chunk ends at an odd
  // position and gets one.
  ByteVec padAfterEven =
      container(true, {{"LIST", odd}, {"JUNK", bytes("ab")}, {"ID3 ", t}}, false);
  // The RIFF header ends at 12, LIST at 12 + 8 + 3 = 23 and JUNK at 23 + 8 + 2 = 33. The zero goes
  // in at 33, right before the 8-byte header of the ID3 chunk, which then starts at 34.
  padAfterEven.insert(padAfterEven.end() - static_cast<std::ptrdiff_t>(t.size()) - 8, 0);
  ++padAfterEven[4];  // the RIFF size
  ByteVec lastChunkCut = container(false, {{"COMM", bytes("12")}, {"ID3 ", t}});
  // AIFF sizes are big-endian and the size field lies just before the tag, so this is its third
  // byte and adds 0x7F00, or 32512, to the size. The index relies on t having an even length,
  // since a pad byte at the end would shift it.
  lastChunkCut[lastChunkCut.size() - t.size() - 2] = 0x7F;  // ID3 chunk claims more than the file
  // In container, true builds a RIFF file and false an AIFF one; a trailing false leaves out the
  // pad bytes. An oversized last chunk still yields its tag if the tag itself is complete, whereas
  // a tag that outgrows its chunk is refused. The short file has 11 bytes, one less than the RIFF
  // header.
  const std::vector<Case> cases = {
      {"wav upper", container(true, {{"fmt ", bytes("1234")}, {"ID3 ", t}}), AudioFormat::wav,
       true},
      {"wav lower", container(true, {{"data", bytes("1234")}, {"id3 ", t}}), AudioFormat::wav,
       true},
      {"aiff big-endian", container(false, {{"COMM", bytes("123456")}, {"ID3 ", t}}),
       AudioFormat::aiff, true},
      {"aiff lower", container(false, {{"id3 ", t}}), AudioFormat::aiff, true},
      {"odd chunk with pad", container(true, {{"LIST", odd}, {"ID3 ", t}}), AudioFormat::wav, true},
      {"odd chunk without pad", container(true, {{"LIST", odd}, {"ID3 ", t}}, false),
       AudioFormat::wav, true},
      {"aiff odd without pad", container(false, {{"NAME", odd}, {"ID3 ", t}}, false),
       AudioFormat::aiff, true},
      {"pad after an even chunk at an odd place", padAfterEven, AudioFormat::wav, true},
      {"chunk list ends first", container(true, {{"fmt ", bytes("1234")}}), AudioFormat::wav,
       false},
      {"chunk runs past the end", claimsTooMuch, AudioFormat::wav, false},
      {"tag longer than its chunk", tagPastChunk, AudioFormat::wav, false},
      {"last chunk cut to the file", lastChunkCut, AudioFormat::aiff, true},
      {"wrong container", container(false, {{"ID3 ", t}}), AudioFormat::wav, false},
      {"short file", bytes("RIFF\0\0\0\0WAV"), AudioFormat::wav, false},
  };
  for (const auto& c : cases) {
    const auto found = ID3CompilationFrame::tagBytes(c.file, c.format);
    EXPECT_EQ(found.has_value(), c.found) << c.name;
    // Both conditions are needed: the first keeps an empty optional from being dereferenced, the
    // second avoids a second failure for a tag that should not have been found.
    if (found && c.found) {
      EXPECT_EQ(*found, t) << c.name;
    }
  }
}

TEST(ID3TagLocation, OffsetsNearTheLimitsDoNotWrap) {
  // A RIFF chunk claiming 4 GiB - 1 bytes, and a tag claiming the largest
  // synchsafe size: both simply give nothing.
  ByteVec huge =
      container(true, {{"JUNK", bytes("ab")}, {"ID3 ", tag(3, textFrame(3, "TIT2", "x"))}});
  // Bytes 16 to 19 are the size of the JUNK chunk, whose data starts at 20. In 32 bits, 20 +
  // 4294967295 would wrap to 19 and send the walk back into the file.
  for (int k = 0; k < 4; ++k) huge[16 + k] = 0xFF;
  EXPECT_FALSE(ID3v2::locate(huge, AudioFormat::wav));
  ByteVec big = tag(3, textFrame(3, "TIT2", "x"));
  // Bytes 6 to 9 hold the tag size with 7 bits in each, so four times 0x7F gives 268435455, the
  // largest value the field can state.
  for (int k = 6; k < 10; ++k) big[k] = 0x7F;
  EXPECT_FALSE(ID3v2::locate(big, AudioFormat::mp3));
  EXPECT_FALSE(ID3v2::checkedAdd(~std::uint64_t{0}, 1));
  // The first two arguments would wrap to a sum of 1, which would pass as lying within 10.
  EXPECT_FALSE(ID3v2::fits(~std::uint64_t{0}, 2, 10));
}

TEST(ID3CompilationFrame, ReadsTheNumberOfTheFrame) {
  struct Case {
    const char* name;
    ByteVec tagBytes;
    // nullopt means that no number could be read, which is not the same as a stored 0.
    std::optional<bool> expected;
  };
  // Wraps the data in a version 2.3 TCMP frame followed by 8 bytes of padding. The first data byte
  // is the text encoding, so each case has to supply it.
  const auto v3 = [](const ByteVec& data) { return tag(3, frame(3, "TCMP", data), 8); };
  // Any number other than 0 counts as true, even -1, and only the text before the first NUL is
  // read. Literals such as "\x00" "1" are split because a hex escape takes every hex digit after
  // it: "\x001" would be the single byte 1. Compressed or encrypted frames give nothing, while a
  // grouping byte or a 4-byte length indicator is skipped before the encoding byte. The flag bits
  // differ by version: 0x40 means encrypted in 2.3 but grouped in 2.4.
  const std::vector<Case> cases = {
      {"1",
       v3(bytes("\x00"
                "1")),
       true},
      {"0",
       v3(bytes("\x00"
                "0")),
       false},
      {"blanks around 1", v3(bytes("\x00 1 ")), true},
      {"01",
       v3(bytes("\x00"
                "01")),
       true},
      {"-1", v3(bytes("\x00-1")), true},
      {"+0", v3(bytes("\x00+0")), false},
      {"0 then NUL and more",
       v3(bytes("\x00"
                "0\x00"
                "1")),
       false},
      {"yes", v3(bytes("\x00yes")), std::nullopt},
      {"empty text", v3(bytes(std::string_view("\x00", 1))), std::nullopt},
      {"empty data", v3({}), std::nullopt},
      {"unknown encoding",
       v3(bytes("\x04"
                "1")),
       std::nullopt},
      {"utf16 with bom", v3({0x01, 0xFF, 0xFE, '1', 0x00, 0x00, 0x00}), true},
      {"utf16 big-endian bom", v3({0x01, 0xFE, 0xFF, 0x00, '0'}), false},
      {"utf8",
       tag(4,
           frame(4, "TCMP",
                 bytes("\x03"
                       "1")),
           4),
       true},
      {"number too big",
       v3(bytes("\x00"
                "99999999999999999999")),
       std::nullopt},
      {"no frame", tag(3, textFrame(3, "TIT2", "x"), 4), std::nullopt},
      {"v2.2 TCP",
       tag(2,
           frame(2, "TCP",
                 bytes("\x00"
                       "1")),
           4),
       true},
      {"v2.2 with compression flag",
       tag(2,
           frame(2, "TCP",
                 bytes("\x00"
                       "1")),
           4, 0x40),
       std::nullopt},
      {"invalid id first",
       tag(3, cat({textFrame(3, "TiT2", "x"), frame(3, "TCMP",
                                                    bytes("\x00"
                                                          "1"))})),
       std::nullopt},
      {"after padding",
       cat({tag(3, {}, 4), frame(3, "TCMP",
                                 bytes("\x00"
                                       "1"))}),
       std::nullopt},
      {"frame past the tag end",
       [] {
         ByteVec t = tag(3, frame(3, "TCMP",
                                  bytes("\x00"
                                        "1")));
         // The tag header takes 10 bytes and the frame id 4, so the frame size fills bytes 14 to
         // 17. The frame now claims 9 bytes of data where it has 2.
         t[17] = 9;
         return t;
       }(),
       std::nullopt},
      {"v2.3 compressed",
       tag(3, frame(3, "TCMP",
                    bytes("\x00"
                          "1"),
                    0, 0x80)),
       std::nullopt},
      {"v2.3 encrypted",
       tag(3, frame(3, "TCMP",
                    bytes("\x00"
                          "1"),
                    0, 0x40)),
       std::nullopt},
      {"v2.3 grouping",
       tag(3, frame(3, "TCMP",
                    bytes("\x07\x00"
                          "0"),
                    0, 0x20)),
       false},
      {"v2.4 grouping",
       tag(4, frame(4, "TCMP",
                    bytes("\x07\x00"
                          "0"),
                    0, 0x40)),
       false},
      {"v2.4 compressed",
       tag(4, frame(4, "TCMP",
                    bytes("\x00"
                          "1"),
                    0, 0x08)),
       std::nullopt},
      {"v2.4 encrypted",
       tag(4, frame(4, "TCMP",
                    bytes("\x00"
                          "1"),
                    0, 0x04)),
       std::nullopt},
      {"v2.4 length indicator and unsynchronised frame",
       tag(4, frame(4, "TCMP", {0, 0, 0, 2, 0x00, '0'}, 0, 0x03)), false},
      {"v2.4 length indicator too short", tag(4, frame(4, "TCMP", {0, 0}, 0, 0x01)), std::nullopt},
      {"version 5",
       [] {
         ByteVec t = tag(3, frame(3, "TCMP",
                                  bytes("\x00"
                                        "1")));
         // Byte 3 is the major version. The rest stays a valid version 2.3 tag, so only the
         // version can cause the refusal.
         t[3] = 5;
         return t;
       }(),
       std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ID3CompilationFrame::value(c.tagBytes), c.expected) << c.name;
  }
}

TEST(ID3CompilationFrame, UndoesUnsynchronisationAndSkipsExtendedHeaders) {
  // Version 2.3: the whole body is unsynchronised. The frame's size counts the
  // resynchronised bytes; the 0xFF 0x00 pair sits in a preceding frame.
  const ByteVec before = frame(3, "TXXX", {0x00, 0xFF, 0xE0, 0x00});
  ByteVec body = cat({before, frame(3, "TCMP",
                                    bytes("\x00"
                                          "0"))});
  ByteVec unsynced;
  // Unsynchronisation puts a zero after each 0xFF, so the TXXX data grows from 4 to 5 bytes while
  // its frame header still says 4.
  for (std::size_t i = 0; i < body.size(); ++i) {
    unsynced.push_back(body[i]);
    if (body[i] == 0xFF) unsynced.push_back(0x00);
  }
  EXPECT_EQ(ID3CompilationFrame::value(tag(3, unsynced, 0, 0x80)), false);
  // Read without resynchronising, the inserted byte would shift the TCMP frame.
  EXPECT_EQ(ID3CompilationFrame::value(tag(3, unsynced, 0, 0x00)), std::nullopt);

  // Extended headers: version 2.3 counts the size without its own 4 bytes,
  // version 2.4 counts the whole extended header (synchsafe).
  const ByteVec tcmp3 = frame(3, "TCMP",
                              bytes("\x00"
                                    "1"));
  // The stated 6 leaves out the size field, so 4 + 6 = 10 bytes are skipped. Skipping only 6 would
  // land on zeros, which look like padding.
  const ByteVec ext3 = {0, 0, 0, 6, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ID3CompilationFrame::value(tag(3, cat({ext3, tcmp3}), 0, 0x40)), true);
  const ByteVec tcmp4 = frame(4, "TCMP",
                              bytes("\x00"
                                    "0"));
  // Here the 6 covers the size field, the count of flag bytes and the flags. Adding 4 as in
  // version 2.3 would land inside the TCMP frame.
  const ByteVec ext4 = {0, 0, 0, 6, 1, 0};
  EXPECT_EQ(ID3CompilationFrame::value(tag(4, cat({ext4, tcmp4}), 0, 0x40)), false);
  // The flag announces an extended header, but the body is too short even for its 4-byte size.
  EXPECT_EQ(ID3CompilationFrame::value(tag(4, bytes("\x00\x00"), 0, 0x40)), std::nullopt);
}

TEST(ID3CompilationFrame, ReadsFilesMadeByRealTools) {
  if (!toolsAvailable()) GTEST_SKIP() << "ffmpeg or python3-mutagen missing";
  test::TempDir dir;
  // Arguments after the path: the text, the encoding number and the ID3v2 minor version. The run
  // with "1", "1", "4" thus writes the text 1 as UTF-16 into a version 2.4 tag.
  const char* tcmp = R"(
import sys
from mutagen.id3 import ID3, TCMP, TIT2
t = ID3()
t.add(TIT2(encoding=3, text='x'))
t.add(TCMP(encoding=int(sys.argv[3]), text=sys.argv[2]))
t.save(sys.argv[1], v2_version=int(sys.argv[4]))
)";
  // mutagen.File picks the container from the file itself, so one script serves both AIFF and WAV.
  // Tags are added only if there are none, which keeps those ffmpeg wrote.
  const char* iffTcmp = R"(
import sys
import mutagen
from mutagen.id3 import TCMP
f = mutagen.File(sys.argv[1])
if f.tags is None:
    f.add_tags()
f.tags.add(TCMP(encoding=1, text=sys.argv[2]))
f.save(v2_version=3)
)";
  // The literal is raw, so Python and not C++ resolves the \xff\xe0 escapes. Stored as Latin-1,
  // they put the bytes FF E0, which resemble an MPEG frame sync, into the title.
  const char* unsync = R"(
import sys
from mutagen.id3 import ID3, TCMP, TIT2
t = ID3()
t.add(TIT2(encoding=0, text='\xff\xe0'))
t.add(TCMP(encoding=0, text=sys.argv[2]))
t.save(sys.argv[1], v2_version=3)
)";
  struct Run {
    std::string file;
    std::vector<std::string> ffmpeg;
    // Null leaves the file just as ffmpeg wrote it.
    const char* script;
    std::vector<std::string> scriptArgs;
    AudioFormat format;
    std::optional<bool> expected;
    bool unsynchronise = false;
  };
  // With -id3v2_version 0 ffmpeg writes no ID3v2 tag, so the one the script saves is the only one
  // in the file.
  const std::vector<Run> runs = {
      // ffmpeg keeps the flag in a TXXX frame, which is not the compilation frame.
      {"v3.mp3",
       {"-c:a", "libmp3lame", "-id3v2_version", "3", "-metadata", "compilation=1"},
       nullptr,
       {},
       AudioFormat::mp3,
       std::nullopt},
      {"v4.mp3",
       {"-c:a", "libmp3lame", "-id3v2_version", "4", "-metadata", "compilation=0"},
       nullptr,
       {},
       AudioFormat::mp3,
       std::nullopt},
      {"m0.mp3",
       {"-c:a", "libmp3lame", "-id3v2_version", "0"},
       tcmp,
       {"0", "0", "3"},
       AudioFormat::mp3,
       false},
      {"m1.mp3",
       {"-c:a", "libmp3lame", "-id3v2_version", "0"},
       tcmp,
       {"1", "1", "4"},
       AudioFormat::mp3,
       true},
      {"m0u8.mp3",
       {"-c:a", "libmp3lame", "-id3v2_version", "0"},
       tcmp,
       {"0", "3", "4"},
       AudioFormat::mp3,
       false},
      {"unsync.mp3",
       {"-c:a", "libmp3lame", "-id3v2_version", "0"},
       unsync,
       {"0"},
       AudioFormat::mp3,
       false},
      {"a.aiff",
       {"-write_id3v2", "1", "-id3v2_version", "3", "-metadata", "title=T"},
       iffTcmp,
       {"1"},
       AudioFormat::aiff,
       true},
      {"w.wav", {"-metadata", "title=Odd"}, iffTcmp, {"0"}, AudioFormat::wav, false},
  };
  for (const auto& r : runs) {
    const std::string path = dir.file(r.file);
    // An ASSERT ends the whole test, so the remaining runs are not tried once a file cannot be
    // made.
    ASSERT_TRUE(makeAudio(path, r.ffmpeg)) << r.file;
    if (r.script) {
      std::vector<std::string> args = {path};
      args.insert(args.end(), r.scriptArgs.begin(), r.scriptArgs.end());
      ASSERT_NE(mutagen(r.script, args), "ERROR") << r.file;
    }
    if (r.unsynchronise) {
      ASSERT_TRUE(unsynchroniseWithMutagen(path)) << r.file;
    }
    EXPECT_EQ(compilationOf(test::readFile(path), r.format), r.expected) << r.file;
  }
}

TEST(ID3CompilationFrame, ReadsTheSharedSampleFiles) {
  struct Case {
    const char* file;
    AudioFormat format;
    // Kept apart from the flag so that a tag without a readable flag differs from a file without a
    // tag: both have nullopt below, but only the first has true here.
    bool hasTag;
    std::optional<bool> compilation;
  };
  const std::vector<Case> cases = {
      {"b_full.mp3", AudioFormat::mp3, true, true},
      {"b_full.aiff", AudioFormat::aiff, true, true},
      {"t_itunes10.mp3", AudioFormat::mp3, true, true},  // version 2.2 TCP
      {"t_broken-tenc.id3", AudioFormat::mp3, true, true},
      {"m_id3v23_unsynch.id3", AudioFormat::mp3, true, std::nullopt},
      {"t_extended-header.mp3", AudioFormat::mp3, true, std::nullopt},
      {"m_lame.mp3", AudioFormat::mp3, false, std::nullopt},
      {"m_emptyfile.mp3", AudioFormat::mp3, false, std::nullopt},
      {"t_empty.wav", AudioFormat::wav, false, std::nullopt},
      {"t_zero-size-chunk.wav", AudioFormat::wav, false, std::nullopt},
      {"t_empty.aiff", AudioFormat::aiff, false, std::nullopt},
      {"b_full.m4a", AudioFormat::m4a, false, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto file = test::readFile(test::sharedFixture(std::string("tagged-audio/") + c.file));
    const auto tagBytes = ID3CompilationFrame::tagBytes(file, c.format);
    EXPECT_EQ(tagBytes.has_value(), c.hasTag) << c.file;
    // The check above is an EXPECT and carries on after a failure, so the optional may still be
    // empty here.
    if (tagBytes) {
      EXPECT_EQ(ID3CompilationFrame::value(*tagBytes), c.compilation) << c.file;
    }
  }
}

}  // namespace
}  // namespace orv

/*
 * Checks how a written date becomes ID3 date frames, and how those frames replace older ones in a
 * tag without changing its length. The tests climb from parsing text into year, month and day,
 * through building frames for a tag version, to rewriting a bare tag, then a tag found inside an
 * audio file, and at last files made by ffmpeg and mutagen. One rule runs through the rewriting:
 * extra bytes come out of the fill behind the frames, and where that cannot work the result is
 * empty.
 */
#include <gtest/gtest.h>

#include "tagging/id3/id3_date_frames.h"
#include "testlib/id3_test_bytes.h"
#include "testlib/temp_dir.h"
#include "testlib/test_paths.h"

namespace orv {
namespace {

using namespace test::id3;
using ID3DateFrames::Parts;

// Parsing keeps the longest valid run of year, month and day. In 2001-02-30 the day does not
// exist, so year 2001 and month 2 remain; in 2001-13-01 the month fails and the day behind it goes
// as well. The Gregorian leap rule decides 29 February: it stands in 2000 and is dropped in 1900
// and 2001. Text that does not open with a four-digit year, such as 99-05-01, gives no parts at
// all.
TEST(ID3DateFrames, ReadsDateParts) {
  struct Case {
    std::optional<std::string> text;
    // Empty when no year was found. A shorter date still gives Parts, with the month or day left
    // empty.
    std::optional<Parts> expected;
  };
  const std::vector<Case> cases = {
      {"2001-02-03", Parts{2001, 2, 3}},
      {"2001-02", Parts{2001, 2, std::nullopt}},
      {"2001", Parts{2001, std::nullopt, std::nullopt}},
      {"2001-02-30", Parts{2001, 2, std::nullopt}},
      {"2001-13-01", Parts{2001, std::nullopt, std::nullopt}},
      {"2000-02-29", Parts{2000, 2, 29}},
      {"1900-02-29", Parts{1900, 2, std::nullopt}},
      {"2001-02-29", Parts{2001, 2, std::nullopt}},
      {"1999-5-7", Parts{1999, 5, 7}},
      {"1999-05-07T12:00:00Z", Parts{1999, 5, 7}},
      {" 1999--05 ", Parts{1999, 5, std::nullopt}},
      {"0999-05-01", Parts{999, 5, 1}},
      {"3000", Parts{3000, std::nullopt, std::nullopt}},
      {"12/05/1999", std::nullopt},
      {"99-05-01", std::nullopt},
      {"   ", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // The fallback text names the row that has no date, which would otherwise have nothing to
    // print on failure.
    EXPECT_EQ(ID3DateFrames::writtenParts(c.text), c.expected) << c.text.value_or("<none>");
  }
}

// Builds the frame with encoding byte 0, Latin-1. A four-digit year makes it 15 bytes long: 10 of
// frame header, 1 of encoding and 4 of digits. The fill counts in the tables below rest on that
// sum.
ByteVec dateFrame(int version, const char* id, const char* digits) {
  return textFrame(version, id, digits, 0);
}

// Version 2.4 puts the known parts of the date into TDRC. Version 2.3 splits them: TYER has the
// year and TDAT the day followed by the month, so 3 February becomes 0302. TDAT needs both, which
// is why 2001-02 gives TYER alone.
TEST(ID3DateFrames, BuildsTheFramesOfEachVersion) {
  EXPECT_EQ(ID3DateFrames::frames("2001-02-03", 4), dateFrame(4, "TDRC", "2001-02-03"));
  EXPECT_EQ(ID3DateFrames::frames("2001-02", 4), dateFrame(4, "TDRC", "2001-02"));
  EXPECT_EQ(ID3DateFrames::frames("2001-02-03", 3),
            cat({dateFrame(3, "TYER", "2001"), dateFrame(3, "TDAT", "0302")}));
  EXPECT_EQ(ID3DateFrames::frames("2001-02", 3), dateFrame(3, "TYER", "2001"));
  // The year is parsed to the number 999, so it has to be padded back to four digits when written.
  EXPECT_EQ(ID3DateFrames::frames("0999-05-01", 4), dateFrame(4, "TDRC", "0999-05-01"));
  EXPECT_TRUE(ID3DateFrames::frames("12/05/1999", 4).empty());
}

// The last number given to tag is the fill, and it must balance the frames. In the first row TDRC
// grows from 15 to 21 bytes, so the fill falls from 20 to 14. In the second, three old frames of
// 15 bytes leave and two new ones come in, so it rises from 10 to 25.
TEST(ID3DateFrames, RewritesTheDateFramesInTheSameSpace) {
  const ByteVec title3 = textFrame(3, "TIT2", "Song");
  const ByteVec title4 = textFrame(4, "TIT2", "Song");
  const ByteVec artist3 = textFrame(3, "TPE1", "Band");
  struct Case {
    const char* name;
    ByteVec input;
    std::optional<std::string> date;
    // Empty covers two outcomes that the caller cannot tell apart: the tag already is as wanted,
    // or it cannot be rewritten in place.
    std::optional<ByteVec> expected;
  };
  // New frames take the place of the first old date frame, or follow the last frame if there was
  // none. In version 2.3 a lone TDOR is cut to its year and renamed TORY, which frees 21 - 15 = 6
  // bytes; 10 of fill plus 6, less 15 for the new TYER, leaves 1. Two TDOR frames, or one beside
  // TORY, stay as they are. The row with too little fill needs 15 bytes for TDAT and has 4.
  const std::vector<Case> cases = {
      {"v2.4 replaces TDRC in place",
       tag(4, cat({title4, dateFrame(4, "TDRC", "1999"), textFrame(4, "TPE1", "B")}), 20),
       "2001-02-03",
       tag(4, cat({title4, dateFrame(4, "TDRC", "2001-02-03"), textFrame(4, "TPE1", "B")}), 14)},
      {"v2.3 TYER TDAT TIME replaced at the first",
       tag(3,
           cat({dateFrame(3, "TYER", "1999"), title3, dateFrame(3, "TDAT", "0101"),
                dateFrame(3, "TIME", "1200")}),
           10),
       "2001-02-03",
       tag(3, cat({dateFrame(3, "TYER", "2001"), dateFrame(3, "TDAT", "0302"), title3}), 25)},
      {"v2.3 year alone writes no TDAT",
       tag(3, cat({title3, dateFrame(3, "TDRC", "1999-01-01T12:00:00Z")}), 0), "1999",
       tag(3, cat({title3, dateFrame(3, "TYER", "1999")}), 16)},
      {"new frames follow the last frame", tag(3, cat({title3, artist3}), 40), "2001",
       tag(3, cat({title3, artist3, dateFrame(3, "TYER", "2001")}), 25)},
      {"no date removes date frames", tag(4, cat({dateFrame(4, "TDRC", "1999"), title4}), 4),
       std::nullopt, tag(4, title4, 19)},
      {"blank date removes date frames", tag(4, cat({dateFrame(4, "TDRC", "1999"), title4}), 4),
       "  ", tag(4, title4, 19)},
      {"nothing to change", tag(4, title4, 10), std::nullopt, std::nullopt},
      {"same date already there", tag(4, cat({title4, dateFrame(4, "TDRC", "2001")}), 4), "2001",
       std::nullopt},
      {"lone TDOR becomes TORY", tag(3, cat({textFrame(3, "TDOR", "1987-06-01"), title3}), 10),
       "2001",
       tag(3, cat({dateFrame(3, "TORY", "1987"), title3, dateFrame(3, "TYER", "2001")}), 1)},
      {"two TDOR stay",
       tag(3, cat({textFrame(3, "TDOR", "1987"), textFrame(3, "TDOR", "1988")}), 20), "2001",
       tag(3,
           cat({textFrame(3, "TDOR", "1987"), textFrame(3, "TDOR", "1988"),
                dateFrame(3, "TYER", "2001")}),
           5)},
      {"TDOR beside TORY stays",
       tag(3, cat({textFrame(3, "TDOR", "1987"), dateFrame(3, "TORY", "1986")}), 4), std::nullopt,
       std::nullopt},
      {"v2.4 keeps TDOR", tag(4, textFrame(4, "TDOR", "1987"), 20), "2001",
       tag(4, cat({textFrame(4, "TDOR", "1987"), dateFrame(4, "TDRC", "2001")}), 5)},
      {"too little fill", tag(3, cat({title3, dateFrame(3, "TYER", "1999")}), 4), "2001-02-03",
       std::nullopt},
      {"unsynchronisation flag", tag(3, dateFrame(3, "TYER", "1999"), 30, 0x80), "2001",
       std::nullopt},
      {"extended header flag", tag(4, cat({bytes("\0\0\0\x06\x01\0"), title4}), 30, 0x40), "2001",
       std::nullopt},
      {"version 2.2",
       tag(2,
           frame(2, "TYE",
                 bytes("\x00"
                       "1999")),
           30),
       "2001", std::nullopt},
      {"invalid frame id", tag(3, cat({textFrame(3, "TYEr", "1999"), title3}), 30), "2001",
       std::nullopt},
  };
  for (const auto& c : cases) {
    // The span form takes a bare tag. The form with an audio format, used in the next test, takes
    // a whole file.
    const auto out = ID3DateFrames::rewritten(std::span<const std::uint8_t>(c.input), c.date);
    EXPECT_EQ(out, c.expected) << c.name;
    if (out) {
      // Catches a row whose expected tag was itself built with the wrong fill, since the
      // comparison above would agree with a result of the wrong length.
      EXPECT_EQ(out->size(), c.input.size()) << c.name;
    }
  }
}

// A patch is an offset into the file with the replacement bytes for the tag. As those are as long
// as the old tag, chunk sizes and audio need no change.
TEST(ID3DateFrames, PatchesTheTagInsideWavAndAiffChunks) {
  // The frames take 12 and 15 bytes. The new date leaves TYER at its size and adds a TDAT of 15
  // bytes, so the 30 bytes of fill become 15.
  const ByteVec t = tag(3, cat({textFrame(3, "TIT2", "x"), dateFrame(3, "TYER", "1999")}), 30);
  const ByteVec audio = bytes("0123456789");
  struct Case {
    const char* name;
    ByteVec file;
    AudioFormat format;
    bool patched;
  };
  ByteVec lastClaimsMore = container(false, {{"SSND", audio}, {"ID3 ", t}});
  // The index passes 12 bytes of file header, 8 of chunk header, 10 of audio and 7 of the next
  // chunk header. The tag is 67 bytes long, so adding 50 causes no carry into the next byte.
  lastClaimsMore[12 + 8 + audio.size() + 7] += 50;  // low byte of the ID3 chunk's size
  // The mp3 and flac rows have the same bytes, so the outcome depends on the format passed in and
  // not on the leading tag. In the last row the chunk is one byte shorter than the tag header
  // says.
  const std::vector<Case> cases = {
      {"wav", container(true, {{"data", audio}, {"id3 ", t}}), AudioFormat::wav, true},
      {"wav odd chunk without pad", container(true, {{"LIST", bytes("odd")}, {"ID3 ", t}}, false),
       AudioFormat::wav, true},
      {"aiff", container(false, {{"SSND", audio}, {"ID3 ", t}}), AudioFormat::aiff, true},
      {"aiff last chunk claims more", lastClaimsMore, AudioFormat::aiff, true},
      {"mp3", cat({t, audio}), AudioFormat::mp3, true},
      {"flac", cat({t, audio}), AudioFormat::flac, false},
      {"tag runs past its chunk", container(true, {{"id3 ", ByteVec(t.begin(), t.end() - 1)}}),
       AudioFormat::wav, false},
  };
  for (const auto& c : cases) {
    const auto p = ID3DateFrames::patch(c.file, c.format, "2001-02-03");
    // Once this holds, an empty patch is one the row asked for, so the skip below cannot hide a
    // failure.
    ASSERT_EQ(p.has_value(), c.patched) << c.name;
    if (!p) continue;
    ASSERT_EQ(p->bytes.size(), t.size()) << c.name;
    // The offset must land on the first byte of the old tag, or copying the patch would overwrite
    // chunk headers or audio.
    EXPECT_TRUE(std::equal(t.begin(), t.end(), c.file.begin() + p->offset)) << c.name;
    // The whole-file form must agree with the patch: same file length, and the patch bytes at the
    // patch offset.
    const auto whole = ID3DateFrames::rewritten(c.file, c.format, "2001-02-03");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), c.file.size());
    EXPECT_TRUE(std::equal(p->bytes.begin(), p->bytes.end(), whole->begin() + p->offset));
    EXPECT_EQ(p->bytes, tag(3,
                            cat({textFrame(3, "TIT2", "x"), dateFrame(3, "TYER", "2001"),
                                 dateFrame(3, "TDAT", "0302")}),
                            15));
  }
}

// Files written by ffmpeg and mutagen, rewritten, and read back by mutagen: the
// date frames are as intended, the length is kept and the audio is untouched.
TEST(ID3DateFrames, RewritesRealFilesReadBackByMutagen) {
  if (!toolsAvailable()) GTEST_SKIP() << "ffmpeg or python3-mutagen missing";
  test::TempDir dir;
  // Adds the tag where ffmpeg is not to write it; the second argument picks the tag version. The
  // year 1987 is the old date that must be gone at the end.
  const char* addID3 = R"(
import sys
import mutagen
from mutagen.id3 import TIT2, TDRC
f = mutagen.File(sys.argv[1]); f.add_tags()
f.tags.add(TIT2(encoding=3, text='Song')); f.tags.add(TDRC(encoding=3, text='1987'))
f.save(v2_version=int(sys.argv[2]))
)";
  struct Run {
    std::string file;
    std::vector<std::string> ffmpeg;
    const char* script;
    std::string version;
    AudioFormat format;
    std::string date;
    // Also tells the outcome: an empty list means that no patch is expected.
    std::vector<std::string> expectedLines;
  };
  // The rows v3.mp3 and v3y.mp3 start from the same tag and differ in the new date. A full date
  // needs 15 bytes for TDAT, while a bare year swaps four digits for four.
  const std::vector<Run> runs = {
      {"v4.mp3",
       {"-c:a", "libmp3lame", "-id3v2_version", "4", "-metadata", "date=1987", "-metadata",
        "title=Song"},
       nullptr,
       "",
       AudioFormat::mp3,
       "2001-02-03",
       {"version=2.4", "TDRC=2001-02-03", "TIT2=Song"}},
      {"v3.mp3",
       {"-c:a", "libmp3lame", "-id3v2_version", "3", "-metadata", "date=1987", "-metadata",
        "title=Song"},
       // ffmpeg leaves 10 bytes of fill: room for the year, not for TDAT as well.
       nullptr,
       "",
       AudioFormat::mp3,
       "2001-02-03",
       {}},
      {"v3y.mp3",
       {"-c:a", "libmp3lame", "-id3v2_version", "3", "-metadata", "date=1987", "-metadata",
        "title=Song"},
       nullptr,
       "",
       AudioFormat::mp3,
       "2001",
       {"version=2.3", "TYER=2001", "TIT2=Song"}},
      {"a.aiff",
       {"-write_id3v2", "1", "-id3v2_version", "4", "-metadata", "date=1987"},
       nullptr,
       "",
       AudioFormat::aiff,
       "2001-02-03",
       {"version=2.4", "TDRC=2001-02-03"}},
      {"w.wav",
       {"-metadata", "title=Odd"},
       addID3,
       "3",
       AudioFormat::wav,
       "2001-02-03",
       {"version=2.3", "TYER=2001", "TDAT=0302", "TIT2=Song"}},
      {"w4.wav",
       {"-metadata", "title=Odd"},
       addID3,
       "4",
       AudioFormat::wav,
       "2001-02-03",
       {"version=2.4", "TDRC=2001-02-03"}},
  };
  for (const auto& r : runs) {
    const std::string path = dir.file(r.file);
    ASSERT_TRUE(makeAudio(path, r.ffmpeg)) << r.file;
    if (r.script) {
      ASSERT_NE(mutagen(r.script, {path, r.version}), "ERROR") << r.file;
    }
    const auto before = test::readFile(path);
    const std::string md5 = audioMd5(path);
    const auto p = ID3DateFrames::patch(before, r.format, r.date);
    ASSERT_EQ(p.has_value(), !r.expectedLines.empty()) << r.file;
    if (!p) continue;
    auto after = before;
    // Copying over the old bytes, without inserting, keeps the file length and the position of the
    // audio.
    std::copy(p->bytes.begin(), p->bytes.end(), after.begin() + p->offset);
    test::writeFile(path, after);
    EXPECT_EQ(test::readFile(path).size(), before.size()) << r.file;
    EXPECT_EQ(audioMd5(path), md5) << r.file;
    const std::string frames = mutagenFrames(path);
    for (const auto& line : r.expectedLines) {
      // The newline in the search ends the value, so TYER=2001 cannot match a longer one.
      EXPECT_NE(frames.find(line + "\n"), std::string::npos) << r.file << ": " << line << "\n"
                                                             << frames;
    }
    // An old date frame left beside the new one would still show this year.
    EXPECT_EQ(frames.find("=1987"), std::string::npos) << r.file << "\n" << frames;
  }
}

// Tests the decision on sample files, not the bytes of the patch. The patch is computed in memory
// and not written back, so the shared samples stay as they are.
TEST(ID3DateFrames, LeavesTheSharedSampleFilesAloneWhereUnsafe) {
  struct Case {
    const char* file;
    AudioFormat format;
    bool patched;
  };
  const std::vector<Case> cases = {
      {"m_silence-44-s.mp3", AudioFormat::mp3, true},      // plain version 2.3
      {"m_id3v23_unsynch.id3", AudioFormat::mp3, false},   // unsynchronised
      {"t_extended-header.mp3", AudioFormat::mp3, false},  // extended header
      {"m_id3v22-test.mp3", AudioFormat::mp3, false},      // version 2.2
      {"b_full.aiff", AudioFormat::aiff, true},           {"t_empty.wav", AudioFormat::wav, false},
      {"m_emptyfile.mp3", AudioFormat::mp3, false},
  };
  for (const auto& c : cases) {
    const auto file = test::readFile(test::sharedFixture(std::string("tagged-audio/") + c.file));
    const auto p = ID3DateFrames::patch(file, c.format, "2001-02-03");
    EXPECT_EQ(p.has_value(), c.patched) << c.file;
  }
}

}  // namespace
}  // namespace orv

/*
 * Checks the conversion of an ID3 version 2.4 tag to version 2.3. ID3V23Text::body is tested on
 * the data of single frames, where text encodings that version 2.3 lacks are replaced.
 * ID3Downgrade::toV23 is tested on whole files, where frames are renamed, dropped, copied or
 * re-encoded and the fill is adjusted to match. It returns a complete new file or nothing, so a
 * refusal leaves the caller with its input. The later tests use mutagen to compare the frames
 * before and after, then run sample files through the same call.
 */
#include <gtest/gtest.h>

#include "tagging/id3/id3_downgrade.h"
#include "tagging/id3/id3v2_tag.h"
#include "testlib/id3_test_bytes.h"
#include "testlib/temp_dir.h"
#include "testlib/test_paths.h"

namespace orv {
namespace {

using namespace test::id3;

// Encoding bytes 2 (UTF-16 big-endian without a mark) and 3 (UTF-8) exist in version 2.4 but not
// in 2.3, which has 0 for Latin-1 and 1 for UTF-16 with a byte-order mark. Pure ASCII becomes 0
// and other text becomes 1, even ü, which Latin-1 could hold.
TEST(ID3V23Text, ReEncodesVersion24Texts) {
  struct Case {
    const char* name;
    const char* id;
    ByteVec data;
    // Empty has two meanings: the data needs no new encoding, as with Latin-1 text or PRIV, or it
    // cannot be converted, as with malformed UTF-8. toV23 has to tell them apart, copying in the
    // first case and refusing in the second.
    std::optional<ByteVec> expected;
  };
  // U+1F3B5 less 0x10000 is 0xF3B5, which gives the surrogates D83C and DFB5, stored low byte
  // first as 3C D8 B5 DF. In the wide TXXX row description and value both get a mark. Language,
  // MIME type, picture type, URL and image bytes pass through unchanged, and a final terminator is
  // neither added nor lost. Literals are split behind an escape because \x swallows the hex digits
  // that follow: in \x03desc the d and e would join the number.
  const std::vector<Case> cases = {
      {"ascii utf8", "TIT2", bytes("\x03Song"), bytes("\x00Song")},
      {"accented utf8", "TIT2", bytes("\x03Gr\xC3\xBC"),
       ByteVec{0x01, 0xFF, 0xFE, 'G', 0, 'r', 0, 0xFC, 0}},
      {"above U+FFFF", "TIT2", bytes("\x03\xF0\x9F\x8E\xB5"),
       ByteVec{0x01, 0xFF, 0xFE, 0x3C, 0xD8, 0xB5, 0xDF}},
      {"utf16 big-endian", "TPE1", ByteVec{0x02, 0x00, 'A', 0x00, 0xE9},
       ByteVec{0x01, 0xFF, 0xFE, 'A', 0, 0xE9, 0}},
      {"TXXX unterminated value", "TXXX",
       bytes("\x03"
             "desc\x00value"),
       bytes("\x00"
             "desc\x00value")},
      {"TXXX terminated value", "TXXX",
       bytes("\x03"
             "desc\x00value\x00"),
       bytes("\x00"
             "desc\x00value\x00")},
      {"TXXX wide", "TXXX",
       bytes("\x03"
             "d\x00\xC3\xA9\x00"),
       ByteVec{0x01, 0xFF, 0xFE, 'd', 0, 0, 0, 0xFF, 0xFE, 0xE9, 0, 0, 0}},
      {"COMM keeps the language", "COMM",
       bytes("\x03"
             "eng\x00hi"),
       bytes("\x00"
             "eng\x00hi")},
      {"COMM too short", "COMM",
       bytes("\x03"
             "en"),
       std::nullopt},
      {"APIC keeps MIME, type and image", "APIC",
       bytes("\x03image/jpeg\x00\x03"
             "d\xC3\xA9\x00\xFF\xD8\xFF\x00"),
       cat({bytes("\x01image/jpeg\x00\x03"), ByteVec{0xFF, 0xFE, 'd', 0, 0xE9, 0, 0, 0},
            ByteVec{0xFF, 0xD8, 0xFF, 0x00}})},
      {"APIC without type byte", "APIC", bytes("\x03image/jpeg\x00"), std::nullopt},
      {"WXXX keeps the URL", "WXXX",
       bytes("\x03"
             "d\x00http://x"),
       bytes("\x00"
             "d\x00http://x")},
      {"WXXX without terminator", "WXXX",
       bytes("\x03"
             "d"),
       std::nullopt},
      {"GEOB", "GEOB",
       bytes("\x03"
             "a/b\x00"
             "f\x00"
             "d\x00"
             "OBJ"),
       bytes("\x00"
             "a/b\x00"
             "f\x00"
             "d\x00"
             "OBJ")},
      {"GEOB single byte", "GEOB", bytes("\x03"), std::nullopt},
      {"empty open list", "TIT2", bytes("\x03"), bytes("\x00")},
      {"utf16 odd length", "TIT2", ByteVec{0x02, 0x00, 'A', 0x00}, std::nullopt},
      {"lone high surrogate", "TIT2", ByteVec{0x02, 0xD8, 0x3C}, std::nullopt},
      {"malformed utf8", "TIT2", bytes("\x03\xC3"), std::nullopt},
      {"overlong utf8", "TIT2", bytes("\x03\xC0\xAF"), std::nullopt},
      {"already latin1", "TIT2", bytes("\x00Song"), std::nullopt},
      {"already utf16 with bom", "TIT2", ByteVec{0x01, 0xFF, 0xFE, 'A', 0}, std::nullopt},
      {"frame without text layout", "PRIV", bytes("\x03owner\x00"), std::nullopt},
      {"empty data", "TIT2", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ID3V23Text::body(c.id, c.data), c.expected) << c.name;
  }
}

// One frame for each treatment. TIT2 changes from encoding 3 to 0 at the same length, RVA2 is
// dropped as version 2.3 does not define it, TIPL is renamed IPLS, and PRIV is copied. Dropping
// RVA2 frees 10 bytes of header and 5 of data, so the fill rises from 20 to 35 and the audio keeps
// its offset.
TEST(ID3Downgrade, RewritesFramesAsVersion23) {
  const ByteVec audio = bytes("\xFF\xFB audio");
  const ByteVec input =
      cat({tag(4,
               cat({textFrame(4, "TIT2", "Song", 3), frame(4, "RVA2", bytes("x\x00\x01\x00\x00")),
                    frame(4, "TIPL",
                          bytes("\x03"
                                "a\x00"
                                "b")),
                    frame(4, "PRIV", bytes("o\x00\x01\x02"))}),
               20),
           audio});
  const ByteVec expected = cat({tag(3,
                                    cat({textFrame(3, "TIT2", "Song", 0),
                                         frame(3, "IPLS",
                                               bytes("\x00"
                                                     "a\x00"
                                                     "b")),
                                         frame(3, "PRIV", bytes("o\x00\x01\x02"))}),
                                    35),
                                audio});
  EXPECT_EQ(ID3Downgrade::toV23(input), expected);

  // TIPL beside TMCL: both keep their ids.
  const auto both =
      ID3Downgrade::toV23(tag(4, cat({textFrame(4, "TIPL", "a"), textFrame(4, "TMCL", "b")}), 4));
  ASSERT_TRUE(both);
  // Version 2.3 has a single people list, IPLS, where version 2.4 has these two, so renaming both
  // would give two frames with the same id.
  EXPECT_EQ(*both, tag(3, cat({textFrame(3, "TIPL", "a"), textFrame(3, "TMCL", "b")}), 4));
}

// Existing fill is used first. When it does not suffice, the tag grows by the missing bytes plus
// 1024 of new fill, and the audio moves back by the same amount.
TEST(ID3Downgrade, GrowsTheTagOnlyWhenTheFramesNeedIt) {
  const ByteVec audio = bytes("\xFF\xFB audio");
  // The accented title takes a byte-order mark more in UTF-16: 2 bytes more
  // than the tag has.
  const ByteVec title = textFrame(4, "TIT2", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3);
  // Six times é takes 12 bytes in UTF-8 and also 12 in UTF-16, so the frame data goes from 13
  // bytes to 15, the difference being the mark.
  const ByteVec grown =
      frame(3, "TIT2", bytes("\x01\xFF\xFE\xE9\x00\xE9\x00\xE9\x00\xE9\x00\xE9\x00\xE9\x00"));
  // Guards the test's own arithmetic, since the sizes expected below rest on this difference of 2.
  ASSERT_EQ(grown.size(), title.size() + 2);
  const ByteVec seven = bytes("1234567");
  // With no fill at all, the 2 bytes cannot be found inside the tag.
  const ByteVec input = cat({tag(4, cat({title, frame(4, "PRIV", seven)}), 0), audio});
  const auto out = ID3Downgrade::toV23(input);
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, cat({tag(3, cat({grown, frame(3, "PRIV", seven)}), 1024), audio}));
  EXPECT_EQ(out->size(), input.size() + 2 + 1024);

  // With room to spare the size is kept and the audio stays where it was.
  const ByteVec roomy = cat({tag(4, title, 3), audio});
  const auto kept = ID3Downgrade::toV23(roomy);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->size(), roomy.size());
  // The title takes 2 of the 3 bytes of fill, which leaves 1.
  EXPECT_EQ(*kept, cat({tag(3, grown, 1), audio}));

  // A tag that would have to grow while a SEEK or ASPI frame points into it.
  EXPECT_FALSE(ID3Downgrade::toV23(cat({tag(4, cat({title, frame(4, "SEEK", seven)}), 0), audio})));
  EXPECT_FALSE(ID3Downgrade::toV23(cat({tag(4, cat({title, frame(4, "ASPI", seven)}), 0), audio})));
  // Here 4 bytes of fill absorb the 2 extra ones. The tag keeps its size and the audio its place,
  // so the SEEK frame is no obstacle.
  EXPECT_TRUE(ID3Downgrade::toV23(cat({tag(4, cat({title, frame(4, "SEEK", seven)}), 4), audio})));
}

// A refusal covers the whole file: one frame that cannot be carried over means no output, even
// when the frames beside it could be converted.
TEST(ID3Downgrade, LeavesTagsItCannotConvertFaithfully) {
  const ByteVec title = textFrame(4, "TIT2", "Song", 3);
  // Serves as the frame nested inside the chapter and table of contents rows.
  const ByteVec sub = textFrame(4, "TIT2", "Chapter", 3);
  struct Case {
    const char* name;
    ByteVec file;
  };
  ByteVec truncated = tag(4, title, 10);
  // The tag header still states the full length, so the tag now ends one byte after the file does.
  truncated.resize(truncated.size() - 1);
  // CHAP and CTOC hold complete frames inside their data. In CHAP they follow the element id and
  // 16 bytes of times and offsets; copying that data would leave version 2.4 text inside a version
  // 2.3 tag. Frame flags lead to a refusal even on PRIV, whose data would otherwise be copied.
  // SYLT in UTF-8 is refused as well, since its text would need a new encoding.
  const std::vector<Case> cases = {
      {"version 2.3", tag(3, textFrame(3, "TIT2", "Song"), 10)},
      {"no tag", bytes("\xFF\xFB\x90\x64")},
      {"extended header", tag(4, cat({bytes("\0\0\0\x06\x01\0"), title}), 10, 0x40)},
      {"unsynchronisation", tag(4, title, 10, 0x80)},
      {"truncated", truncated},
      {"zero size", bytes("ID3\x04\x00\x00\x00\x00\x00\x00")},
      {"status flag", tag(4,
                          frame(4, "TIT2",
                                bytes("\x03"
                                      "a"),
                                0x40, 0),
                          10)},
      {"format flag on a frame that would be copied",
       tag(4, frame(4, "PRIV", bytes("a"), 0, 0x01), 10)},
      {"invalid frame id", tag(4, cat({title, textFrame(4, "Tit2", "x")}), 10)},
      {"frame past the tag end",
       [&] {
         ByteVec t = tag(4, title, 0);
         // The frame header starts at byte 10, with the id in bytes 10 to 13 and the size in 14 to
         // 17. Setting the lowest size byte to 0x7F claims 127 bytes of data where 5 are present,
         // and there is no fill behind them.
         t[17] = 0x7F;
         return t;
       }()},
      {"chapter",
       tag(4, cat({title, frame(4, "CHAP", cat({bytes("ch1\x00"), ByteVec(16, 0), sub}))}), 10)},
      {"table of contents", tag(4,
                                cat({frame(4, "CTOC",
                                           cat({bytes("toc\x00\x03\x01"
                                                      "ch1\x00"),
                                                sub})),
                                     title}),
                                10)},
      {"text that does not decode", tag(4, textFrame(4, "TIT2", "\xC3", 3), 10)},
      {"synchronised lyrics in utf8", tag(4,
                                          frame(4, "SYLT",
                                                bytes("\x03"
                                                      "eng\x02\x01"
                                                      "a\x00\x00\x00\x00\x01")),
                                          10)},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(ID3Downgrade::toV23(c.file)) << c.name;
  }
}

// A version 2.4 file written by real tools, downgraded, then read by mutagen:
// the same frames with the same texts in a version 2.3 tag, audio untouched.
TEST(ID3Downgrade, RealFilesReadBackTheSame) {
  if (!toolsAvailable()) GTEST_SKIP() << "ffmpeg or python3-mutagen missing";
  test::TempDir dir;
  const char* rich = R"(
import sys
from mutagen.id3 import ID3, TIT2, TPE1, TXXX, COMM, USLT, APIC, TIPL, TCMP, WXXX
t = ID3()
t.add(TIT2(encoding=3, text='Gr\u00fc\u00dfe \U0001F3B5'))
t.add(TPE1(encoding=3, text=['A', 'B']))
t.add(TXXX(encoding=3, desc='k\u00e9y', text='v\u00e4lue'))
t.add(COMM(encoding=3, lang='eng', desc='', text='plain'))
t.add(USLT(encoding=2, lang='deu', desc='d', text='L\u00fcd'))
t.add(TIPL(encoding=3, people=[['mix', 'M\u00e9']]))
t.add(TCMP(encoding=3, text='1'))
t.add(WXXX(encoding=3, desc='s\u00eete', url='http://example.com'))
t.add(APIC(encoding=3, mime='image/jpeg', type=3, desc='fr\u00f6nt', data=b'\xff\xd8\xff\xe0' + b'1' * 50))
t.add(APIC(encoding=3, mime='image/png', type=4, desc='back', data=b'\x89PNG\r\n\x1a\n' + b'2' * 50))
t.save(sys.argv[1], v2_version=4, padding=lambda info: int(sys.argv[2]))
)";
  // With translate=False mutagen does not turn version 2.3 frames into their 2.4 forms on loading,
  // which would hide what toV23 wrote. IPLS and TIPL share one key because that renaming is
  // intended and must not count as a difference. Images are printed as hashes, so a changed byte
  // shows up as a different line.
  const char* dump = R"(
import sys, hashlib
from mutagen.id3 import ID3
t = ID3(sys.argv[1], translate=False)
print('version=%d.%d' % t.version[:2])
for f in t.values():
    key = 'IPLS/TIPL' if f.FrameID in ('IPLS', 'TIPL') else f.HashKey
    if f.FrameID == 'APIC':
        print(key, f.type, f.mime, f.desc, hashlib.sha256(f.data).hexdigest())
    elif f.FrameID in ('IPLS', 'TIPL'):
        print(key, f.people)
    elif f.FrameID == 'WXXX':
        print(key, f.desc, f.url)
    else:
        print(key, f.text)
)";
  // With 1024 bytes of fill the wider UTF-16 text fits in the tag; with 0 the tag has to grow.
  // Both paths must give the same frames.
  for (const std::string padding : {"1024", "0"}) {
    const std::string path = dir.file("rich" + padding + ".mp3");
    // Version 0 keeps ffmpeg from writing an ID3v2 tag, so the one in the file comes from the
    // script.
    ASSERT_TRUE(makeAudio(path, {"-c:a", "libmp3lame", "-id3v2_version", "0"}));
    ASSERT_NE(mutagen(rich, {path, padding}), "ERROR");
    const auto before = test::readFile(path);
    const std::string md5 = audioMd5(path);
    const std::string framesBefore = mutagen(dump, {path});
    const auto out = ID3Downgrade::toV23(before);
    ASSERT_TRUE(out) << padding;
    test::writeFile(path, *out);
    const std::string framesAfter = mutagen(dump, {path});
    // The version line is 12 characters long with its newline. It is checked apart and then cut
    // off, because it must differ while the rest, including the order of the frames, must match.
    ASSERT_EQ(framesBefore.substr(0, 12), "version=2.4\n");
    ASSERT_EQ(framesAfter.substr(0, 12), "version=2.3\n");
    EXPECT_EQ(framesAfter.substr(12), framesBefore.substr(12)) << padding;
    EXPECT_EQ(audioMd5(path), md5) << padding;
    const std::uint64_t oldSize = ID3v2::header(before)->size;
    const std::uint64_t newSize = ID3v2::header(*out)->size;
    if (padding == "1024") {
      EXPECT_EQ(newSize, oldSize);
    } else {
      // The tag gains the bytes that the wider text needs on top of the 1024 of new fill, hence
      // strictly more.
      EXPECT_GT(newSize, oldSize + 1024);
    }
    // The bytes outside the tag must have the same length whether or not the tag grew.
    EXPECT_EQ(out->size() - newSize, before.size() - oldSize);
  }

  // ffmpeg's own version 2.4 tag.
  const std::string ff = dir.file("ff.mp3");
  // The title holds U+2615, which Latin-1 lacks, so it needs UTF-16, while the artist is plain
  // ASCII. One file thus covers both target encodings.
  ASSERT_TRUE(makeAudio(ff, {"-c:a", "libmp3lame", "-id3v2_version", "4", "-metadata",
                             "title=Caf\xC3\xA9 \xE2\x98\x95", "-metadata", "artist=Plain"}));
  const std::string md5 = audioMd5(ff);
  const auto out = ID3Downgrade::toV23(test::readFile(ff));
  ASSERT_TRUE(out);
  test::writeFile(ff, *out);
  const std::string frames = mutagenFrames(ff);
  EXPECT_NE(frames.find("version=2.3\n"), std::string::npos) << frames;
  EXPECT_NE(frames.find("TIT2=Caf\xC3\xA9 \xE2\x98\x95\n"), std::string::npos) << frames;
  EXPECT_NE(frames.find("TPE1=Plain\n"), std::string::npos) << frames;
  EXPECT_EQ(audioMd5(ff), md5);
}

// The chapter built here needs the tools, but the sample file at the end is checked even without
// them.
TEST(ID3Downgrade, LeavesChapterTagsAsTheyWere) {
  // Chapters made by mutagen, and a real file with a table of contents.
  if (toolsAvailable()) {
    test::TempDir dir;
    const std::string path = dir.file("chapters.mp3");
    ASSERT_TRUE(makeAudio(path, {"-c:a", "libmp3lame", "-id3v2_version", "0"}));
    // Both CTOC and CHAP get a nested title frame, and the one in CHAP has an accent, so its text
    // could not be kept by copying the bytes.
    ASSERT_NE(mutagen(R"(
import sys
from mutagen.id3 import ID3, CHAP, CTOC, TIT2, CTOCFlags
t = ID3()
t.add(TIT2(encoding=3, text='Book'))
t.add(CTOC(element_id='toc', flags=CTOCFlags.TOP_LEVEL | CTOCFlags.ORDERED, child_element_ids=['c1'],
           sub_frames=[TIT2(encoding=3, text='Contents')]))
t.add(CHAP(element_id='c1', start_time=0, end_time=300, start_offset=0xFFFFFFFF, end_offset=0xFFFFFFFF,
           sub_frames=[TIT2(encoding=3, text='Ch\u00e4pter one')]))
t.save(sys.argv[1], v2_version=4)
)",
                      {path}),
              "ERROR");
    EXPECT_FALSE(ID3Downgrade::toV23(test::readFile(path)));
  }
  EXPECT_FALSE(ID3Downgrade::toV23(
      test::readFile(test::sharedFixture("tagged-audio/t_toc_many_children.mp3"))));
}

// For the refused samples an empty result is the full check; for the others the version byte is
// read as well.
TEST(ID3Downgrade, HandlesTheSharedSampleFiles) {
  struct Case {
    const char* file;
    bool downgraded;
  };
  const std::vector<Case> cases = {
      {"b_full.mp3", true},
      {"b_image.mp3", true},
      {"t_rare_frames.mp3", true},
      {"m_silence-44-s.mp3", false},     // version 2.3
      {"t_extended-header.mp3", false},  // extended header
      {"t_compressed_id3_frame.mp3", false},
      {"t_unsynch24.id3", false},
      {"m_emptyfile.mp3", false},
  };
  for (const auto& c : cases) {
    const auto file = test::readFile(test::sharedFixture(std::string("tagged-audio/") + c.file));
    const auto out = ID3Downgrade::toV23(file);
    EXPECT_EQ(out.has_value(), c.downgraded) << c.file;
    if (out) {
      // Byte 3, right behind the letters ID3, is the major version in the tag header.
      EXPECT_EQ((*out)[3], 3) << c.file;
    }
  }
}

}  // namespace
}  // namespace orv

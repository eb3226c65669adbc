/*
 * Checks the names given to hidden temporary copies: a dot, as much of the file's name as fits, a
 * marker, a UUID and the extension. The first test makes names under several length limits and has
 * them recognised again; the second offers near misses. The last one replaces a real file's
 * content and checks that the temporary file it went through carries such a name. Making and
 * recognising have to follow the same cutting rule, or copies left behind would not be found.
 */
#include "support/hidden_copy_name.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/file_io.h"
#include "support/path_parts.h"
#include "testlib/long_names.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

const std::string kUuid = "0F8FAD5B-D9CB-469F-A165-70867728950E";
const std::string kMarker = ".orvellion-";

using test::repeated;

// Three-byte characters, so that a cut through one would show.
const std::string kNo = "\u306E";  // の
const std::string kOn = "\u97F3";  // 音
// Named for their lengths in bytes. Both are too long for a whole copy to fit in 255.
const std::string k238 = test::longJapaneseName();
const std::string k255 = test::longestName();
// Two long names alike in their first 210 bytes.
const std::string kPart1 = std::string(210, 'x') + " Part 1.flac";
// With ".flac" as suffix a copy has room for 202 bytes of the name, so the cut falls within the
// 210 equal ones and the differing digit is lost.
const std::string kPart2 = std::string(210, 'x') + " Part 2.flac";

// Besides part and suffix, a copy's name takes 48 bytes: 1 for the dot, 11 for the marker and 36
// for the UUID.
std::string copyName(const std::string& part, const std::string& suffix) {
  return "." + part + kMarker + kUuid + suffix;
}

// What a copy's name holds, for each kind of name and limit, and that the
// copy is found again by the rule it was made by.
TEST(HiddenCopyName, FitsTheFolderAndIsFoundAgain) {
  struct Case {
    const char* what;
    std::string file;
    std::size_t limit;
    std::string expected;
  };
  // Under a limit of 255 with ".mp3" as suffix, 255 - 48 - 4 leaves 203 bytes for the name. So 199
  // letters plus ".mp3" just fit, and one letter more loses the final "3". Three-byte characters
  // fill only 201 of the 203, because the 68th would be split. An extension of 206 bytes leaves 1
  // byte, enough for "a" but not for a three-byte character; it is then dropped as suffix, and the
  // name gets 207 bytes.
  const Case cases[] = {
      {"a short name is whole", "Song.mp3", 255, copyName("Song.mp3", ".mp3")},
      {"a name without an extension", "Song", 255, copyName("Song", "")},
      {"a name whose copy just fits", std::string(199, 'a') + ".mp3", 255,
       copyName(std::string(199, 'a') + ".mp3", ".mp3")},
      {"one byte more is cut to the limit", std::string(200, 'a') + ".mp3", 255,
       copyName(std::string(200, 'a') + ".mp", ".mp3")},
      {"238 bytes, cut before the character the limit falls in", k238, 255,
       copyName(repeated(kNo, 67), ".mp3")},
      {"255 bytes, likewise", k255, 255, copyName(repeated(kOn, 67), ".mp3")},
      {"a smaller limit cuts more", k238, 143, copyName(repeated(kNo, 30), ".mp3")},
      {"a long name without an extension", std::string(250, 'b'), 255,
       copyName(std::string(207, 'b'), "")},
      {"an extension that leaves room for one character", "a." + std::string(205, 'e'), 255,
       copyName("a", "." + std::string(205, 'e'))},
      {"an extension that leaves none is left off", kOn + "." + std::string(205, 'e'), 255,
       copyName(kOn + "." + std::string(203, 'e'), "")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string made = HiddenCopyName::make(c.file, kUuid, c.limit);
    EXPECT_EQ(made, c.expected);
    EXPECT_LE(made.size(), c.limit);
    EXPECT_TRUE(HiddenCopyName::isCopyOf(made, c.file, c.limit));
    EXPECT_TRUE(HiddenCopyName::isCopy(made, c.limit));
    EXPECT_FALSE(HiddenCopyName::isCopyOf(c.file, c.file, c.limit)) << "the file itself";
    // No UUID is passed in here, so the exact text cannot be predicted, only its length and that
    // it is recognised.
    const std::string fresh = HiddenCopyName::fresh(c.file, c.limit);
    EXPECT_EQ(fresh.size(), made.size());
    EXPECT_TRUE(HiddenCopyName::isCopyOf(fresh, c.file, c.limit));
  }
}

// Names that are not copies of the file, or of any file, though they look
// close to one.
TEST(HiddenCopyName, TellsOtherNamesFromCopies) {
  const std::string cut238 = HiddenCopyName::make(k238, kUuid);
  struct Case {
    const char* what;
    std::string candidate;
    std::string file;
    std::size_t limit;
    // True if the kept part is what this very file's name would give under the limit.
    bool copyOf;
    // Judges the shape alone, without knowing the file, so it can be true where copyOf is false.
    bool copy;
  };
  // A part that is not cut must be a whole name, so "S" with ".mp3" fails. A cut part must fill
  // the limit: 66 characters make 198 + 52 = 250 bytes, where another three would still fit, while
  // 67 make 253. In the last row the UUID starts at byte 1 + 201 + 11 = 213, so replacing byte 216
  // puts a "g" among its hex digits.
  const Case cases[] = {
      {"a whole copy without its extension", copyName("Song.mp3", ""), "Song.mp3", 255, true, true},
      {"the start of a short name is no copy of it", copyName("S", ".mp3"), "Song.mp3", 255, false,
       false},
      {"a cut copy without its extension", copyName(repeated(kNo, 67), ""), k238, 255, true, true},
      {"a cut one character shorter than the limit asks", copyName(repeated(kNo, 66), ".mp3"), k238,
       255, false, false},
      {"a cut through a character: a copy's shape, not this file's copy",
       copyName(k238.substr(0, 203), ".mp3"), k238, 255, false, true},
      {"a cut copy made under another limit", HiddenCopyName::make(k238, kUuid, 143), k238, 255,
       false, false},
      {"a cut copy of another long name", cut238, k255, 255, false, true},
      {"the other long name itself", k255, k238, 255, false, false},
      {"a long name alike in what is kept: not told apart", HiddenCopyName::make(kPart2, kUuid),
       kPart1, 255, true, true},
      {"a long name alike in what is kept, with another extension",
       HiddenCopyName::make(std::string(210, 'x') + " Part 1.mp3", kUuid), kPart1, 255, false,
       true},
      {"the other real song of those two", kPart2, kPart1, 255, false, false},
      {"a cut copy's shape with no UUID", copyName(repeated(kNo, 67), ".mp3").replace(216, 1, "g"),
       k238, 255, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(HiddenCopyName::isCopyOf(c.candidate, c.file, c.limit), c.copyOf);
    EXPECT_EQ(HiddenCopyName::isCopy(c.candidate, c.limit), c.copy);
  }
}

// The tag engine's final write through a temporary file names it as a copy of
// the file, fitted to the folder, so that the clean-up after a crash finds it.
TEST(HiddenCopyName, ReplacedContentPassesThroughAFoundCopy) {
  test::TempDir dir;
  // One name that is kept whole and two that must be cut.
  for (const std::string& name : {std::string("Song.mp3"), k238, k255}) {
    SCOPED_TRACE(name.size());
    const std::string path = dir.file(name);
    test::writeFile(path, "old");
    std::string temporary;
    const std::vector<std::uint8_t> bytes = {'n', 'e', 'w'};
    // The callback hands out the temporary path, which could not be learned afterwards because the
    // file no longer exists under that name.
    FileIO::replaceContents(path, bytes, [&](const std::string& t) { temporary = t; });
    // The limit is asked of the folder, not taken as 255, because file systems differ in how long
    // a name may be.
    EXPECT_TRUE(HiddenCopyName::isCopyOf(PathParts::fileName(temporary), name,
                                         FileIO::nameLimit(dir.path())))
        << temporary;
    EXPECT_EQ(test::readFile(path), bytes);
    struct stat st;
    EXPECT_NE(::lstat(temporary.c_str(), &st), 0) << "the temporary file is gone";
  }
}

}  // namespace
}  // namespace orv

#include "musicbridge/music_copy_fields.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

using MusicCopies::Detail;
using Details = std::vector<Detail>;

TagSet full() {
  TagSet tags;
  tags.title = "Halo";
  tags.artist = "Beyoncé";
  tags.album = "I Am… Sasha Fierce";
  tags.albumArtist = "Beyoncé";
  tags.composer = "Ryan Tedder";
  tags.genre = "Pop";
  tags.year = 2008;
  tags.trackNumber = 3;
  tags.trackTotal = 11;
  tags.discNumber = 1;
  tags.discTotal = 2;
  return tags;
}

TEST(MusicCopyFields, HeldFieldsFollowTheTableOrder) {
  EXPECT_EQ(MusicCopies::heldFields(full()),
            (std::vector<std::string>{"name", "artist", "album", "album artist", "composer",
                                      "genre", "year", "track number", "track count", "disc number",
                                      "disc count"}));
  TagSet some;
  some.trackNumber = 4;
  some.title = "";
  some.compilation = true;
  EXPECT_EQ(MusicCopies::heldFields(some), (std::vector<std::string>{"name", "track number"}));
}

TEST(MusicCopyFields, DetailsBringTheCopyUpToDate) {
  const TagSet original = full();
  TagSet stale = full();
  stale.title = "Halo (Live)";
  stale.year = 2009;
  stale.album = "I Am\u2026 Sasha Fierce";  // the same text
  stale.artist = "Beyonce\u0301";           // canonically the same
  stale.discTotal.reset();
  TagSet cleared = full();
  cleared.genre.reset();
  cleared.trackNumber.reset();
  cleared.composer.reset();
  TagSet broken = full();
  broken.title = "Two\nlines";
  broken.album = "Tab\there";
  broken.artist = "Line\u2028separator";
  TagSet compilation = full();
  compilation.compilation = true;
  TagSet notCompilation = full();
  notCompilation.compilation = false;

  const struct {
    const char* name;
    TagSet original;
    TagSet copy;
    std::set<std::string> carried;
    Details details;
  } cases[] = {
      {"same", original, original, {}, {}},
      {"changed values",
       original,
       stale,
       {},
       {{"name", "Halo"}, {"year", "2008"}, {"disc count", "2"}}},
      {"cleared and carried before",
       cleared,
       original,
       {"genre", "track number"},
       {{"genre", ""}, {"track number", "0"}}},
      {"cleared, never carried", cleared, original, {}, {}},
      {"never pushes line breaks or tabs", broken, original, {}, {}},
      {"compilation set", compilation, original, {}, {{"compilation", "1"}}},
      {"compilation cleared", original, compilation, {}, {{"compilation", "0"}}},
      {"false counts as absent", notCompilation, original, {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MusicCopies::details(c.original, c.copy, c.carried), c.details) << c.name;
  }
}

TEST(MusicCopyFields, DetailsComeInTableOrderThenCompilation) {
  TagSet original = full();
  original.compilation = true;
  const Details details = MusicCopies::details(original, TagSet{}, {});
  ASSERT_EQ(details.size(), 12u);
  EXPECT_EQ(details.front(), (Detail{"name", "Halo"}));
  EXPECT_EQ(details[6], (Detail{"year", "2008"}));
  EXPECT_EQ(details.back(), (Detail{"compilation", "1"}));
}

}  // namespace
}  // namespace orv

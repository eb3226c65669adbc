// Search seeds from tags and file names, and the retry forms of a title.

#include "matching/filename_query_seed.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace orv {
namespace {

using FilenameQuerySeed::Seed;

}  // namespace

namespace FilenameQuerySeed {
void PrintTo(const Seed& seed, std::ostream* os) {
  *os << "{" << seed.title.value_or("(none)") << ", " << seed.artist.value_or("(none)") << "}";
}
}  // namespace FilenameQuerySeed

namespace {

TagSet tags(std::optional<std::string> title, std::optional<std::string> artist) {
  TagSet t;
  t.title = std::move(title);
  t.artist = std::move(artist);
  return t;
}

TEST(FilenameQuerySeed, TagsWinOverTheFileName) {
  EXPECT_EQ(FilenameQuerySeed::seed("/m/03 - Other - Name.mp3", tags(" Hello ", " Ann\n")),
            (Seed{"Hello", "Ann"}));
  EXPECT_EQ(FilenameQuerySeed::seed("/m/Other - Name.mp3", tags("Hello", "  ")),
            (Seed{"Hello", std::nullopt}));
}

// A ripper's "Track 07" and "Unknown Artist" are no tags: the name speaks.
TEST(FilenameQuerySeed, PlaceholderTagsLeaveTheSeedToTheFileName) {
  EXPECT_EQ(FilenameQuerySeed::seed("/m/07 - Ann Lee - Blue Morning.mp3",
                                    tags("Track 07", "Unknown Artist")),
            (Seed{"Blue Morning", "Ann Lee"}));
  EXPECT_EQ(FilenameQuerySeed::seed("/m/07 Blue Morning.mp3", tags("Track 7", "Ann Lee")),
            (Seed{"Blue Morning", "Ann Lee"}));
  EXPECT_EQ(FilenameQuerySeed::seed("/m/Track 07.mp3", tags("Blue Morning", "Unknown Artist")),
            (Seed{"Blue Morning", std::nullopt}));
}

TEST(FilenameQuerySeed, SeedsFromRealisticNames) {
  struct Case {
    const char* path;
    std::optional<std::string> artistTag;
    Seed seed;
  };
  const Case cases[] = {
      // Track-number prefixes.
      {"/m/03 - Artist Name - Song Title (Official Video).mp3", {}, {"Song Title", "Artist Name"}},
      {"/m/01 Song.mp3", {}, {"01 Song", {}}},
      {"/m/01 Two Words.mp3", {}, {"Two Words", {}}},
      {"/m/01. Song.mp3", {}, {"Song", {}}},
      {"/m/1-02 Song.flac", {}, {"Song", {}}},
      {"/m/2x05_Song.m4a", {}, {"Song", {}}},
      {"/m/07) Blue Morning.aiff", {}, {"Blue Morning", {}}},
      {"/m/99 Problems.mp3", {}, {"99 Problems", {}}},
      {"/m/99 Red Balloons.mp3", {}, {"Red Balloons", {}}},
      {"/m/2 - 22.mp3", {}, {}},  // no letter after the number: kept, and not searchable
      // "Artist - Title", with and without an artist tag.
      {"/m/Ann Lee - Blue Morning.mp3", {}, {"Blue Morning", "Ann Lee"}},
      {"/m/Ann Lee - Blue Morning.mp3", "Tag Artist", {"Ann Lee Blue Morning", "Tag Artist"}},
      {"/m/03 - Artist Name - Song Title (Official Video).mp3",
       "Tag Artist",
       {"Artist Name Song Title", "Tag Artist"}},
      {"/m/A - Blue Morning.mp3", {}, {"A Blue Morning", {}}},  // a one-letter artist is no artist
      {"/m/Ann Lee - Part 1 - Intro.mp3", {}, {"Part 1 - Intro", "Ann Lee"}},
      // Underscores and bracketed noise.
      {"/m/ann_lee_-_blue_morning_[HD].mp3", {}, {"blue morning", "ann lee"}},
      {"/m/Song (Official Video) [HD].mp3", {}, {"Song", {}}},
      {"/m/Song (Remix).mp3", {}, {"Song (Remix)", {}}},
      {"/m/Song (Official Video 2019).mp3", {}, {"Song (Official Video 2019)", {}}},
      {"/m/Song ( lyrics ).mp3", {}, {"Song", {}}},
      {"/m/Song (HD.mp3", {}, {"Song (HD", {}}},
      {"/m/Song [MV].mp3", {}, {"Song", {}}},
      {"/m/Song (a (b) c).mp3", {}, {"Song (a (b) c)", {}}},
      // Non-Latin scripts.
      {"/m/03. 夜に駆ける.mp3", {}, {"夜に駆ける", {}}},
      {"/m/Кино - Группа крови.mp3", {}, {"Группа крови", "Кино"}},
      {"/m/01 - فيروز - نسم علينا الهوى.flac", {}, {"نسم علينا الهوى", "فيروز"}},
      {"/m/Zoë – Café.mp3", {}, {"Zoë – Café", {}}},  // an en dash does not split
      // Names that are only numbers or noise.
      {"/m/12345.mp3", {}, {}},
      {"/m/07 (Official Audio).wav", {}, {}},
      {"/m/01.mp3", {}, {}},
      {"/m/A.mp3", {}, {}},
      {"/m/2020.wav", "Ann", {std::nullopt, "Ann"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FilenameQuerySeed::seed(c.path, tags(std::nullopt, c.artistTag)), c.seed) << c.path;
  }
}

// Title tags that hold more than the title: a track number, noise, or the
// artist before it. The title is searched without them.
TEST(FilenameQuerySeed, TitleTagsAreCleanedLikeNames) {
  struct Case {
    const char* title;
    std::optional<std::string> artist;
    Seed seed;
  };
  const Case cases[] = {
      // "Artist - Title" with no artist tag, or one naming the same artist.
      {"Ann Lee - Blue Morning", {}, {"Blue Morning", "Ann Lee"}},
      {"Ann Lee – Blue Morning", "Ann Lee", {"Blue Morning", "Ann Lee"}},
      {"ANN LEE — Blue Morning", " ann lee ", {"Blue Morning", "ann lee"}},
      {"Beyoncé & Jay-Z - Drunk in Love",
       "Beyonce and Jay Z",
       {"Drunk in Love", "Beyonce and Jay Z"}},
      {"Кино - Группа крови", "Кино", {"Группа крови", "Кино"}},
      // Another artist tag, or a version after the dash: the title stays whole.
      {"Ann Lee - Blue Morning", "Carla", {"Ann Lee - Blue Morning", "Carla"}},
      {"Blue Morning - Live", "Ann Lee", {"Blue Morning - Live", "Ann Lee"}},
      {"Blue Morning - Remastered 2009", {}, {"Blue Morning - Remastered 2009", {}}},
      {"A - Blue Morning", {}, {"A - Blue Morning", {}}},
      // A track number before the title, or between separators.
      {"01 - Blue Morning", "Ann", {"Blue Morning", "Ann"}},
      {"07. Blue Morning", "Ann", {"Blue Morning", "Ann"}},
      {"07.Blue Morning", "Ann", {"Blue Morning", "Ann"}},
      {"1-02 - Blue Morning", "Ann", {"Blue Morning", "Ann"}},
      {"03_Blue Morning", "Ann", {"Blue Morning", "Ann"}},
      {"02 - Ann Lee - Blue Morning", "Ann Lee", {"Blue Morning", "Ann Lee"}},
      {"Ann Lee - 02 - Blue Morning", {}, {"Blue Morning", "Ann Lee"}},
      {" Blue Morning (Official Audio) ", "Ann", {"Blue Morning", "Ann"}},
      // Titles that begin with a number keep it.
      {"22 Acacia Avenue", "Iron Maiden", {"22 Acacia Avenue", "Iron Maiden"}},
      {"3.10 to Yuma", "Ann", {"3.10 to Yuma", "Ann"}},
      {"2-4-6-8 Motorway", "Ann", {"2-4-6-8 Motorway", "Ann"}},
      {"19-2000", "Gorillaz", {"19-2000", "Gorillaz"}},
      {"99 Red Balloons", {}, {"99 Red Balloons", {}}},
      {"7", "Ann", {"7", "Ann"}},  // nothing to clean into a searchable title
      {"Part 1 - Intro", "Ann", {"Part 1 - Intro", "Ann"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FilenameQuerySeed::seed("/m/Other - Name.mp3", tags(c.title, c.artist)), c.seed)
        << c.title;
  }
}

TEST(FilenameQuerySeed, NamesWithTheTrackNumberInside) {
  struct Case {
    const char* path;
    std::optional<std::string> artistTag;
    Seed seed;
  };
  const Case cases[] = {
      {"/m/Ann Lee - 02 - Blue Morning.mp3", {}, {"Blue Morning", "Ann Lee"}},
      {"/m/Ann Lee - 1-02 - Blue Morning.mp3", {}, {"Blue Morning", "Ann Lee"}},
      {"/m/Ann Lee - 02. Blue Morning.mp3", {}, {"Blue Morning", "Ann Lee"}},
      {"/m/ann_lee_-_02_-_blue_morning.mp3", {}, {"blue morning", "ann lee"}},
      {"/m/02 - Ann Lee - Blue Morning.mp3", "Ann Lee", {"Blue Morning", "Ann Lee"}},
      {"/m/Ann Lee - 02 - Blue Morning.mp3", "Ann Lee", {"Blue Morning", "Ann Lee"}},
      // A number that ends the name is the title.
      {"/m/Ann Lee - 22.mp3", {}, {"Ann Lee 22", {}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FilenameQuerySeed::seed(c.path, tags(std::nullopt, c.artistTag)), c.seed) << c.path;
  }
}

TEST(FilenameQuerySeed, CleaningAndSearchability) {
  EXPECT_EQ(FilenameQuerySeed::cleanedForSearch("  01  -  Song\tTitle .mp3"), "Song Title");
  EXPECT_EQ(FilenameQuerySeed::cleanedForSearch("Song.live.mp3"), "Song.live");
  EXPECT_EQ(FilenameQuerySeed::cleanedForSearch(".hidden"), ".hidden");
  EXPECT_FALSE(FilenameQuerySeed::isSearchable("A"));
  EXPECT_FALSE(FilenameQuerySeed::isSearchable(" 42 "));
  EXPECT_FALSE(FilenameQuerySeed::isSearchable("é"));  // one character, decomposed or not
  EXPECT_FALSE(FilenameQuerySeed::isSearchable("e\u0301"));
  EXPECT_TRUE(FilenameQuerySeed::isSearchable("U2"));
  EXPECT_TRUE(FilenameQuerySeed::isSearchable("夜に"));
}

TEST(FilenameQuerySeed, RetryTitles) {
  using Titles = std::vector<std::string>;
  struct Case {
    const char* title;
    Titles retries;
  };
  const Case cases[] = {
      {"Seven Nation Army", {"7 Nation Army"}},
      {"Song feat. Someone", {"Song"}},
      {"(Intro)", {}},
      {"Twelve (Live) ft. X", {"Twelve"}},  // "12" has no letter
      {"Track 7 of 21", {"Track Seven of 21"}},
      {"Class of 2020", {}},
      {"Zero 0", {"Zero Zero"}},
      {"SEVEN Seas", {"7 Seas"}},
      {"Seventeen Again", {"17 Again"}},
      {"Twelve Nights", {"12 Nights"}},
      {"Seven", {}},  // "7" alone is not searchable
      {"1 2 3", {"One Two Three"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FilenameQuerySeed::retryTitles(c.title), c.retries) << c.title;
  }
}

}  // namespace
}  // namespace orv

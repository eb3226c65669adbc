#include "review/review_field_change.h"

#include <gtest/gtest.h>

#include "support/text.h"

namespace orv {
namespace {

using Budget = std::optional<std::int64_t>;

ReviewFieldChange cover(std::string oldValue, std::string newValue) {
  return ReviewFieldChange("Cover art", std::move(oldValue), std::move(newValue), false, false);
}

TEST(ReviewFieldChange, BudgetsAndNarrowWords) {
  EXPECT_EQ(ReviewFieldChange::changeLineBudgets(), (std::vector<Budget>{std::nullopt, 30, 20}));
  const auto& words = ReviewFieldChange::coverNarrowWords();
  EXPECT_EQ(words.size(), 4u);
  EXPECT_EQ(words.at("another album's picture too"), "a stray picture");
  EXPECT_EQ(words.at("a different picture"), "another picture");
  EXPECT_EQ(words.at("only this album's cover"), "the album's cover");
  EXPECT_EQ(words.at("this album's cover"), "the album's cover");
}

TEST(ReviewFieldChange, CoverValuesWithinBudgets) {
  struct Case {
    const char* value;
    const char* at30;
    const char* at20;
  };
  const Case cases[] = {
      {"adds 1000×1000 front cover", "adds 1000×1000 front cover", "adds 1000×1000 cover"},
      {"only this album's front cover", "only this album's front cover", "the album's cover"},
      {"this album's 600×600 front cover", "this album's 600×600 cover", "the album's cover"},
      {"another album's picture too", "another album's picture too", "a stray picture"},
      {"your 1200×1200 front cover from another printing of this album", "your cover from another…",
       "your cover from…"},
      {"- none -", "- none -", "- none -"},
      {"a different picture", "a different picture", "another picture"},
  };
  for (const Case& c : cases) {
    const ReviewFieldChange change = cover(c.value, c.value);
    EXPECT_EQ(change.values(std::nullopt),
              std::make_pair(std::string(c.value), std::string(c.value)));
    EXPECT_EQ(change.values(30).second, c.at30) << c.value;
    EXPECT_EQ(change.values(20).first, c.at20) << c.value;
    EXPECT_LE(text::characterCount(change.values(20).second), 20u) << c.value;
  }
  // The narrowing key drops "front " and sizes; the key "adds cover" is not
  // in the table, so the full text is what gets shortened.
  EXPECT_EQ(ReviewFieldChange::coverNarrowed("adds 1000×1000 front cover"),
            "adds 1000×1000 front cover");
  EXPECT_EQ(ReviewFieldChange::coverNarrowed("only this album's 500×500 front cover"),
            "the album's cover");
  EXPECT_EQ(ReviewFieldChange::coverNarrowed("Only this album's cover"), "Only this album's cover");
}

TEST(ReviewFieldChange, CoverShorteningFallbacks) {
  // Without "front " it is still too long; without the size (candidate B) it fits.
  EXPECT_EQ(ReviewFieldChange::coverShortened("adds 12000×12000 front cover", 20),
            "adds front cover");
  // One word too long for the budget: the middle cut of the input.
  EXPECT_EQ(ReviewFieldChange::coverShortened("abcdefghijklmnopqrstuvwxyz1234", 10), "abcde…1234");
  // Only junk survives the word cut: the middle cut of the input, junk trimmed.
  EXPECT_EQ(ReviewFieldChange::coverShortened(". . . . . . . . . .", 6), "…");
  // Words end clean before the ellipsis.
  EXPECT_EQ(ReviewFieldChange::coverShortened("your cover, from another printing", 20),
            "your cover, from…");
  EXPECT_EQ(ReviewFieldChange::coverShortened("your cover: another printing", 13), "your cover…");
}

TEST(ReviewFieldChange, MiddleTruncation) {
  struct Case {
    const char* value;
    std::int64_t max;
    const char* shown;
  };
  const Case cases[] = {
      // The head loses its trailing ", ": 28 characters, not 30.
      {"Greatest Hits, Volume Two (Remastered 2011)", 30, "Greatest Hits…mastered 2011)"},
      {"Exactly ten", 11, "Exactly ten"},
      {"Greatest Hits, Volume Two", 2, "Greatest Hits, Volume Two"},
      {"Greatest Hits, Volume Two", 0, "Greatest Hits, Volume Two"},
      {"abcdefgh", 3, "a…h"},
      {"abcdefgh", 4, "ab…h"},
      {"- none -", 20, "- none -"},
      // Characters are user-perceived: CJK, right-to-left and combined marks.
      {"東京事変の教育と娯楽", 5, "東京…娯楽"},
      {"أغنية الحب الأولى", 9, "أغني…أولى"},
      {"Cafe\u0301 de\u0301ja\u0300 vu", 9, "Cafe\u0301…a\u0300 vu"},
      {"Cafe\u0301 de\u0301ja\u0300 vu", 7, "Caf…vu"},
      {"👨‍👩‍👧‍👦👨‍👩‍👧‍👦👨‍👩‍👧‍👦👨‍👩‍"
       "👧"
       "‍"
       "👦",
       3, "👨‍👩‍👧‍👦…👨‍👩‍👧‍👦"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReviewFieldChange::middleTruncated(c.value, c.max), c.shown) << c.value;
  }
  const ReviewFieldChange title("Album", "Greatest Hits, Volume Two (Remastered 2011)", "- none -",
                                false, false);
  EXPECT_EQ(title.values(30),
            std::make_pair(std::string("Greatest Hits…mastered 2011)"), std::string("- none -")));
}

TEST(ReviewFieldChange, Summaries) {
  EXPECT_EQ(ReviewFieldChange::labelSummary({}), "Changes: ");
  EXPECT_EQ(ReviewFieldChange::spokenSummary({}), "");

  const std::vector<ReviewFieldChange> changes{
      ReviewFieldChange("Title", "Old Name", "New Name", false, false),
      ReviewFieldChange("Cover art", "- none -", "adds 600×600 front cover", true, false),
      ReviewFieldChange("Genre", "Rock", "- none -", false, false),
  };
  EXPECT_EQ(ReviewFieldChange::labelSummary({changes[0], changes[1]}), "Changes: Title, Cover art");
  EXPECT_EQ(ReviewFieldChange::spokenSummary(changes),
            "Title: Old Name, changes to New Name. Cover art: adds 600 by 600 front cover. "
            "Genre: Rock, removed.");
  EXPECT_EQ(ReviewFieldChange::spokenSummary(
                {ReviewFieldChange("Cover art", "- none -", "adds a front cover", true, false)}),
            "Cover art: adds a front cover.");
  EXPECT_EQ(ReviewFieldChange::spokenSummary(
                {ReviewFieldChange("Year", "- none -", "1999", false, false)}),
            "Year: adds 1999.");
}

TEST(ReviewFieldChange, IdentityComesFromTheRowAndTheField) {
  // The same change built twice for the same row is the same change, so a
  // row pushed again unchanged compares equal.
  const ReviewFieldChange a(7, "Title", "Old", "New", false, false);
  const ReviewFieldChange b(7, "Title", "Old", "New", false, false);
  EXPECT_EQ(a.id, "7:Title");
  EXPECT_EQ(a, b);
  // Another row, another field, or the duplicate removal that shares the
  // cover's label: another identity.
  EXPECT_NE(a.id, ReviewFieldChange(8, "Title", "Old", "New", false, false).id);
  EXPECT_NE(a.id, ReviewFieldChange(7, "Artist", "Old", "New", false, false).id);
  const ReviewFieldChange cover(7, "Cover art", "- none -", "adds a front cover", true, false);
  const ReviewFieldChange duplicate(7, "Cover art", "2 pictures", "1 picture", false, true);
  EXPECT_EQ(duplicate.id, "7:Cover art:duplicate");
  EXPECT_NE(cover.id, duplicate.id);
  // A value that changed still makes the change unequal.
  EXPECT_NE(a, ReviewFieldChange(7, "Title", "Old", "Newer", false, false));
  EXPECT_EQ(ReviewFieldChange("Year", "1", "2", false, false).id, "0:Year");
}

}  // namespace
}  // namespace orv

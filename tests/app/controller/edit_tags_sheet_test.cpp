// What the Edit Tags sheet shows: the values it starts from, its texts and
// the third button's wording.

#include "controller/edit_tags_sheet.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

using Field = TagEdits::Field;

TagSet shownTags() {
  TagSet t;
  t.title = "Night Drive";
  t.artist = "The Quiet Hours";
  t.year = 1997;
  t.releaseDate = "1998-03-02";
  return t;
}

TEST(EditTagsSheetTest, FieldsStartFromTheShownTagsOrWhatWasTyped) {
  const auto fresh =
      EditTagsSheet::content("Night Drive", shownTags(), std::nullopt, std::nullopt, false, false);
  EXPECT_EQ(fresh.message, "Edit Tags");
  EXPECT_EQ(fresh.explanation,
            "Type the values to write to \u201cNight Drive\u201d.  You'll see the change in the "
            "list before you apply it, and it can be undone.");
  const std::array<std::pair<const char*, const char*>, 5> expected = {
      {{"Title", "Night Drive"},
       {"Artist", "The Quiet Hours"},
       {"Album", ""},
       {"Year", "1998"},
       {"Genre", ""}}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(fresh.fields[i].label, expected[i].first);
    EXPECT_EQ(fresh.fields[i].text, expected[i].second) << expected[i].first;
  }
  EXPECT_EQ(fresh.fields[2].help, "The album to write; empty writes none");
  EXPECT_EQ(fresh.fields[3].help, "The year to write: four digits, or empty for none");
  EXPECT_FALSE(fresh.third);

  // Reopened after a bad year: what was typed comes back, with the note.
  const std::map<Field, std::string> typed = {{Field::year, "71"}, {Field::album, ""}};
  const auto again = EditTagsSheet::content("Night Drive", shownTags(), typed,
                                            std::string(EditTagsSheet::yearNote), true, false);
  EXPECT_EQ(again.explanation, "The year needs four digits, like 1971, or leave it empty.");
  EXPECT_EQ(again.fields[3].text, "71");
  EXPECT_EQ(again.fields[2].text, "");
  EXPECT_EQ(again.fields[0].text, "Night Drive");
}

TEST(EditTagsSheetTest, TheThirdButtonNamesWhereForgettingLeads) {
  const auto match = EditTagsSheet::content("x", {}, std::nullopt, std::nullopt, true, false);
  ASSERT_TRUE(match.third);
  EXPECT_EQ(match.third->title, "Use Match Values");
  EXPECT_EQ(match.third->help, "Forget the values you typed and go back to the match's values");
  const auto revived = EditTagsSheet::content("x", {}, std::nullopt, std::nullopt, true, true);
  ASSERT_TRUE(revived.third);
  EXPECT_EQ(revived.third->title, "Forget Typed Values");
}

}  // namespace
}  // namespace orv

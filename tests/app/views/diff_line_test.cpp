// The change line's wordings and the one chosen at each width.
#include <gtest/gtest.h>

#include "review_sample_rows.h"
#include "support/text.h"
#include "views/change_line_item.h"
#include "views/diff_line.h"
#include "views/review_fonts.h"
#include "views/review_row_roles.h"

namespace orv::test {
namespace {

// One unit per character, so widths read as lengths.
double chars(std::string_view text, bool) {
  return static_cast<double>(text::characterCount(text));
}

ReviewDisplay withChanges(std::vector<ReviewFieldChange> changes,
                          std::optional<ReviewMatchState::ChangesCoverNote> note = {}) {
  ReviewDisplay d = song(1, "Song", "Artist", "Album", ReviewMatchState::confident);
  d.changes = std::move(changes);
  d.coverNote = note;
  return d;
}

TEST(DiffLineTest, WordingChosenAtEachWidth) {
  const ReviewDisplay d =
      withChanges({change(1, "Album", "The Complete Recordings of the Early Years",
                          "The Early Years (Remastered Deluxe)")});
  const DiffLine::Content content = DiffLine::content(d);
  ASSERT_EQ(content.kind, DiffLine::Kind::changes);
  ASSERT_EQ(content.candidates.size(), 4u);
  const std::string whole = content.candidates[0].text();
  EXPECT_EQ(whole,
            "Album: The Complete Recordings of the Early Years \u2192 The Early Years "
            "(Remastered Deluxe)");
  EXPECT_EQ(content.candidates[3].text(), "Changes: Album");

  struct Case {
    double width;
    std::size_t chosen;
  } cases[] = {{200, 0}, {87, 0}, {86, 1}, {70, 1}, {69, 2}, {49, 2}, {48, 3}, {3, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(DiffLine::chosen(content.candidates, c.width, chars), c.chosen) << c.width;
  }
  // Values cut to 30, then 20 characters each.
  EXPECT_EQ(DiffLine::widthOf(content.candidates[0], chars), 87);
  EXPECT_EQ(DiffLine::widthOf(content.candidates[1], chars), 7 + 30 + 3 + 30);
  const auto [old20, new20] = d.changes[0].values(20);
  EXPECT_EQ(content.candidates[2].text(), "Album: " + old20 + " \u2192 " + new20);
  EXPECT_EQ(DiffLine::widthOf(content.candidates[2], chars), 49);
  // The old value is struck through; the new one is primary text.
  const auto& segments = content.candidates[0].segments;
  ASSERT_EQ(segments.size(), 4u);
  EXPECT_TRUE(segments[1].struck);
  EXPECT_EQ(segments[3].tone, DiffLine::Tone::primary);
  EXPECT_EQ(content.tooltip,
            "Album: The Complete Recordings of the Early Years \u2192 The Early Years "
            "(Remastered Deluxe)");
}

TEST(DiffLineTest, CoverNotes) {
  using Note = ReviewMatchState::ChangesCoverNote;
  const auto year = change(1, "Year", "- none -", "1999");
  // Still loading: long and short phrases are equal, so three value steps.
  const auto loading = DiffLine::content(withChanges({year}, Note::stillLoading));
  ASSERT_EQ(loading.candidates.size(), 5u);
  EXPECT_EQ(loading.candidates[0].text(), "Year: - none - \u2192 1999    Cover art: still loading");
  EXPECT_EQ(DiffLine::steps(withChanges({year}, Note::stillLoading)).size(), 3u);
  // None found: six steps, then the summary with the long, then the short note.
  const auto none = DiffLine::content(withChanges({year}, Note::noneFound));
  ASSERT_EQ(none.candidates.size(), 8u);
  EXPECT_EQ(none.candidates[1].text(), "Year: - none - \u2192 1999    Cover art: none found");
  EXPECT_EQ(none.candidates.back().text(), "Changes: Year    Cover art: none found");
  EXPECT_TRUE(none.candidates.back().segments.back().italic);
  EXPECT_EQ(none.tooltip,
            "Year: - none - \u2192 1999\nCover art: none found for this album, so Apply writes "
            "no cover");
  EXPECT_EQ(none.spoken.substr(none.spoken.size() - 37), "Cover art: none found for this album.");

  // With no room the summary gives way and the short note stays whole.
  ChangeLineItem item;
  item.setWordings(RowRoles::change(withChanges({year}, Note::noneFound)).wordings);
  item.setWidth(20);
  EXPECT_EQ(item.chosen(), 7);
  item.setWidth(2000);
  EXPECT_EQ(item.chosen(), 0);
}

TEST(DiffLineTest, ErrorsReasonsAndNotes) {
  ReviewDisplay d = withChanges({change(1, "Genre", "Pop", "Synth-pop")});
  d.writeError = "The disk is full.";
  auto content = DiffLine::content(d);
  EXPECT_EQ(content.kind, DiffLine::Kind::writeError);
  EXPECT_EQ(content.tooltip, "The disk is full.\n\nGenre: Pop \u2192 Synth-pop");

  ReviewDisplay failed = song(2, "x", "Someone", std::nullopt, ReviewMatchState::failed);
  failed.statusLine = "No match.";
  EXPECT_EQ(DiffLine::content(failed).kind, DiffLine::Kind::failedReason);
  failed.artist = "(unknown)";  // the reason stands under the title instead
  EXPECT_EQ(DiffLine::content(failed).kind, DiffLine::Kind::nothing);
  failed.emptyDiffNote = "Already tagged correctly \u2713";
  content = DiffLine::content(failed);
  EXPECT_EQ(content.kind, DiffLine::Kind::emptyNote);
  EXPECT_EQ(content.spoken, "Already tagged correctly");
  EXPECT_EQ(content.candidates.size(), 1u);
  failed.emptyDiffNote = "Missing cover art - none found for this album";
  EXPECT_EQ(DiffLine::content(failed).candidates.back().text(), "Missing cover art - none found");
}

TEST(DiffLineTest, PickerLabelFitsItsButton) {
  ReviewDisplay d = song(1, "Song", "Artist", "Short Album", ReviewMatchState::pickMatch);
  d.candidates = {{0, "Short Album · 2001"}};
  EXPECT_EQ(RowRoles::pickerLabel(d), "Short Album");
  PickerValue picker = RowRoles::picker(d);
  EXPECT_EQ(picker.tooltip, "Confirm this match to enable Apply");
  d.album = "The Very Long Album Title That Keeps Going · Special Anniversary Edition";
  d.candidates.push_back({1, "Other"});
  const std::string label = RowRoles::pickerLabel(d);
  EXPECT_TRUE(label.ends_with("\u2026")) << label;
  EXPECT_LE(ReviewFonts::widthOf(label, ReviewFonts::make(12, 500)), 158);
  picker = RowRoles::picker(d);
  EXPECT_TRUE(picker.tooltip.startsWith(QString::fromStdString(*d.album) + "\n"));
  d.album.reset();
  EXPECT_EQ(RowRoles::picker(d).accessible, "Match: Choose match");
  d.candidates.clear();
  EXPECT_EQ(RowRoles::picker(d).mode, "text");
  EXPECT_EQ(RowRoles::picker(d).text, "No matches found");
}

}  // namespace
}  // namespace orv::test

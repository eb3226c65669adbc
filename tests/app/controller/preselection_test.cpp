// Which rows have their first match picked on the user's behalf.

#include "controller/preselection.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

// The defaults describe a row that is preselected: file and option name the same song and artist,
// and nothing has been decided yet. A case names just the fields that differ. Designated
// initializers must follow the order of declaration, so moving a field here can stop the table
// below from compiling.
struct Row {
  const char* what;
  std::optional<std::string> optionTitle = "Night Drive";
  std::optional<std::string> optionArtist = "Halvard Sorensen";
  std::optional<std::string> fileTitle = "Night Drive";
  std::optional<std::string> fileArtist = "Halvard Sorensen";
  std::optional<ShazamHint> hint{};
  bool confident = false;
  bool picked = false;
  bool typed = false;
  bool chosenCover = false;
  bool consolidated = false;
  // Not stored in the item by itemFor; the table test hands it to preselects as the second
  // argument.
  bool notMusic = false;
  bool expected = true;
};

// Builds a ready item with a single option, and uses the same candidate for the verdict, so the
// option and the verdict cannot disagree about the song.
ReviewItem itemFor(const Row& r) {
  ReviewItem item("/music/song.mp3", 1);
  item.status = ReviewItem::Status::ready;
  Candidate c;
  c.recordingID = "rec-1";
  c.title = r.optionTitle;
  c.artistCredit = r.optionArtist;
  item.options = {{c, 0.7, std::nullopt}};
  item.verdict.candidate = c;
  item.verdict.isConfident = r.confident;
  item.current.title = r.fileTitle;
  item.current.artist = r.fileArtist;
  item.shazamHint = r.hint;
  if (r.picked) item.pickedIndex = 0;
  // A default-constructed TagEdits is enough: that the row has edits rules it out, whatever they
  // hold. The empty Artwork below works the same way.
  if (r.typed) item.edits = TagEdits{};
  if (r.chosenCover) item.chosenCover = Artwork{};
  item.consolidated = r.consolidated;
  return item;
}

ShazamHint heard(std::string title, std::string artist) {
  ShazamHint h;
  h.title = std::move(title);
  h.artist = std::move(artist);
  return h;
}

// One item is built per row and its outcome compared with expected. "Halvard Sorenson" differs
// from the option's artist by one letter and fails alone, but passes once a hint gives the
// option's title and artist. "(Live)" against "(live)" still counts as the same version, while two
// equal titles of spaces do not count as a match.
TEST(PreselectionTest, FirstMatchIsPreselectedOnlyWhenPlainlyTheSameSong) {
  const Row rows[] = {
      {.what = "the file names the first option's song"},
      {.what = "a confident verdict", .confident = true, .expected = false},
      {.what = "the user picked already", .picked = true, .expected = false},
      {.what = "typed values", .typed = true, .expected = false},
      {.what = "a chosen cover", .chosenCover = true, .expected = false},
      {.what = "a consolidated row", .consolidated = true, .expected = false},
      {.what = "possibly not music", .notMusic = true, .expected = false},
      {.what = "a misspelled file artist the recognition heard rightly",
       .fileArtist = "Halvard Sorenson",
       .hint = heard("Night Drive", "Halvard Sorensen")},
      {.what = "the same misspelling without a hint",
       .fileArtist = "Halvard Sorenson",
       .expected = false},
      {.what = "the option is a live version, the file is not",
       .optionTitle = "Night Drive (Live)",
       .expected = false},
      {.what = "both name the same version",
       .optionTitle = "Night Drive (Live)",
       .fileTitle = "Night Drive (live)"},
      {.what = "no artist tag, the hint heard the option's song",
       .fileArtist = std::nullopt,
       .hint = heard("Night Drive", "Halvard Sorensen")},
      {.what = "no artist tag and no hint", .fileArtist = std::nullopt, .expected = false},
      {.what = "no artist tag, the hint heard another song",
       .fileArtist = std::nullopt,
       .hint = heard("Morning Light", "Halvard Sorensen"),
       .expected = false},
      {.what = "an option title of spaces",
       .optionTitle = "   ",
       .fileTitle = "   ",
       .expected = false},
      {.what = "another artist's song of the same title",
       .optionArtist = "The Quiet Hours",
       .expected = false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Preselection::preselects(itemFor(r), r.notMusic), r.expected) << r.what;
  }
}

// Starts from the default row, which qualifies in the table above, so the one thing changed before
// each check is what turns the answer to false.
TEST(PreselectionTest, OnlyReadyRowsWithOptionsQualify) {
  ReviewItem item = itemFor({.what = "base"});
  item.status = ReviewItem::Status::failed;
  EXPECT_FALSE(Preselection::preselects(item, false));
  // Ready again before the options go; otherwise the failed status alone would satisfy the second
  // check.
  item.status = ReviewItem::Status::ready;
  item.options.clear();
  EXPECT_FALSE(Preselection::preselects(item, false));
}

}  // namespace
}  // namespace orv

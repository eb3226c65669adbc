/*
 * Checks the list of changes shown for a review row and the note that stands in for an empty list.
 * Tag tests build a row from two edit functions, one for the file's tags and one for the proposal,
 * and compare the whole list, so order and wording both count. Cover tests change the pictures and
 * flags of a ready row and look at the last line, where the cover entry belongs. The note tests
 * walk one fresh item per case through the states of lookup, confirmation and cover search.
 */
#include "controller/review_changes.h"

#include <gtest/gtest.h>

#include <functional>

#include "review_test_items.h"
#include "review_test_pictures.h"

namespace orv {
namespace {

using Status = ReviewItem::Status;
using test::makeReady;
using test::newItem;

// Holds the parts of a change entry that the tests compare. The defaulted equality covers all five
// members, so a missing flag in an expected line means false.
struct Line {
  std::string label, oldValue, newValue;
  bool gain = false;
  bool duplicate = false;
  friend bool operator==(const Line&, const Line&) = default;
};

// Flattens the entries into Line values in the order they come, which lets a test compare a whole
// list at once.
std::vector<Line> lines(const ReviewItem& item) {
  std::vector<Line> out;
  for (const auto& c : ReviewChanges::reviewChanges(item)) {
    out.push_back({c.label, c.oldValue, c.newValue, c.isArtworkGain, c.removesDuplicate});
  }
  return out;
}

// A ready, confident row whose proposal `change` edits from `before`.
std::unique_ptr<ReviewItem> proposing(const std::function<void(TagSet&)>& before,
                                      const std::function<void(TagSet&)>& change) {
  auto item = newItem(7);
  makeReady(*item, true);
  // makeReady fills in tags of its own; clearing them leaves just what the two functions set, so
  // no unexpected lines appear.
  item->current = {};
  before(item->current);
  // The proposal starts as a copy of the file's tags, so a field that change does not touch is
  // equal on both sides.
  item->proposed = item->current;
  change(item->proposed);
  // The diff is stored in the item, not worked out on demand, so it has to be taken after both tag
  // sets are final.
  item->diff = TagDiff::between(item->current, item->proposed);
  return item;
}

// Track number and total share one line that shows both values even if one changed: a total going
// from 10 to 12 on track 3 reads "3 of 10" to "3 of 12". A missing total leaves the bare number. A
// title of spaces is shown as "- none -", like a missing one, and an unset compilation mark as
// "No".
TEST(ReviewChanges, TagLinesInTheirOrderAndWording) {
  struct Case {
    const char* name;
    std::function<void(TagSet&)> before, change;
    std::vector<Line> expected;
  };
  const auto nothing = [](TagSet&) {};
  const std::vector<Case> cases = {
      {"track total only",
       [](TagSet& t) {
         t.trackNumber = 3;
         t.trackTotal = 10;
       },
       [](TagSet& t) { t.trackTotal = 12; },
       {{"Track", "3 of 10", "3 of 12"}}},
      {"both track fields give one line",
       [](TagSet& t) { t.trackNumber = 3; },
       [](TagSet& t) {
         t.trackNumber = 4;
         t.trackTotal = 12;
       },
       {{"Track", "3", "4 of 12"}}},
      {"year added", nothing, [](TagSet& t) { t.year = 1971; }, {{"Year", "- none -", "1971"}}},
      {"title blanked",
       [](TagSet& t) { t.title = "Old"; },
       [](TagSet& t) { t.title = "  "; },
       {{"Title", "Old", "- none -"}}},
      {"compilation set",
       nothing,
       [](TagSet& t) { t.compilation = true; },
       {{"Compilation", "No", "Yes"}}},
      {"every field, year before genre, compilation before track",
       nothing,
       [](TagSet& t) {
         // The expected lines run in exactly the reverse of these assignments. Unlike the track
         // pair, disc number and disc total get a line each.
         t.discTotal = 2;
         t.discNumber = 1;
         t.trackNumber = 5;
         t.compilation = true;
         t.genre = "Jazz";
         t.year = 2001;
         t.albumArtist = "Various Artists";
         t.album = "Hits";
         t.artist = "Ann";
         t.title = "Song";
       },
       {{"Title", "- none -", "Song"},
        {"Artist", "- none -", "Ann"},
        {"Album", "- none -", "Hits"},
        {"Album Artist", "- none -", "Various Artists"},
        {"Year", "- none -", "2001"},
        {"Genre", "- none -", "Jazz"},
        {"Compilation", "No", "Yes"},
        {"Track", "- none -", "5"},
        {"Disc #", "- none -", "1"},
        {"Disc total", "- none -", "2"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lines(*proposing(c.before, c.change)), c.expected) << c.name;
  }
  // A diff of fields without a line of their own.
  auto quiet = proposing([](TagSet&) {}, [](TagSet&) {});
  // The changed fields are written by hand over two equal tag sets: the row then reports changes,
  // but none that earns a line here.
  quiet->diff.changedFields = {TagDiff::Field::composer, TagDiff::Field::releaseDate,
                               TagDiff::Field::comment, TagDiff::Field::artwork};
  EXPECT_TRUE(lines(*quiet).empty());
}

TEST(ReviewChanges, EntriesKeepTheirIdentityWhenBuiltAgain) {
  auto item = proposing([](TagSet&) {}, [](TagSet& t) { t.title = "Song"; });
  // Compares the complete entries rather than Line values, so an identity made afresh on each
  // build would fail here.
  EXPECT_EQ(ReviewChanges::reviewChanges(*item), ReviewChanges::reviewChanges(*item));
}

// A found cover needs a confident verdict to be listed, while a chosen cover is listed on an
// unconfident row too. Each check reads the last line, since the tag changes from makeReady come
// before it.
TEST(ReviewChanges, CoverLines) {
  // A backed row adding a found cover to a file without one.
  auto adds = newItem(1);
  makeReady(*adds, true);
  adds->artwork = test::coverA(120);
  EXPECT_EQ(lines(*adds).back(),
            (Line{"Cover art", "- none -", "adds 120\u00D7120 front cover", true, false}));
  // Without a known size.
  Artwork unsized = *adds->artwork;
  // Dropping the width alone is enough for the size to count as unknown, and the wording then
  // leaves the size out.
  unsized.pixelWidth.reset();
  adds->artwork = unsized;
  EXPECT_EQ(lines(*adds).back().newValue, "adds a front cover");
  // Not backed: no cover line.
  adds->verdict.isConfident = false;
  // With the verdict no longer confident the cover line disappears, and the album line from the
  // tag changes is last again.
  EXPECT_EQ(lines(*adds).back().label, "Album");

  // The album's cover beside a look-alike and beside a different picture.
  auto album = newItem(2);
  makeReady(*album, true);
  album->albumCover = test::coverA(200);
  // The same picture at 64 and at 200 pixels counts as a look-alike, so the old value reads
  // "another copy". The pictures are swapped below without renewing the diff, because the cover
  // line follows the pictures themselves.
  album->current.artworks = {test::coverA(64)};
  EXPECT_EQ(lines(*album).back(),
            (Line{"Cover art", "another copy", "the album's 200\u00D7200 cover", true, false}));
  album->current.artworks = {test::coverB(64)};
  EXPECT_EQ(lines(*album).back().oldValue, "another picture");
  album->current.artworks = {};
  EXPECT_EQ(lines(*album).back().oldValue, "- none -");

  // A found cover that replaces a different-looking file cover.
  auto replaces = newItem(3);
  makeReady(*replaces, true);
  replaces->artwork = test::coverA(300);
  replaces->current.artworks = {test::coverB(80)};
  EXPECT_EQ(lines(*replaces).back(), (Line{"Cover art", "a different picture",
                                           "this album's 300\u00D7300 front cover", true, false}));

  // A chosen cover over the file's own picture.
  auto chosen = newItem(4);
  makeReady(*chosen, false, 0.5);
  chosen->current.artworks = {test::coverB(80)};
  chosen->chosenCover = test::coverA(90);
  EXPECT_EQ(lines(*chosen).back(),
            (Line{"Cover art", "the file's own picture", "your 90\u00D790 picture", true, false}));

  // The same picture three times in the file.
  auto repeated = newItem(5);
  makeReady(*repeated, false, 0.5);
  const Artwork a = test::coverA(50);
  // The count in the wording is the number of equal pictures in the file. Removing repeats is not
  // a gain, so the two flags are the reverse of those in the other cover lines.
  repeated->current.artworks = {a, a, a};
  EXPECT_EQ(lines(*repeated).back(),
            (Line{"Cover art", "same picture 3 times", "one copy", false, true}));
}

TEST(ReviewChanges, NoteForAnEmptyList) {
  struct Case {
    const char* name;
    std::function<void(ReviewItem&)> setUp;
    std::optional<std::string> expected;
  };
  // makeReady leaves a row with changes, for which no note is given. Copying the file's tags over
  // the proposal and clearing the diff empties the list, so the cases can reach the notes.
  const auto nothingToWrite = [](ReviewItem& i, bool confident) {
    makeReady(i, confident);
    i.proposed = i.current;
    i.diff = {};
  };
  const std::vector<Case> cases = {
      {"pending", [](ReviewItem&) {}, "Identifying\u2026"},
      {"waiting offline", [](ReviewItem& i) { i.waitingFor = ConnectionWait::Kind::offline; },
       "Waiting for the internet"},
      {"waiting for the database",
       [](ReviewItem& i) { i.waitingFor = ConnectionWait::Kind::unreachable; },
       "Waiting to reach the music database"},
      {"processing", [](ReviewItem& i) { i.status = Status::processing; }, "Identifying\u2026"},
      {"failed", [](ReviewItem& i) { i.status = Status::failed; }, std::nullopt},
      {"applied", [](ReviewItem& i) { i.status = Status::applied; }, std::nullopt},
      {"ready with changes", [](ReviewItem& i) { makeReady(i, true); }, std::nullopt},
      {"confirmed with a cover",
       [&](ReviewItem& i) {
         nothingToWrite(i, true);
         i.current.artworks = {test::coverA(40)};
       },
       "Already tagged correctly \u2713"},
      {"confirmed, search pending", [&](ReviewItem& i) { nothingToWrite(i, true); },
       "Missing cover art - will add when its cover loads"},
      {"confirmed, search cut off",
       [&](ReviewItem& i) {
         nothingToWrite(i, true);
         // Two flags tell three outcomes apart: neither set means the search is still open, ended
         // alone means nothing was found, and ended with cut off means no answer came.
         i.artworkSearchEnded = true;
         i.artworkSearchCutOff = true;
       },
       "Missing cover art - the cover search got no answer"},
      {"confirmed, nothing found",
       [&](ReviewItem& i) {
         nothingToWrite(i, true);
         i.artworkSearchEnded = true;
       },
       "Missing cover art - none found for this album"},
      {"not confirmed, with options", [&](ReviewItem& i) { nothingToWrite(i, false); },
       "Not confirmed - pick a match to change it"},
      {"not confirmed, no options",
       [&](ReviewItem& i) {
         nothingToWrite(i, false);
         // makeReady supplies an option; without one there is nothing to pick, so the note changes
         // from an invitation to "no match found".
         i.options.clear();
       },
       "Not confirmed - no match found"},
      {"short clip",
       [](ReviewItem& i) {
         i.status = Status::ready;
         // A ready clip of nine seconds gets no note here, although its list is empty; the display
         // tests show such a clip with a status line of its own.
         i.durationSeconds = 9;
       },
       std::nullopt},
  };
  for (const auto& c : cases) {
    auto item = newItem(1, "/music/ringtone.m4a");
    c.setUp(*item);
    EXPECT_EQ(ReviewChanges::reviewEmptyDiffNote(*item), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace orv

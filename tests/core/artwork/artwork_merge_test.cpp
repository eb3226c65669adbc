// The picture merge rules on realistic picture lists made of real covers.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "artwork/artwork_merge.h"
#include "cover_pictures.h"

namespace orv {
namespace {

namespace Pictures = test::CoverPictures;
using Type = Artwork::PictureType;

// Keeps a set of named pictures so that the merge rules can be written as lists of short names.
// list() turns names into pictures, the ArtworkMerge functions work on them, and names() turns the
// result back into names to compare. The same picture file may stand under several names with
// different types, which lets a test tell rules about the picture from rules about its type.
class ArtworkMergeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Pictures::ready()) << "ImageMagick failed";
    add("A", "a.jpg", Type::frontCover);  // the new cover
    // A smaller copy of the new cover with other bytes. The rules must see it as alike by its
    // look, since its hash differs; "A other" has the same bytes and differs from it in type
    // alone.
    add("A small", "a-300-q40.jpg", Type::frontCover);
    add("A other", "a-300-q40.jpg", Type::other);
    add("B front", "b.jpg", Type::frontCover);
    add("B other", "b.jpg", Type::other);
    add("C front", "c.jpg", Type::frontCover);
    add("back", "c-250.jpg", Type::backCover);
    add("booklet", "b-250.jpg", Type::leafletPage);
    add("icon", "icon.png", Type::fileIcon);
    // The new cover's own bytes under the icon type, to show that the type alone can rule a
    // picture out as a cover.
    add("A icon", "a.jpg", Type::fileIcon);
    // An entry without any bytes, and below it one with bytes whose header claims 60,000 x 60,000
    // pixels. The first counts as no picture, the second as a shown cover that cannot be compared.
    pictures_["imageless"] = Artwork(Bytes(), Type::frontCover);
    pictures_["undecodable"] = Artwork(Pictures::hugeClaimPNG(60000, 60000), Type::frontCover);
  }

  void add(const std::string& name, const std::string& file, Type type) {
    pictures_[name] = Pictures::artwork(file, type);
  }
  // Uses at(), so a misspelt name throws; the map's own operator[] would quietly add an empty
  // picture and test with that.
  const Artwork& operator[](const std::string& name) { return pictures_.at(name); }

  std::vector<Artwork> list(const std::vector<std::string>& names) {
    std::vector<Artwork> out;
    for (const auto& n : names) out.push_back(pictures_.at(n));
    return out;
  }
  // The names of pictures, matched by identity and type.
  std::vector<std::string> names(const std::vector<Artwork>& list) {
    std::vector<std::string> out;
    for (const Artwork& a : list) {
      // A picture that matches no entry stays "?", so an unexpected result shows up in the failure
      // message instead of vanishing.
      std::string found = "?";
      for (const auto& [name, p] : pictures_) {
        // The type has to match as well as the hash, because "B front" and "B other" have the same
        // bytes.
        if (p.sha256Hex == a.sha256Hex && p.pictureType == a.pictureType) found = name;
      }
      out.push_back(found);
    }
    return out;
  }

  std::map<std::string, Artwork> pictures_;
};

TEST_F(ArtworkMergeTest, RealisticPictureListsMeetANewFrontCover) {
  struct Case {
    std::string name;
    std::vector<std::string> file;
    bool replaces;
    // Expected from frontCoverChanges: the new cover is added to a list that shows none. Of the
    // cases below, this happens just for the imageless entry with an icon.
    bool addsToEmpty;
    std::vector<std::string> strays;
    // What removedPicture names, checked apart from the written list. The two need not agree: "B
    // other" is named in the stray case, though the written list keeps it.
    std::optional<std::string> removed;
    std::vector<std::string> written;  // the list the review controller would write
  };
  const std::vector<Case> cases{
      {"front, back and booklet of this album",
       {"A small", "back", "booklet"},
       false,
       false,
       {},
       std::nullopt,
       {"A small", "back", "booklet"}},
      {"front, back and booklet of another album",
       {"B front", "back", "booklet"},
       true,
       false,
       {},
       "B front",
       {"A", "back", "booklet"}},
      {"two fronts, one of them this album's",
       {"C front", "A small"},
       false,
       false,
       {"C front"},
       "C front",
       {"A small"}},
      {"a stray picture of type other stays",
       {"A small", "B other", "back"},
       false,
       false,
       {},
       "B other",
       {"A small", "B other", "back"}},
      {"the same other cover twice",
       {"B other", "B front", "back"},
       true,
       false,
       {},
       "B other",
       {"A", "back"}},
      {"an imageless entry and an icon",
       {"imageless", "icon"},
       false,
       true,
       {},
       std::nullopt,
       {"A", "icon"}},
      {"a back cover only", {"back"}, false, false, {}, std::nullopt, {"back"}},
      {"a shown cover that cannot be decoded",
       {"undecodable", "B front"},
       false,
       false,
       {},
       "B front",
       {"undecodable", "B front"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = list(c.file);
    // "A" is the fetched cover in all cases; only the file's list changes.
    const Artwork& fresh = (*this)["A"];
    EXPECT_EQ(ArtworkMerge::replacesCover(fresh, file), c.replaces);
    EXPECT_EQ(ArtworkMerge::frontCoverChanges(fresh, file), c.addsToEmpty);
    EXPECT_EQ(names(ArtworkMerge::strayCovers(fresh, file)), c.strays);
    const auto removed = ArtworkMerge::removedPicture(fresh, file);
    // The picture is turned into its name so that a failure prints something readable.
    EXPECT_EQ(removed ? std::optional<std::string>(names({*removed}).front()) : std::nullopt,
              c.removed);
    // The review controller's order of precedence for a fetched cover.
    std::vector<Artwork> written = file;
    // The first rule that applies wins, and each starts from the file's own list. For {"C front",
    // "A small"} nothing is replaced, because "A small" already looks like the new cover, so the
    // stray "C front" is taken out and {"A small"} remains. If no rule applies, the list stays as
    // it was.
    if (ArtworkMerge::replacesCover(fresh, file)) {
      written = ArtworkMerge::replacing(fresh, file);
    } else if (auto strays = ArtworkMerge::strayCovers(fresh, file); !strays.empty()) {
      written = ArtworkMerge::withoutStrays(file, strays);
    } else if (ArtworkMerge::frontCoverChanges(fresh, file)) {
      written = ArtworkMerge::applying(fresh, file);
    }
    // Duplicates are taken out last, whichever rule was used.
    EXPECT_EQ(names(ArtworkMerge::withoutDuplicates(written)), c.written);
  }
}

TEST_F(ArtworkMergeTest, ReplacingNeedsAUsableNewCoverThatDiffersFromEveryShownCover) {
  // The refusals come one by one: no new cover, a new picture of the icon type, the same picture
  // under another type, and a list in which one of two shown covers is already alike.
  EXPECT_FALSE(ArtworkMerge::replacesCover(std::nullopt, list({"B front"})));
  EXPECT_FALSE(ArtworkMerge::replacesCover((*this)["A icon"], list({"B front"})));
  EXPECT_FALSE(ArtworkMerge::replacesCover((*this)["B front"], list({"B other"})));
  EXPECT_FALSE(ArtworkMerge::replacesCover((*this)["A"], list({"B front", "A other"})));
  // Both fronts differ from the new cover, and the icon beside them does not stand in the way.
  EXPECT_TRUE(ArtworkMerge::replacesCover((*this)["A"], list({"B front", "C front", "icon"})));
  EXPECT_TRUE(ArtworkMerge::frontCoverChanges((*this)["A"], list({"icon"})));
  EXPECT_FALSE(ArtworkMerge::frontCoverChanges(std::nullopt, list({"icon"})));
  // An icon alone leaves room for a new cover, but a booklet page does not.
  EXPECT_FALSE(ArtworkMerge::frontCoverChanges((*this)["A"], list({"booklet"})));
}

TEST_F(ArtworkMergeTest, TheOwnCoverBesideStraysIsTheLargestAlikeOne) {
  // "A small" stands before "A", so getting "A" below shows that size decides and not the place in
  // the list.
  const auto file = list({"B front", "A small", "A"});
  EXPECT_EQ(names(ArtworkMerge::strayCovers((*this)["A"], file)),
            (std::vector<std::string>{"B front"}));
  const auto own = ArtworkMerge::ownCoverBesideStray((*this)["A"], file);
  ASSERT_TRUE(own);
  EXPECT_EQ(names({*own}), (std::vector<std::string>{"A"}));
  // "B other" differs from the new cover but is no stray, because its type is other. Without a
  // stray there is no own cover to report.
  EXPECT_FALSE(ArtworkMerge::ownCoverBesideStray((*this)["A"], list({"A small", "B other"})));
  EXPECT_FALSE(ArtworkMerge::ownCoverBesideStray(std::nullopt, file));
  // A new cover without a look finds no strays.
  EXPECT_TRUE(ArtworkMerge::strayCovers((*this)["undecodable"], file).empty());
}

TEST_F(ArtworkMergeTest, ListsAreBuiltInOrderWithoutEmptyPictures) {
  const auto file = list({"back", "imageless", "A other", "B front", "C front"});
  // The new cover goes to the front, and the old front covers, the picture of type other and the
  // imageless entry all go; the back cover stays.
  EXPECT_EQ(names(ArtworkMerge::replacing((*this)["A"], file)),
            (std::vector<std::string>{"A", "back"}));
  // Applying is milder than replacing: the old front cover goes, while "B other" keeps its place
  // behind the new one.
  EXPECT_EQ(names(ArtworkMerge::applying((*this)["A"], list({"B other", "C front", "back"}))),
            (std::vector<std::string>{"A", "B other", "back"}));
  // Without a new cover the list comes back whole, the imageless entry included.
  EXPECT_EQ(names(ArtworkMerge::applying(std::nullopt, file)), names(file));
  EXPECT_EQ(names(ArtworkMerge::withoutStrays(file, list({"B front"}))),
            (std::vector<std::string>{"back", "imageless", "A other", "C front"}));
}

TEST_F(ArtworkMergeTest, RepeatedCoversAreKeptOnceAndReported) {
  // "B other" and "B front" are the same picture. The copy typed as front cover is kept, at its
  // own place, although the other one comes first.
  EXPECT_EQ(names(ArtworkMerge::withoutDuplicates(list({"back", "B other", "icon", "B front"}))),
            (std::vector<std::string>{"back", "icon", "B front"}));
  // Repeated icons and repeated imageless entries are not treated as duplicates, so all four stay.
  EXPECT_EQ(
      names(ArtworkMerge::withoutDuplicates(list({"icon", "icon", "imageless", "imageless"}))),
      (std::vector<std::string>{"icon", "icon", "imageless", "imageless"}));

  using Change = ArtworkMerge::DuplicateChange;
  EXPECT_EQ(ArtworkMerge::duplicateChange(list({"back", "back"})),
            (Change{"same picture twice", "one copy"}));
  // Copies are counted across types: one "B other" and two "B front" make three. Two copies are
  // worded as "twice", and two different repeated pictures, as in the next check, get the plural
  // text.
  EXPECT_EQ(ArtworkMerge::duplicateChange(list({"B other", "B front", "B front"})),
            (Change{"same picture 3 times", "one copy"}));
  EXPECT_EQ(ArtworkMerge::duplicateChange(list({"back", "back", "A", "A"})),
            (Change{"repeated pictures", "one copy each"}));
  EXPECT_FALSE(ArtworkMerge::duplicateChange(list({"icon", "icon", "A"})));
}

}  // namespace
}  // namespace orv

#include "musicbridge/music_copies.h"

#include <gtest/gtest.h>

#include "support/numbers.h"

namespace orv {
namespace {

using MusicCopies::Copy;
using Copies = std::vector<Copy>;

TEST(MusicCopies, PathKeysNameTheSameFileAlike) {
  const std::pair<std::string, std::string> cases[] = {
      {"/System/Volumes/Data/Users/u/a.mp3", "/Users/u/a.mp3"},
      {"/Users/u/folder/", "/Users/u/folder"},
      {"/", "/"},
      {"/System/Volumes/Data", "/System/Volumes/Data"},
      {"/System/Volumes/Database/a.mp3", "/System/Volumes/Database/a.mp3"},
      {"/Users/u/Beyonce\u0301.mp3", "/Users/u/Beyonc\u00e9.mp3"},
      {"/a//", "/a/"},
  };
  for (const auto& [path, key] : cases) EXPECT_EQ(MusicCopies::pathKey(path), key) << path;
}

TEST(MusicCopies, StoredCopiesOfAnotherShapeReadAsEmpty) {
  const std::pair<std::optional<std::string>, Copies> cases[] = {
      {std::nullopt, {}},
      {"", {}},
      {"not json", {}},
      {R"({"a": "b"})", {}},
      {R"([["/a.mp3", 7]])", {}},
      {R"(["/a.mp3", "A1"])", {}},
      // Rows that are not two non-empty texts are ignored.
      {R"([["/a.mp3", "A1"], ["/b.mp3"], ["/c.mp3", ""], ["", "C3"], ["/d", "D4", "x"], )"
       R"(["/e.mp3", "E5"]])",
       {{"/a.mp3", "A1"}, {"/e.mp3", "E5"}}},
  };
  for (const auto& [stored, copies] : cases) {
    EXPECT_EQ(MusicCopies::entries(stored), copies) << stored.value_or("<none>");
  }
}

TEST(MusicCopies, RememberingKeepsOneNewestRowPerFile) {
  std::optional<std::string> stored =
      MusicCopies::copiesValue({{"/a.mp3", "A1"}, {"/b.mp3", "B2"}});
  // The same file under another spelling replaces its row at the end.
  stored = MusicCopies::copiesValue(
      MusicCopies::remembering("/System/Volumes/Data/a.mp3", "A9", stored));
  EXPECT_EQ(MusicCopies::entries(stored),
            (Copies{{"/b.mp3", "B2"}, {"/System/Volumes/Data/a.mp3", "A9"}}));
  EXPECT_EQ(MusicCopies::persistentID("/a.mp3", stored), "A9");
  EXPECT_EQ(MusicCopies::persistentID("/c.mp3", stored), std::nullopt);

  // Reading alone takes the newest of rows that share a key.
  const std::string twice = R"([["/a.mp3", "OLD"], ["/a.mp3/", "NEW"]])";
  EXPECT_EQ(MusicCopies::persistentID("/a.mp3", twice), "NEW");

  EXPECT_EQ(MusicCopies::forgetting("/a.mp3/", stored), (Copies{{"/b.mp3", "B2"}}));
  // A broken row disappears at the next rewrite.
  EXPECT_EQ(MusicCopies::forgetting("/x.mp3", R"([["/a.mp3", ""], ["/b.mp3", "B2"]])"),
            (Copies{{"/b.mp3", "B2"}}));
}

TEST(MusicCopies, TheListKeepsItsNewestFiveThousandRows) {
  Copies many;
  for (std::int64_t i = 0; i < 5000; ++i)
    many.push_back({"/f" + numbers::format(i), "P" + numbers::format(i)});
  const auto grown = MusicCopies::remembering("/new", "N", MusicCopies::copiesValue(many));
  ASSERT_EQ(grown.size(), 5000u);
  EXPECT_EQ(grown.front(), (Copy{"/f1", "P1"}));
  EXPECT_EQ(grown.back(), (Copy{"/new", "N"}));
}

TEST(MusicCopies, SyncPairsAreCopiesStillInTheLibraryWithTheirFile) {
  const std::string stored = R"([["/a.mp3", "A1"], ["/gone.mp3", "B2"], ["/c.mp3", "C3"], )"
                             R"(["/d.mp3", "A1"]])";
  const auto pairs = MusicCopies::syncPairs(
      stored, {"A1", "B2"}, [](const std::string& path) { return path != "/gone.mp3"; });
  EXPECT_EQ(pairs, (Copies{{"/a.mp3", "A1"}, {"/d.mp3", "A1"}}));
}

TEST(MusicCopies, CarriedFieldsFollowTheRememberedCopies) {
  const std::string copies = R"([["/a.mp3", "A1"], ["/System/Volumes/Data/b.mp3", "B2"]])";
  const std::string before = R"({"/a.mp3": ["name"], "/gone.mp3": ["genre"]})";
  const auto map = MusicCopies::recordingCarried({{"/b.mp3", {"year", "artist", "name"}},
                                                  {"/zzz.mp3", {"name"}},
                                                  {"/a.mp3/", {"genre"}},
                                                  {"/a.mp3", {"genre", "album", "genre"}}},
                                                 before, copies);
  EXPECT_EQ(map, (MusicCopies::CarriedMap{{"/a.mp3", {"album", "genre"}},
                                          {"/b.mp3", {"artist", "name", "year"}}}));
  const std::string stored = MusicCopies::carriedValue(map);
  EXPECT_EQ(MusicCopies::carriedMap(stored), map);
  EXPECT_EQ(MusicCopies::carried("/System/Volumes/Data/a.mp3", stored),
            (std::set<std::string>{"album", "genre"}));
  EXPECT_TRUE(MusicCopies::carried("/c.mp3", stored).empty());
  // An empty batch only drops keys of files no longer remembered.
  EXPECT_EQ(MusicCopies::recordingCarried({}, before, copies),
            (MusicCopies::CarriedMap{{"/a.mp3", {"name"}}}));
}

TEST(MusicCopies, StoredCarriedFieldsOfAnotherShapeReadAsEmpty) {
  for (const char* stored : {"", "[]", R"({"/a.mp3": "name"})", R"({"/a.mp3": ["name", 3]})",
                             R"({"/a.mp3": ["name"], "/b.mp3": {}})"}) {
    EXPECT_TRUE(MusicCopies::carriedMap(stored).empty()) << stored;
  }
}

TEST(MusicCopies, StoredTextsKeepUnusualPaths) {
  const Copies copies = {{"/Users/u/\"quoted\"\\back\tslash\n.mp3", "A1"},
                         {"/Users/u/Björk – Jóga.mp3", "B2"}};
  EXPECT_EQ(MusicCopies::entries(MusicCopies::copiesValue(copies)), copies);
}

}  // namespace
}  // namespace orv

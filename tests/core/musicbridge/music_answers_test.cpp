#include "musicbridge/music_answers.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

using Tracks = std::vector<MusicLibraryTrack>;

TEST(MusicAnswers, LibraryLinesKeepTheirOrderAndDropBrokenOnes) {
  const struct {
    std::optional<std::string> answer;
    std::optional<Tracks> tracks;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {"", Tracks{}},
      {"A1\t/Music/a.mp3\nB2\t/Music/b.m4a\n",
       Tracks{{"/Music/a.mp3", "A1"}, {"/Music/b.m4a", "B2"}}},
      // No TAB, empty ID, empty path: left out; empty lines dropped.
      {"no tab here\n\tno-id.mp3\nC3\t\n\nD4\t/d.mp3", Tracks{{"/d.mp3", "D4"}}},
      // Further TABs stay in the path; the same ID twice stays twice.
      {"E5\t/odd\tname.mp3\nE5\t/other.mp3\n",
       Tracks{{"/odd\tname.mp3", "E5"}, {"/other.mp3", "E5"}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MusicAnswers::libraryTracks(c.answer), c.tracks) << c.answer.value_or("<none>");
  }
}

TEST(MusicAnswers, ArtworkCountIsAWholeNumberOrZero) {
  const std::pair<std::optional<std::string>, std::int64_t> cases[] = {
      {"12", 12},
      {"+3", 3},
      {"0", 0},
      {"-4", 0},
      {"", 0},
      {" 5", 0},
      {"5\n", 0},
      {"five", 0},
      {"1.5", 0},
      {std::nullopt, 0},
      {"99999999999999999999", 0},
  };
  for (const auto& [answer, count] : cases) {
    EXPECT_EQ(MusicAnswers::artworkCount(answer), count) << answer.value_or("<none>");
  }
}

TEST(MusicAnswers, AppliedIdsAreTheSetOfLines) {
  EXPECT_EQ(MusicAnswers::appliedIDs("A1\nA1\nB2\n"), (std::set<std::string>{"A1", "B2"}));
  EXPECT_EQ(MusicAnswers::appliedIDs("\n\nC3"), (std::set<std::string>{"C3"}));
  EXPECT_TRUE(MusicAnswers::appliedIDs("").empty());
  EXPECT_TRUE(MusicAnswers::appliedIDs(std::nullopt).empty());
}

TEST(MusicAnswers, RevealAnswersAreExact) {
  using R = MusicRevealResult;
  const std::pair<std::optional<std::string>, R> cases[] = {
      {"revealed", R::revealed},      {"none", R::notInLibrary},  {"Revealed", R::unreachable},
      {"revealed ", R::unreachable},  {"none\n", R::unreachable}, {"", R::unreachable},
      {std::nullopt, R::unreachable},
  };
  for (const auto& [answer, result] : cases) {
    EXPECT_EQ(MusicAnswers::revealResult(answer), result) << answer.value_or("<none>");
  }
}

TEST(MusicAnswers, AddAnswersGiveTheNewTrack) {
  using R = MusicRevealResult;
  const std::pair<std::optional<std::string>, MusicAdded> cases[] = {
      {"revealed\tABC\t/Music/Media/a.mp3", {R::revealed, "ABC", "/Music/Media/a.mp3"}},
      {"revealed", {R::revealed, "", ""}},
      {"revealed\tABC", {R::revealed, "ABC", ""}},
      {"revealed\tABC\t", {R::revealed, "ABC", ""}},
      {"revealed\t\t/a.mp3", {R::revealed, "", "/a.mp3"}},
      {"revealed\tABC\t/cut\there.mp3", {R::revealed, "ABC", "/cut"}},
      {"none", {R::notInLibrary, "", ""}},
      {"none\tABC\t/a.mp3", {R::notInLibrary, "", ""}},
      {"REVEALED\tABC\t/a.mp3", {R::unreachable, "", ""}},
      {"", {R::unreachable, "", ""}},
      {std::nullopt, {R::unreachable, "", ""}},
  };
  for (const auto& [answer, added] : cases) {
    EXPECT_EQ(MusicAnswers::added(answer), added) << answer.value_or("<none>");
  }
}

}  // namespace
}  // namespace orv

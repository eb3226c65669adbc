#include "controller/album_name_question.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

using Followup = AlbumNameQuestion::Followup;

AlbumHeading::Facts facts(std::optional<std::string> groupID = {}) {
  AlbumHeading::Facts f;
  f.nameKey = "greatest hits";
  f.namedGroupID = std::move(groupID);
  return f;
}

const std::string kKey = "greatest hits";

TEST(AlbumNameQuestion, AsksOnlyForASplitNameThatNoReleaseGroupTies) {
  struct Case {
    const char* what;
    std::vector<AlbumHeading::Facts> facts;
    std::vector<std::string> owners;
    bool asks;
  };
  const std::vector<Case> cases = {
      {"one owner", {facts(), facts()}, {"abba", "abba"}, false},
      {"a row tied to a release group", {facts(), facts("rg-1")}, {"abba", "queen"}, false},
      {"split and untied", {facts(), facts()}, {"abba", "queen"}, true},
  };
  for (const Case& c : cases) {
    AlbumNameQuestion question;
    EXPECT_EQ(question.shouldAsk(kKey, c.facts, c.owners), c.asks) << c.what;
  }
}

TEST(AlbumNameQuestion, ANameIsAskedOnceAndANoAnswerIsNeverAskedAgain) {
  AlbumNameQuestion question;
  const std::vector<AlbumHeading::Facts> rows = {facts(), facts()};
  const std::vector<std::string> owners = {"abba", "queen"};
  ASSERT_TRUE(question.shouldAsk(kKey, rows, owners));
  EXPECT_FALSE(question.shouldAsk(kKey, rows, owners)) << "asked while the question runs";
  EXPECT_EQ(question.answered(kKey, false, std::nullopt, true), Followup::regroup);
  EXPECT_TRUE(question.isUnknown(kKey));
  EXPECT_FALSE(question.shouldAsk(kKey, rows, owners));

  AlbumNameQuestion known;
  ASSERT_TRUE(known.shouldAsk(kKey, rows, owners));
  EXPECT_EQ(known.answered(kKey, true, std::nullopt, true), Followup::nothing);
  EXPECT_FALSE(known.isUnknown(kKey));
  EXPECT_FALSE(known.shouldAsk(kKey, rows, owners));
}

TEST(AlbumNameQuestion, AnUnansweredQuestionWithoutFailureMayBeAskedAgainButIsNotParked) {
  AlbumNameQuestion question;
  const std::vector<AlbumHeading::Facts> rows = {facts(), facts()};
  ASSERT_TRUE(question.shouldAsk(kKey, rows, {"a", "b"}));
  EXPECT_EQ(question.answered(kKey, std::nullopt, std::nullopt, true), Followup::nothing);
  EXPECT_TRUE(question.cutOff().empty());
  EXPECT_TRUE(question.shouldAsk(kKey, rows, {"a", "b"}));
}

TEST(AlbumNameQuestion, OnlineCutOffsAreRetriedTwiceAndOfflineOnesForever) {
  const std::vector<AlbumHeading::Facts> rows = {facts(), facts()};
  const std::vector<std::string> owners = {"a", "b"};
  AlbumNameQuestion online;
  std::vector<Followup> seen;
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(online.shouldAsk(kKey, rows, owners)) << round;
    seen.push_back(online.answered(kKey, std::nullopt, UrlErrorCode::timedOut, true));
    std::set<std::string> parked = online.takeCutOff();
    EXPECT_EQ(parked.size(), seen.back() == Followup::waitForLink ? 1u : 0u);
  }
  EXPECT_EQ(seen, (std::vector<Followup>{Followup::waitForLink, Followup::waitForLink,
                                         Followup::nothing}));
  EXPECT_EQ(online.cutOffCount(kKey), 3);

  AlbumNameQuestion offline;
  for (int round = 0; round < 6; ++round) {
    ASSERT_TRUE(offline.shouldAsk(kKey, rows, owners));
    EXPECT_EQ(offline.answered(kKey, std::nullopt, UrlErrorCode::notConnectedToInternet, false),
              Followup::waitForLink);
    EXPECT_EQ(offline.takeCutOff(), std::set<std::string>{kKey});
  }
  EXPECT_EQ(offline.cutOffCount(kKey), 0);
}

TEST(AlbumNameQuestion, ClearingTheListForgetsParkedNamesOnly) {
  AlbumNameQuestion question;
  const std::vector<AlbumHeading::Facts> rows = {facts(), facts()};
  ASSERT_TRUE(question.shouldAsk("a", rows, {"x", "y"}));
  ASSERT_TRUE(question.shouldAsk("b", rows, {"x", "y"}));
  question.answered("a", false, std::nullopt, true);
  question.answered("b", std::nullopt, UrlErrorCode::timedOut, true);
  question.listCleared();
  EXPECT_TRUE(question.cutOff().empty());
  EXPECT_TRUE(question.isUnknown("a"));
  EXPECT_EQ(question.cutOffCount("b"), 1);
}

}  // namespace
}  // namespace orv

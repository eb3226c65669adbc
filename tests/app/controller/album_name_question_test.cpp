/*
 * Checks when an album name split between owners is worth a look-up, and how each outcome affects
 * later asking. `shouldAsk` weighs the rows' facts and owners and, when it agrees, marks the
 * question as running; `answered` then closes it and says whether to regroup, wait for the link or
 * do nothing. What is remembered lives in three sets and a count map outside the question object,
 * so the tests can read and clear it directly.
 */
#include "controller/album_name_question.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

using Followup = AlbumNameQuestion::Followup;

// Without an id the row is tied to no release group, which is what lets a split name be asked
// about.
AlbumHeading::Facts facts(std::optional<std::string> groupID = {}) {
  AlbumHeading::Facts f;
  f.nameKey = "greatest hits";
  f.namedGroupID = std::move(groupID);
  return f;
}

const std::string kKey = "greatest hits";

// The controller's memory of the questions, and a question over it.
struct Asker {
  std::set<std::string> asked, unknown, cutOff;
  std::map<std::string, int> counts;
  // The question works on the members above, not on copies, so they must be declared, and thus
  // built, before it.
  AlbumNameQuestion question{{asked, unknown, cutOff, counts}};
};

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
    // Each case needs a fresh memory, because all share one name and a question that was asked
    // would block the next.
    Asker a;
    EXPECT_EQ(a.question.shouldAsk(kKey, c.facts, c.owners), c.asks) << c.what;
  }
}

TEST(AlbumNameQuestion, ANameIsAskedOnceAndANoAnswerIsNeverAskedAgain) {
  Asker a;
  AlbumNameQuestion& question = a.question;
  const std::vector<AlbumHeading::Facts> rows = {facts(), facts()};
  const std::vector<std::string> owners = {"abba", "queen"};
  ASSERT_TRUE(question.shouldAsk(kKey, rows, owners));
  EXPECT_FALSE(question.shouldAsk(kKey, rows, owners)) << "asked while the question runs";
  // The first argument is the answer: `false` means the name is not known, so its rows need
  // regrouping.
  EXPECT_EQ(question.answered(kKey, false, std::nullopt, true), Followup::regroup);
  EXPECT_TRUE(question.isUnknown(kKey));
  EXPECT_FALSE(question.shouldAsk(kKey, rows, owners));

  Asker b;
  AlbumNameQuestion& known = b.question;
  ASSERT_TRUE(known.shouldAsk(kKey, rows, owners));
  EXPECT_EQ(known.answered(kKey, true, std::nullopt, true), Followup::nothing);
  EXPECT_FALSE(known.isUnknown(kKey));
  EXPECT_FALSE(known.shouldAsk(kKey, rows, owners));
}

TEST(AlbumNameQuestion, AnUnansweredQuestionWithoutFailureMayBeAskedAgainButIsNotParked) {
  Asker a;
  AlbumNameQuestion& question = a.question;
  const std::vector<AlbumHeading::Facts> rows = {facts(), facts()};
  ASSERT_TRUE(question.shouldAsk(kKey, rows, {"a", "b"}));
  // No answer and no error: the name is released for asking but not put among the cut-off ones.
  EXPECT_EQ(question.answered(kKey, std::nullopt, std::nullopt, true), Followup::nothing);
  EXPECT_TRUE(a.cutOff.empty());
  EXPECT_TRUE(question.shouldAsk(kKey, rows, {"a", "b"}));
}

TEST(AlbumNameQuestion, OnlineCutOffsAreRetriedTwiceAndOfflineOnesForever) {
  const std::vector<AlbumHeading::Facts> rows = {facts(), facts()};
  const std::vector<std::string> owners = {"a", "b"};
  Asker a;
  AlbumNameQuestion& online = a.question;
  std::vector<Followup> seen;
  // The count goes 1, 2, 3: the first two cut-offs wait for the link, the third gives up.
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(online.shouldAsk(kKey, rows, owners)) << round;
    seen.push_back(online.answered(kKey, std::nullopt, UrlErrorCode::timedOut, true));
    EXPECT_EQ(a.cutOff.size(), seen.back() == Followup::waitForLink ? 1u : 0u);
    a.cutOff.clear();  // the look-ups resume
  }
  EXPECT_EQ(seen, (std::vector<Followup>{Followup::waitForLink, Followup::waitForLink,
                                         Followup::nothing}));
  EXPECT_EQ(a.counts[kKey], 3);

  Asker b;
  AlbumNameQuestion& offline = b.question;
  // Six rounds go well past the online limit, and offline cut-offs leave the count at zero.
  for (int round = 0; round < 6; ++round) {
    ASSERT_TRUE(offline.shouldAsk(kKey, rows, owners));
    EXPECT_EQ(offline.answered(kKey, std::nullopt, UrlErrorCode::notConnectedToInternet, false),
              Followup::waitForLink);
    EXPECT_EQ(b.cutOff, std::set<std::string>{kKey});
    b.cutOff.clear();
  }
  EXPECT_EQ(b.counts[kKey], 0);
}

}  // namespace
}  // namespace orv

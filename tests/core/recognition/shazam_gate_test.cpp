// The recognition gate: each reason reached by one case, and a passing pick.

#include "recognition/shazam_gate.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "testlib/candidate_records.h"

namespace orv {
namespace {

namespace R = ShazamPrimaryRules;
using test::group;
using test::hint;
using test::song;

// Feeds the gate's rules a pick that passes, spoils one input at a time and checks which reason
// comes back. Gate holds the full argument list with passing defaults, and failure() hands it to
// the rules, so a case only states what differs. Assigning Gate{} drops earlier changes; where a
// test does not reset, the next check builds on the changes already made.
struct Gate {
  Candidate candidate = song("r", "Blue Morning", "Ann Lee", 200.0, {group("g", "Blue Days")});
  std::vector<ShazamHint> hints = {hint("Blue Morning", "Ann Lee", "X1"),
                                   hint("Blue Morning", "Ann Lee", "X1")};
  double fileDuration = 203.0;
  std::vector<std::string> aliases;
  std::optional<std::string> fileTitle = "Blue Morning";
  std::optional<std::string> fileArtist = "Ann Lee";
  bool liveOnFileAlbum = false;

  std::optional<std::string> failure() const {
    const auto reason = R::firstFailure(candidate, hints, fileDuration, aliases, fileTitle,
                                        fileArtist, liveOnFileAlbum);
    // The yes-or-no rule and the reason must agree on the same input: a pick passes exactly when
    // there is no reason.
    EXPECT_EQ(
        R::passes(candidate, hints, fileDuration, aliases, fileTitle, fileArtist, liveOnFileAlbum),
        !reason);
    return reason;
  }
};

TEST(ShazamGate, APassingPick) {
  EXPECT_EQ(Gate{}.failure(), std::nullopt);
}

TEST(ShazamGate, EachReason) {
  Gate g;
  g.hints.clear();
  EXPECT_EQ(g.failure(), "no-shazam");

  g = Gate{};
  g.candidate.artistCredit = "Cid";
  EXPECT_EQ(g.failure(), "shazam-disagrees");
  g.aliases = {"Dora", "Ann Lee"};  // an alias of the credit is the heard artist
  EXPECT_EQ(g.failure(), std::nullopt);

  g = Gate{};
  // The hint that is left still names the right song; a single one is refused all the same.
  g.hints.pop_back();
  EXPECT_EQ(g.failure(), "one-section");

  g = Gate{};
  g.hints = {hint("Blue Morning", "Ann Lee"), hint("Red Evening", "Bob")};
  g.fileTitle = std::nullopt;  // the lead is not the file's song
  EXPECT_EQ(g.failure(), "sections-disagree");
  g.fileTitle = "Blue Morning";  // now it is
  EXPECT_EQ(g.failure(), std::nullopt);

  g = Gate{};
  // The recording lasts 200 s, so 207 is 7 s off and 207.01 just over. A length of zero for the
  // file or none for the recording fails instead of skipping the check.
  g.fileDuration = 207.0;
  EXPECT_EQ(g.failure(), std::nullopt);  // exactly 7 s passes
  g.fileDuration = 207.01;
  EXPECT_EQ(g.failure(), "length");
  g.fileDuration = 0;
  EXPECT_EQ(g.failure(), "length");
  g = Gate{};
  g.candidate.recordingDuration.reset();
  EXPECT_EQ(g.failure(), "length");

  g = Gate{};
  g.candidate.title = "Blue Morning (Remix)";
  EXPECT_EQ(g.failure(), "version");
  // The flag excuses live takes only, so a remix still fails.
  g.liveOnFileAlbum = true;
  EXPECT_EQ(g.failure(), "version");

  g = Gate{};
  // Both groups count as DJ mixes, whatever the letter case and whatever type stands beside it;
  // one ordinary group is enough to lift the reason.
  g.candidate.releaseGroups = {group("d1", "Mix 1", "Album", {"DJ-mix"}),
                               group("d2", "Mix 2", "Album", {"Compilation", "dj-MIX"})};
  EXPECT_EQ(g.failure(), std::string(R::kDJMixReason));
  g.candidate.releaseGroups.push_back(group("a", "Blue Days"));
  EXPECT_EQ(g.failure(), std::nullopt);
}

TEST(ShazamGate, LiveTakesOnTheFilesAlbum) {
  Gate g;
  g.candidate.title = "Blue Morning (Live)";
  EXPECT_EQ(g.failure(), "version");
  g.liveOnFileAlbum = true;
  EXPECT_EQ(g.failure(), std::nullopt);
  g.candidate.title = "Blue Morning";
  // The word in the note marks a live take just as one in the title does.
  g.candidate.note = "live, 2001-05-02";
  EXPECT_EQ(g.failure(), std::nullopt);
  g.liveOnFileAlbum = false;
  EXPECT_EQ(g.failure(), "version");
}

TEST(ShazamGate, TheSecondHintLeadsWhenOnlyItIsTheFilesSong) {
  Gate g;
  g.hints = {hint("Red Evening", "Bob"), hint("Blue Morning", "Ann Lee")};
  EXPECT_EQ(g.failure(), std::nullopt);  // the candidate is the second hint's song
  g.candidate = song("r", "Red Evening", "Bob", 200.0, {group("g", "Red Days")});
  EXPECT_EQ(g.failure(), "shazam-disagrees");
}

TEST(ShazamGate, OnlyOnDJMixes) {
  // Without release groups the answer is no, so missing data is not taken for a DJ mix.
  EXPECT_FALSE(R::onlyOnDJMixes(song("r", "Song", "Ann")));
  EXPECT_TRUE(
      R::onlyOnDJMixes(song("r", "Song", "Ann", {}, {group("d", "Mix", "Album", {"Dj-Mix"})})));
  EXPECT_FALSE(R::onlyOnDJMixes(
      song("r", "Song", "Ann", {}, {group("d", "Mix", "Album", {"DJ-mix"}), group("a", "A")})));
}

}  // namespace
}  // namespace orv

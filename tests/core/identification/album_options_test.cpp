// Album options added to a row after its album check, never offering one
// album twice.
#include <gtest/gtest.h>

#include "identification/identification_service.h"
#include "testlib/candidate_records.h"

namespace orv {
namespace {

using Options = std::vector<CandidateSelection::ScoredCandidate>;

CandidateSelection::ScoredCandidate option(std::optional<std::string> album,
                                           std::optional<std::string> kept = {},
                                           std::string id = "rec-1") {
  Candidate c = test::song(std::move(id), "Blue Morning", "Ann", 203);
  c.releaseGroupTitle = std::move(album);
  return {c, 0.9, std::move(kept)};
}

std::vector<std::optional<std::string>> albums(const Options& options) {
  std::vector<std::optional<std::string>> out;
  for (const auto& o : options) out.push_back(o.candidate.releaseGroupTitle);
  return out;
}

TEST(AppendingAlbumOptions, NoAdditionsLeaveTheOptionsAsTheyWere) {
  const Options options = {option("Night Songs"), option("Night Songs")};
  EXPECT_EQ(IdentificationService::appendingAlbumOptions({}, options, "  "), options);
  EXPECT_TRUE(IdentificationService::appendingAlbumOptions({}, {}, std::nullopt).empty());
}

TEST(AppendingAlbumOptions, OnlyAlbumsNotOfferedYetAreAppended) {
  const Options options = {option("Night Songs"), option("Day Songs", "Road Trip Mix"),
                           option(std::nullopt)};
  const Options additions = {
      option(std::nullopt),     // no album
      option("NIGHT  sóngs!"),  // an offered album, folded
      option("road-trip mix"),  // an option's kept album
      option("Kitchen Tapes"),  // the kept album argument
      option("Morning Glory", {}, "rec-2"),
      option("morning glory", {}, "rec-3"),  // the addition before
      option("!!!"),
      option("???"),
  };
  const Options result =
      IdentificationService::appendingAlbumOptions(additions, options, " Kitchen Tapes\n");
  EXPECT_EQ(albums(result),
            (std::vector<std::optional<std::string>>{"Night Songs", "Day Songs", std::nullopt,
                                                     "Morning Glory", "!!!", "???"}));
  EXPECT_EQ(result[3].candidate.recordingID, "rec-2");

  // Names without letters or numbers repeat only the same text lower-cased.
  EXPECT_EQ(
      IdentificationService::appendingAlbumOptions({option("!!!")}, {option("!!!")}, std::nullopt)
          .size(),
      1u);
}

}  // namespace
}  // namespace orv

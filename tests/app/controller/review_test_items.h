#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controller/review_item.h"
#include "matching/candidate_verdict.h"
#include "musicbrainz/candidate.h"

// Items of the review list in the states the row builder meets, made the way
// the controller leaves them.
namespace orv::test {

inline std::unique_ptr<ReviewItem> newItem(int id, std::string path = "/music/Song.mp3") {
  return std::make_unique<ReviewItem>(std::move(path), id);
}

inline Candidate heard(std::string recordingID, std::string title, std::string credit,
                       std::string album = "Blue") {
  Candidate c;
  c.recordingID = std::move(recordingID);
  c.title = std::move(title);
  c.artistCredit = credit;
  c.artists = {std::move(credit)};
  c.releaseGroupTitle = std::move(album);
  c.matchSource = Candidate::MatchSource::fingerprint;
  return c;
}

inline ShazamHint heardHint(std::string title, std::string artist,
                            std::optional<std::string> isrc = std::nullopt) {
  ShazamHint h;
  h.title = std::move(title);
  h.artist = std::move(artist);
  h.isrc = std::move(isrc);
  return h;
}

inline CandidateSelection::ScoredCandidate option(Candidate c, double score) {
  return {std::move(c), score, std::nullopt};
}

// A looked-up row: current tags Old Title / Ann, proposed Song / Ann, one
// option (the winner) at `score`.
inline void makeReady(ReviewItem& item, bool confident, double score = 0.95, double margin = 0.3) {
  item.status = ReviewItem::Status::ready;
  item.current.title = "Old Title";
  item.current.artist = "Ann";
  item.proposed = item.current;
  item.proposed.title = "Song";
  item.proposed.album = "Blue";
  item.diff = TagDiff::between(item.current, item.proposed);
  Candidate c = heard("rec-1", "Song", "Ann");
  item.options = {option(c, score)};
  item.verdict.candidate = c;
  item.verdict.isConfident = confident;
  item.verdict.adjustedScore = score;
  item.verdict.margin = margin;
}

// A ready row whose confident match proposes its `proposed` tags (the diff
// taken from its `current` ones).
inline void proposeConfidently(ReviewItem& item) {
  item.diff = TagDiff::between(TagNormalization::normalized(item.current),
                               TagNormalization::normalized(item.proposed));
  item.verdict.isConfident = true;
  item.verdict.adjustedScore = 0.95;
  item.verdict.margin = 0.5;
  item.status = ReviewItem::Status::ready;
}

inline std::vector<ReviewItem*> pointers(const std::vector<std::unique_ptr<ReviewItem>>& items) {
  std::vector<ReviewItem*> out;
  for (const auto& i : items) out.push_back(i.get());
  return out;
}

}  // namespace orv::test

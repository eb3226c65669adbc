#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "albums/album_headings.h"
#include "matching/candidate_verdict.h"
#include "model/artwork.h"
#include "model/tag_diff.h"
#include "model/tag_edits.h"
#include "model/tag_set.h"
#include "musicbrainz/candidate.h"
#include "pipeline/connection_wait.h"
#include "recognition/hearing.h"
#include "recognition/shazam_hint.h"
#include "review/review_match_state.h"

namespace orv {

// One song of the review list: the file, the tags read from it, what the
// system proposes to write, the match behind the proposal, the user's own
// changes, the cover found online and where the row stands. The controller's
// list holds the only long-lived reference; every change happens on the
// interface thread, the derived facts included (they fill the memos).
//
// A row is *backed* when its verdict is confident, an option is picked or the
// row was consolidated: only backed rows write a found or album cover.
class ReviewItem final {
 public:
  enum class Status { pending, processing, ready, applied, skipped, failed, error };

  // The found cover's SHA-256 (none without one) and the SHA-256 of every
  // picture of the file's tags, in order: what the picture memos are valid for.
  struct MemoKey {
    std::optional<std::string> cover;
    std::vector<std::string> files;
    friend bool operator==(const MemoKey&, const MemoKey&) = default;
  };
  struct CoverReplacesMemo {
    MemoKey key;
    bool result = false;
  };
  struct StrayMemo {
    MemoKey key;
    std::vector<Artwork> strays;
    std::optional<Artwork> own;
  };
  struct OwnAlbumMemo {
    std::optional<std::string> album;
    std::vector<ReleaseGroupRef> groups;
    std::optional<std::string> credit;
    bool result = false;
  };
  struct StrayCheck {
    std::vector<Artwork> strays;
    std::optional<Artwork> own;
  };

  ReviewItem(std::string url, int id);

  const int id;
  const std::string url;  // the song file, an absolute normalised path

  std::optional<std::string> groupKey;
  std::string groupTitle;
  std::optional<AlbumHeading::Facts> headingFacts;
  TagSet current = TagSet::empty;
  TagSet proposed = TagSet::empty;
  TagDiff diff;
  CandidateSelection::Verdict verdict;
  std::optional<double> durationSeconds;
  std::optional<Artwork> artwork;
  std::vector<CandidateSelection::ScoredCandidate> options;
  std::optional<int> pickedIndex;
  bool pickIsPreselected = false;
  bool preselectChecked = false;
  std::optional<TagSet> automaticProposal;
  std::optional<std::int64_t> appliedOpID;
  bool artworkFetchStarted = false;
  bool albumRecoveryStarted = false;
  bool artworkFetchInFlight = false;
  bool artworkSearchEnded = false;
  bool artworkSearchCutOff = false;
  // The search ended having asked no one: no cover service may be asked.
  bool artworkSearchUnasked = false;
  bool coverAsksAgain = false;
  Status status = Status::pending;
  std::optional<std::string> detail;
  std::optional<std::string> writeError;
  std::optional<Status> preSkipStatus;
  std::optional<std::string> preSkipDetail;
  std::optional<ReviewMatchState> stateBeforeApply;
  std::optional<ShazamHint> shazamHint;
  Hearing hearing = Hearing::none;  // how listening to the song went at its last look-up
  bool forceStudioAlbum = false;
  std::optional<bool> compilationOverride;
  bool consolidated = false;
  bool albumArtistFixStaged = false;
  int artworkFetchToken = 0;
  std::map<std::string, std::string> storeGenres;
  std::optional<TagEdits> edits;
  std::optional<Artwork> chosenCover;
  bool keepsOwnCover = false;
  mutable std::optional<CoverReplacesMemo> coverReplacesMemo;
  std::optional<Artwork> albumCover;
  std::optional<Artwork> writtenCover;
  mutable std::optional<StrayMemo> strayMemo;
  mutable std::optional<OwnAlbumMemo> ownAlbumMemo;
  std::optional<std::string> keptOwnArtistsAlbum;
  bool failedTagsRead = false;
  std::optional<std::string> failedReasonBeforeEdits;
  std::optional<ConnectionWait::Kind> waitingFor;
  int coverCutOffs = 0;
  int albumCheckCutOffs = 0;
  int pickCutOffs = 0;
  bool pickWaitsForConnection = false;

  // Derived facts, computed on every call.
  bool isBacked() const;
  bool hasEdits() const { return edits.has_value(); }
  bool hasUserChange() const { return edits.has_value() || chosenCover.has_value(); }
  bool choosesCover() const;
  bool foundCoverReplaces() const;
  bool alignsAlbumCover() const;
  std::optional<Artwork> replacingCover() const;
  StrayCheck strayCheck() const;
  bool dropsStrayCovers() const;
  std::optional<Artwork> shownWithoutAlbumCover() const;
  TagSet tagSetToWrite() const;
  bool addsArtwork() const;
  std::vector<Artwork> picturesKept() const;
  bool replacesCover() const { return replacingCover().has_value(); }
  bool showsArtworkChange() const;
  bool canApplySingle() const;
  bool qualifiesForApplyAll() const;

  // The status unskipping returns to: the saved one, `ready` when none.
  Status statusAfterUnskip() const { return preSkipStatus.value_or(Status::ready); }

 private:
  MemoKey memoKey() const;
};

}  // namespace orv

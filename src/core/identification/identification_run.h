#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "identification/discogs_searching.h"
#include "identification/identification_service.h"
#include "identification/lookup_answer.h"
#include "matching/candidate_verdict.h"
#include "model/tag_set.h"
#include "musicbrainz/candidate.h"
#include "musicbrainz/musicbrainz_searching.h"
#include "recognition/fingerprint.h"
#include "recognition/hearing.h"
#include "recognition/shazam_hint.h"

namespace orv {

// The working values of one recognition-first identification, carried from
// stage group to stage group. One record per call, owned by that call's
// thread; nothing in it is shared with another file's identification.
//
// Each group reads what earlier groups left and sets its own values; the
// comment on a value names the stages that set it. A group that needs values
// of its own adds them here, with the same kind of comment.
//
// Rules every group keeps:
// - Test `cancelled()` right before each look-up; a cancelled look-up is
//   skipped as if it had answered nothing, so that the run still ends in a
//   row without asking again.
// - Every look-up failure counts as an empty answer (a failed yes-or-no
//   question as no, a failed completion keeps the candidate as it was); the
//   error is dropped without a log line (answerOr). Nothing leaves the run
//   as an error.
// - The review-reason box (ShazamPrimaryRules::boundReasonBox) is written only
//   when one is bound; nothing in the application binds one.
struct IdentificationRun {
  // --- The call's arguments, unchanged for the whole run.
  std::string url;
  TagSet current;  // as read from the file, untrimmed
  Fingerprint fingerprint;
  MusicBrainzSearching* mb = nullptr;         // never null while the run runs
  DiscogsSearching* discogsSearch = nullptr;  // the service's slot; null in the composed system
  std::stop_token stop;                       // the file's task

  // --- Stage 0: the recording lengths that windowed searches accept (the
  // file length +/- 7 s, the lower end not below 0); none when the file
  // length is not above 0. The hints: at most two, in window order; how the
  // listening went.
  std::optional<LengthRange> window;
  std::vector<ShazamHint> hints;
  Hearing hearing = Hearing::none;

  // --- Stage 1: the hints with a non-blank ISRC or title, in order; the hint
  // the search follows; the usable hint credited to the file's own artist when
  // the lead hint is someone else's (the file's artist behind a sample).
  // Every road past stage 1 into stage 2 has a lead hint.
  std::vector<ShazamHint> usableHints;
  std::optional<ShazamHint> leadHint;
  std::optional<ShazamHint> sampleHint;

  // --- Stages 2 and 3: the recordings found under the hints' ISRCs, in steady
  // order (the sorted ISRC pool, offered among the review options later); the
  // verdict over their passing-pick forms and its candidate (the pool
  // candidate, absent for an empty pool); the lead hint's search title, set
  // only when the early pick does not hold.
  std::vector<Candidate> isrcPool;
  CandidateSelection::Verdict poolVerdict;
  std::optional<Candidate> poolCandidate;
  std::optional<std::string> searchTitle;

  // --- Stage 3 and the title-search stages 4 and 5: every recording the title
  // searches returned (stage 3 sets the first search's answer before the
  // title-search stages begin; stage 4 adds the alias search's hits of the
  // heard title; stage 6 searches again when there are none), what the
  // options are ranked from, with the ISRC pool; and those of them that are
  // copies of the heard song (the file's length and the heard version, one
  // performance of a live song, the closest first), what the pick is made of.
  std::vector<Candidate> titleHits;
  std::vector<Candidate> titleCopies;

  // --- The recording the row will be about: set by stage 3 when no title
  // search is made (the pool candidate, possibly absent) or by stage 5;
  // revised by the album stages.
  std::optional<Candidate> pick;

  // --- Stage 6: the copies of the pick's song in the heard version and the
  // file's length (the studio-album answer, then the title hits; the pick's
  // own performance of a dated live take), merged into the pick by stage 9;
  // the song's live take on the file's own live album, which stage 7 makes
  // the pick; the pick's recording length as stage 6 found it, which the
  // own-album copies may not be farther from the file than.
  std::vector<Candidate> albumCopies;
  std::optional<Candidate> ownLiveAlbumCopy;
  std::optional<double> pickLength;

  // --- Stage 8, the file's own album (set only when stage 6 sends the run
  // there): the album tag trimmed, as searched; the artist the first release
  // search asked for (the lead hint's lead artist, "" without one); the
  // copies of the pick's song the release searches found there, in any
  // version, and those in the heard version from the latest search; the one
  // copy the own-album decision completed and what it was.
  enum class OwnAlbumChoice { none, ownAlbumCopy, ownLiveAlbumCopy, firstFileAlbumHit };
  std::optional<std::string> searchedFileAlbum;
  std::string firstReleaseArtist;
  std::vector<Candidate> fileAlbumCopies;
  std::vector<Candidate> fileAlbumHits;
  OwnAlbumChoice ownAlbumChoice = OwnAlbumChoice::none;
  std::optional<Candidate> completedAlbumCopy;

  // --- Album stages 6 to 11: the pick was completed from the song's own
  // live-album copy (set by stages 7 and 9, read by the gate of stage 12);
  // the album-cut copy (emptied by stage 10); the options the row will offer
  // (set by stage 10, or by stage 11 when stage 10 hands over to it).
  bool liveOnFileAlbum = false;
  std::optional<Candidate> albumCutCopy;
  std::vector<CandidateSelection::ScoredCandidate> options;

  // --- Stage 12: the credit texts the gate's song test compares with the
  // lead hint besides the pick's own credit, one per alias question answered
  // yes. Stages 13 to 15 replace the options with those the last row offers.
  std::vector<std::string> creditAliases;

  double fileDuration() const { return fingerprint.duration; }
  bool cancelled() const { return stop.stop_requested(); }

  // A row of this file that proposes nothing, with these options and hint.
  IdentificationService::ReviewRow rowProposingNothing(
      std::vector<CandidateSelection::ScoredCandidate> options,
      std::optional<ShazamHint> hint) const;
};

}  // namespace orv

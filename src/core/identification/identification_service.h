#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "identification/discogs_searching.h"
#include "matching/candidate_verdict.h"
#include "model/tag_diff.h"
#include "model/tag_set.h"
#include "musicbrainz/musicbrainz_searching.h"
#include "recognition/fingerprint.h"
#include "recognition/fingerprint_engine.h"
#include "recognition/hearing.h"
#include "recognition/shazam_hint.h"
#include "recognition/shazam_recognizer.h"
#include "recognition/song_length_engine.h"
#include "support/task_context.h"

namespace orv {

struct ShazamPrimaryStages;

// The identification settings and collaborators: which song a file holds and
// what its tags should be. The match pipeline builds one record and shares it
// between the files in flight; nothing changes it afterwards, and it holds no
// state of its own (the collaborators that do serialise their own work).
//
// The defaults are the composed system's values except for the two look-up
// collaborators, which the builder hands in.
struct IdentificationService {
  // The result of identifying one file.
  struct ReviewRow {
    std::string url;  // the song file
    TagSet current;   // the tags read from the file
    TagSet proposed;  // equal to `current` when no automatic proposal is made
    TagDiff diff;     // where `proposed` differs from `current`
    CandidateSelection::Verdict verdict;
    Fingerprint fingerprint;
    std::vector<CandidateSelection::ScoredCandidate> options;  // in the order offered
    std::optional<ShazamHint> shazamHint;
    std::optional<std::string> keptOwnArtistsAlbum;
    // How listening to the song went (none when the recognition-first
    // identification did not run).
    Hearing hearing = Hearing::none;

    // A row that proposes nothing: `current` as the proposal, no difference,
    // a verdict without candidate (not confident, score 0, margin 0).
    static ReviewRow proposingNothing(std::string url, TagSet current, Fingerprint fingerprint,
                                      std::vector<CandidateSelection::ScoredCandidate> options,
                                      std::optional<ShazamHint> shazamHint);

    friend bool operator==(const ReviewRow&, const ReviewRow&) = default;
  };

  // Measures the song; the fingerprint text stays empty.
  std::shared_ptr<const FingerprintEngine> fingerprintEngine = std::make_shared<SongLengthEngine>();
  // Never asked by the identification.
  std::shared_ptr<AcoustIDLooking> lookupService = std::make_shared<NoFingerprintLookup>();
  std::shared_ptr<MusicBrainzSearching> musicBrainzSearch;  // null: none
  std::shared_ptr<const ShazamRecognizing> shazam;          // null: none
  std::shared_ptr<DiscogsSearching> discogsSearch;          // null in the composed system
  // The recognition-first identification; with it off (or a collaborator
  // missing) the older one-hint identification answers.
  bool shazamPrimary = true;
  std::string meta = "recordings releasegroups sources compress";  // read by nothing

  // Identifies one song file with the tags read from it, on the calling
  // thread; the file's task is the calling thread's task context, whose
  // cancellation is tested before each look-up (a cancelled identification
  // skips the look-ups left and still answers a row). The only error that
  // leaves it is the fingerprint engine's (OrvellionError::unreadableAudio
  // for a song that cannot be measured), raised before anything is asked.
  ReviewRow identify(const std::string& url, const TagSet& current) const;

  // The recognition-first identification; never throws. The stages after the
  // ISRC pool are those of `stages` (the system's own unless a test hands in
  // others to watch what each group receives).
  ReviewRow identifyShazamPrimary(const std::string& url, const TagSet& current,
                                  const Fingerprint& fingerprint, const ShazamRecognizing& shazam,
                                  MusicBrainzSearching& mb) const;
  ReviewRow identifyShazamPrimary(const std::string& url, const TagSet& current,
                                  const Fingerprint& fingerprint, const ShazamRecognizing& shazam,
                                  MusicBrainzSearching& mb,
                                  const ShazamPrimaryStages& stages) const;

  // --- The automatic proposal for a confident winner (pure; any thread).

  // The proposed tags: the winner merged over the file's tags, on the album
  // its best release group (the file's album as hint) names when the file has
  // none or a placeholder, when that group is a plain album, when the file's
  // album names a lesser group beside the artist's own plain EP, or when the
  // file's album names none of the winner's albums and the group is a studio
  // album or soundtrack (unless the file's album belongs to a featured
  // artist); else on the file's album. A Various-Artists compilation it lands
  // on marks the proposal as a compilation with its album artist, and a mark
  // the landing album does not justify is cleared. With
  // `compilationOverridden` (the user's own choice, applied by the caller) the
  // compilation mark is left as the file has it.
  static TagSet automaticProposal(const TagSet& current, const Candidate& winner,
                                  bool compilationOverridden);
  // The file's own album (trimmed) when it is a real album other than the
  // proposed one: not a placeholder, not reading alike (also without an
  // agreeing disc suffix), and not the same album in another edition.
  static std::optional<std::string> albumToKeep(const TagSet& current,
                                                const std::optional<std::string>& proposedAlbum);
  // The artist who owns the file's album: its album artist, else its artist
  // (trimmed; blank ones skipped).
  static std::optional<std::string> albumOwner(const TagSet& current);
  // The file's album (no collection title) belongs to one of the winner's
  // featured artists, not to its first credited artist.
  static bool onFeaturedArtistsAlbum(const TagSet& current, const Candidate& winner);

  // The row's options followed by the additions whose album the row does not
  // offer yet (its options' albums and kept albums, and `keptAlbum`, compared
  // folded); the options already there are never changed. Additions without
  // an album are dropped.
  static std::vector<CandidateSelection::ScoredCandidate> appendingAlbumOptions(
      const std::vector<CandidateSelection::ScoredCandidate>& additions,
      const std::vector<CandidateSelection::ScoredCandidate>& options,
      const std::optional<std::string>& keptAlbum);

  // --- Searches the stages share (never throw; look-up failures count as
  // nothing found; `stop` is the file's task).

  // Options for a title (and artist) seeded from the file: one page of 100
  // recordings in steady order, ranked (8, studio albums first, the file's
  // album as hint, and the file's measured length weighed: no studio lift
  // more than 7 s off it, the closest first within a score step). A full page
  // is searched again inside the window and then over 0 to 7200 s until one
  // ranks into options; an empty page with a seed artist and a window is
  // searched again by title alone inside the window, keeping the seed
  // artist's hits. Cancellation skips the second searches.
  static std::vector<CandidateSelection::ScoredCandidate> seedOptions(
      const std::string& title, const std::optional<std::string>& seedArtist, const TagSet& current,
      const std::optional<LengthRange>& window, double fileDuration, MusicBrainzSearching& mb,
      std::stop_token stop = TaskContext::currentStopToken());

  // The candidate with the plain albums that hold its song only in editions
  // after their first release marked as such (at most three asked, the album
  // choice with `fileAlbum` as hint deciding which), then resolved to the
  // album chosen over the marked groups; unchanged when nothing was marked.
  // Each round is skipped once the task is cancelled; a failed question ends
  // the rounds, keeping the marks made.
  static Candidate markingLaterEditionAlbums(
      const Candidate& candidate, const std::optional<std::string>& fileAlbum,
      const std::optional<LengthRange>& lengthRange, MusicBrainzSearching& mb,
      std::stop_token stop = TaskContext::currentStopToken());
};

}  // namespace orv

#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "artwork/artwork_fetcher.h"
#include "identification/identification_service.h"
#include "matching/album_track_numbers.h"
#include "model/tag_engine.h"
#include "musicbrainz/answer_memory.h"
#include "musicbrainz/musicbrainz_album_browsing.h"
#include "musicbrainz/musicbrainz_urls.h"
#include "pipeline/match_outcome.h"
#include "pipeline/match_run.h"
#include "pipeline/network_path.h"
#include "pipeline/service_hosts.h"
#include "recognition/shazam_recognizer.h"
#include "support/clock.h"
#include "support/settings_store.h"
#include "web/network_reach.h"

namespace orv {

// The look-up stack of the review list, built once and kept for the life of
// the review controller: the tag engine, the identification, one MusicBrainz
// client (the identification's searches, the album questions asked here and
// the first answer memory, all paced together at one request a second), and
// the artwork fetcher.
//
// A pipeline holds no mutable state of its own; copies share the same
// collaborators, which guard their own state. Every operation blocks the
// calling thread and may be called from several threads at once;
// cancellation is the calling task's stop token (support/task_context.h).
class MatchPipeline {
 public:
  using Outcome = MatchOutcome;
  using ReviewRow = IdentificationService::ReviewRow;
  // Identifies one file from its URL and the tags read from it. Throws only
  // when the song cannot be identified at all (its length cannot be measured).
  using Identify = std::function<ReviewRow(const std::string& url, const TagSet& current)>;

  // The collaborators.
  struct Parts {
    Identify identify;
    std::shared_ptr<const TagEngine> tagEngine;
    // None: no genre and no cover is asked for.
    std::shared_ptr<ArtworkFetcher> artworkFetcher;
    // None: every album question of the pipeline is skipped and answers nothing.
    std::shared_ptr<MusicBrainzAlbumBrowsing> albumBrowser;
    // Asked to forget in this order when the review list is cleared.
    std::vector<std::shared_ptr<AnswerMemory>> answerMemories;
    // Whether the system says the machine is online; none: always online.
    std::shared_ptr<const NetworkPath> networkPath;
    // The run's pause before a cut-off song is looked up again, and the time of
    // trace lines; none: the system clock.
    Clock* clock = nullptr;
    // The music database's address when it is refused (plain http to another
    // computer): every song then fails with its reason, unasked.
    std::optional<std::string> refusedDatabaseAddress;
    // Whether the music database is known to be missing before anything is
    // asked of it (a catalogue folder named but not there); none: never. A
    // look-up started while it is missing holds the database's failure from
    // its start, so that a song waits even when none of its questions needed
    // a catalogue file.
    std::function<bool()> databaseMissing;
    // Every service host that is refused (the music database's among them),
    // for the user to be told once; none of them is ever asked.
    std::vector<ServiceHost> refusedHosts;
    // Whether the recognition service refused the user's key as it is set
    // now; none: it never did.
    std::function<bool()> hearingKeyRefused;
  };

  // Where the web services are and who asks: every host is a setting.
  struct Settings {
    MusicBrainzRequest::Settings musicBrainz;  // base URL and the User-Agents' contact
    CoverServices coverServices;
    // Where the application's resources are installed (the fanart project key).
    std::optional<std::string> resourceFolder;
    // The user's settings (the fanart personal key); none: no personal key.
    std::shared_ptr<SettingsStore> userSettings;
    std::shared_ptr<const NetworkPath> networkPath;  // none: always online
    // Pacing, back-off, pauses and trace times; none: the system clock. A test
    // clock must outlive the pipeline.
    Clock* clock = nullptr;
    // Plain http to the loopback host for every service and every address
    // an answer links to, for local test servers only. Without it a service
    // is reached over plain http when its own host names this computer, and
    // a host on plain http to another computer is refused.
    bool allowLoopbackHttp = false;
    // The music recognition; none: the fingerprint recogniser
    // (AcoustIDRecognizer) with the user's AcoustID key, which is the
    // stand-in while no key is set.
    std::shared_ptr<const ShazamRecognizing> recognizer;
    // The AcoustID host (scheme and host); empty: the host of the user's
    // settings ("OrvellionAcoustIDHost"), else the service's own.
    std::string acoustIDBaseURL;

    // The hosts and the contact as the user's settings name them (the
    // defaults where they name none), and those settings.
    static Settings from(std::shared_ptr<SettingsStore> userSettings);
  };

  // The application's stack: a MusicBrainz loader (15 s without progress,
  // 30 s a request) and client, paced at one request a second and retried
  // (4 attempts within 20 s, back-off from 1 s, no wait above 8 s); an
  // artwork loader (15 s, 45 s) and fetcher; the identification with the song
  // length engine, no fingerprint look-up, the recogniser (its AcoustID
  // client paced at three requests a second, retried like the MusicBrainz
  // client, and an answer memory after the fetcher) and the client; the
  // file tag engine. The client is also the album browser and, before the
  // fetcher, an answer memory. With a catalogue folder in the user's settings
  // ("OrvellionCatalogueFolder") the offline catalogue (LookupFilesClient)
  // takes the client's place as the searches and the album browser. Every
  // host it would ask is judged by ServiceHosts: one on plain http to
  // another computer is refused, logged once and listed in the parts.
  static MatchPipeline make(const Settings& settings);

  explicit MatchPipeline(Parts parts);

  // Asks each answer memory in turn to forget what it remembers, so that later
  // look-ups ask the web services afresh. The pacing is left alone.
  void forgetAnswers() const;

  // Looks the files up, three at a time (see MatchRun for the protocol).
  void run(const std::vector<std::string>& urls, const MatchRun::OnProgress& onProgress,
           const MatchRun::OnResult& onResult, std::stop_token stop = {}) const;

  // One file's whole look-up under a fresh network record: read the tags,
  // identify, decide whether the song must wait, fill the album date, track
  // place, kept album and genre, recognise the artist's own album, fetch a
  // cover and warm the look-alike test. Never throws.
  ProcessedFile process(const std::string& url) const;

  // Whether a cover search may ask any cover service now
  // (ArtworkFetcher::asksForCovers); false without an artwork fetcher. A
  // search that may not ends at once, having asked no one.
  bool asksForCovers() const;

  // The place and first date to write when the proposal keeps the file's
  // album; absent when nothing was asked or nothing could be learnt.
  std::optional<AlbumTrackNumbers::KeptAlbumFix> keptAlbumFix(
      const Candidate& candidate, const TagSet& current, const TagSet& proposed,
      std::optional<double> fileDuration) const;

  // The song's place on a release group, asked of the music database and
  // written to the track look-up trace; absent on a failure.
  std::optional<AlbumTrackPlace> albumTrackPlace(const std::string& releaseGroupID,
                                                 const Candidate& candidate,
                                                 std::optional<double> fileDuration) const;

  // The album the file keeps when it is an album of the song's own artist
  // that is not one of the matched recording's release groups; absent
  // otherwise and on every failure.
  static std::optional<std::string> keptOwnArtistsAlbum(const ReviewRow& row,
                                                        MusicBrainzAlbumBrowsing& browser);

  // The environment variables of the filling traces.
  static constexpr const char* albumDateTraceVariable = "OV_ALBUM_DATE_LOG";
  static constexpr const char* trackPlaceTraceVariable = "OV_TRACK_PLACE_LOG";
  static constexpr const char* trackLookupTraceVariable = "OV_TRACK_LOOKUP_LOG";

  const Parts& parts() const { return parts_; }

 private:
  Outcome identifyAndFill(const std::string& url, const NetworkReach::Box& reach) const;

  // The filling steps; each answers the row as it leaves it.
  ReviewRow withAlbumDate(ReviewRow row) const;
  ReviewRow withTrackPlace(ReviewRow row) const;
  ReviewRow withKeptAlbumFix(ReviewRow row) const;
  ReviewRow withGenre(ReviewRow row) const;
  // The vetted cover of a confident row with changes.
  std::optional<Artwork> cover(const ReviewRow& row) const;

  bool systemOnline() const;
  Clock& clock() const;

  Parts parts_;
};

}  // namespace orv

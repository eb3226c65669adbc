// The composition root of the look-up stack.

#include "catalogue/lookup_files_client.h"
#include "catalogue/lookup_folder_source.h"
#include "musicbrainz/musicbrainz_client.h"
#include "pipeline/match_pipeline.h"
#include "recognition/acoustid_config.h"
#include "recognition/acoustid_recognizer.h"
#include "recognition/song_length_engine.h"
#include "support/task_context.h"
#include "tagging/file_tag_engine.h"
#include "web/curl_url_loader.h"

namespace orv {

MatchPipeline::Settings MatchPipeline::Settings::from(std::shared_ptr<SettingsStore> userSettings) {
  Settings settings;
  if (userSettings) {
    settings.musicBrainz = MusicBrainzRequest::Settings::from(*userSettings);
    settings.coverServices = CoverServices::from(*userSettings);
    settings.acoustIDBaseURL = AcoustIDConfig::baseURL(userSettings.get());
  }
  settings.userSettings = std::move(userSettings);
  return settings;
}

MatchPipeline MatchPipeline::make(const Settings& settings) {
  Clock& clock = settings.clock ? *settings.clock : Clock::system();

  CurlUrlLoader::Settings musicBrainzLoader;
  musicBrainzLoader.requestTimeout = 15;
  musicBrainzLoader.resourceTimeout = 30;
  musicBrainzLoader.allowLoopbackHttp = settings.allowLoopbackHttp;

  MusicBrainzClient::Settings clientSettings;
  clientSettings.service = settings.musicBrainz;
  clientSettings.policy = MusicBrainzClient::RetryPolicy{4, 20.0, 1.0, 8.0};
  std::shared_ptr<MusicBrainzClient> client;
  if (settings.clock) {
    client = std::make_shared<MusicBrainzClient>(
        std::make_shared<CurlUrlLoader>(musicBrainzLoader), RateLimiter::on(clock, 1.0),
        clientSettings, [test = settings.clock] { return test->now(); },
        [test = settings.clock](double seconds) {
          test->sleepFor(seconds, TaskContext::currentStopToken());
        });
  } else {
    client = std::make_shared<MusicBrainzClient>(
        std::make_shared<CurlUrlLoader>(musicBrainzLoader),
        std::make_shared<RateLimiter>(1.0, &RateLimiter::wallClockSleep), clientSettings);
  }

  CurlUrlLoader::Settings artworkLoader = ArtworkFetcher::sessionSettings();
  artworkLoader.allowLoopbackHttp = settings.allowLoopbackHttp;
  ArtworkFetcher::Settings fetcherSettings;
  fetcherSettings.services = settings.coverServices;
  fetcherSettings.resourceFolder = settings.resourceFolder;
  fetcherSettings.userSettings = settings.userSettings;
  fetcherSettings.clock = settings.clock;
  // The store's pacing must run on the same clock as everything else.
  if (settings.clock) fetcherSettings.storeLimiter = RateLimiter::on(clock, 3.0);
  fetcherSettings.allowLoopbackHttp = settings.allowLoopbackHttp;
  auto fetcher = std::make_shared<ArtworkFetcher>(
      std::make_shared<CurlUrlLoader>(artworkLoader),
      ArtworkFetcher::userAgentFor(settings.musicBrainz.contact), fetcherSettings);

  // A catalogue folder in the settings puts the offline catalogue in the web
  // client's place: it answers every music-database question, and no request
  // goes to the web service.
  std::shared_ptr<MusicBrainzSearching> searching = client;
  std::shared_ptr<MusicBrainzAlbumBrowsing> browsing = client;
  if (auto folder = settings.userSettings ? LookupFolderSource::folder(*settings.userSettings)
                                          : std::nullopt) {
    auto catalogue =
        std::make_shared<LookupFilesClient>(std::make_shared<LookupFolderSource>(*folder));
    searching = catalogue;
    browsing = catalogue;
  }

  std::shared_ptr<AcoustIDClient> acoustID;
  AcoustIDRecognizer::KeySource acoustIDKey;
  std::shared_ptr<const ShazamRecognizing> recognizer = settings.recognizer;
  if (!recognizer) {
    CurlUrlLoader::Settings acoustIDLoader;
    acoustIDLoader.requestTimeout = 15;
    acoustIDLoader.resourceTimeout = 20;
    acoustIDLoader.maxBodyBytes = std::size_t{4} << 20;
    acoustIDLoader.allowLoopbackHttp = settings.allowLoopbackHttp;
    AcoustIDClient::Settings acoustIDSettings;
    acoustIDSettings.baseURL = settings.acoustIDBaseURL.empty()
                                   ? AcoustIDConfig::baseURL(settings.userSettings.get())
                                   : settings.acoustIDBaseURL;
    acoustIDSettings.userAgent = ArtworkFetcher::userAgentFor(settings.musicBrainz.contact);
    if (settings.clock) {
      acoustID = std::make_shared<AcoustIDClient>(
          std::make_shared<CurlUrlLoader>(acoustIDLoader),
          RateLimiter::on(clock, AcoustIDClient::minInterval), acoustIDSettings,
          [test = settings.clock] { return test->now(); },
          [test = settings.clock](double seconds) {
            test->sleepFor(seconds, TaskContext::currentStopToken());
          });
    } else {
      acoustID = std::make_shared<AcoustIDClient>(
          std::make_shared<CurlUrlLoader>(acoustIDLoader),
          std::make_shared<RateLimiter>(AcoustIDClient::minInterval, &RateLimiter::wallClockSleep),
          acoustIDSettings);
    }
    AcoustIDRecognizer::Parts recognizerParts;
    recognizerParts.client = acoustID;
    acoustIDKey = AcoustIDRecognizer::keyFrom(settings.userSettings);
    recognizerParts.key = acoustIDKey;
    recognizerParts.standIn = std::make_shared<ShazamRecognizer>();
    recognizer = std::make_shared<AcoustIDRecognizer>(std::move(recognizerParts));
  }

  IdentificationService identifier;
  identifier.musicBrainzSearch = searching;
  identifier.shazam = recognizer;

  Parts parts;
  parts.identify = [identifier](const std::string& url, const TagSet& current) {
    return identifier.identify(url, current);
  };
  parts.tagEngine = std::make_shared<FileTagEngine>();
  parts.artworkFetcher = fetcher;
  parts.albumBrowser = browsing;
  parts.answerMemories = {client, fetcher};
  if (acoustID) {
    parts.answerMemories.push_back(acoustID);
    parts.hearingKeyRefused = [acoustID, acoustIDKey] {
      const std::optional<std::string> key = acoustIDKey();
      return key && acoustID->refuses(*key);
    };
  }
  parts.networkPath = settings.networkPath;
  parts.clock = settings.clock;
  return MatchPipeline(std::move(parts));
}

}  // namespace orv

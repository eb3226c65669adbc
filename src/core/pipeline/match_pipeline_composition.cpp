// The composition root of the look-up stack.

#include "catalogue/lookup_files_client.h"
#include "catalogue/lookup_folder_source.h"
#include "musicbrainz/musicbrainz_client.h"
#include "pipeline/database_address.h"
#include "pipeline/match_pipeline.h"
#include "recognition/acoustid_config.h"
#include "recognition/acoustid_recognizer.h"
#include "recognition/song_length_engine.h"
#include "support/log.h"
#include "support/orvellion_error.h"
#include "support/task_context.h"
#include "tagging/file_tag_engine.h"
#include "web/curl_url_loader.h"
#include "web/network_reach.h"
#include "web/web_address.h"

namespace orv {
namespace {

// The catalogue folder's files. A folder that is named but cannot be found (a
// drive not mounted, a folder moved) is a music database that does not
// answer: every file it lacks is a failure of the database in the song's
// network record, so that the song waits, the status line says so once, and
// the song is tried again later, instead of finding nothing silently.
class CatalogueFolderFiles final : public LookupFileFetching {
 public:
  explicit CatalogueFolderFiles(std::string folder) : folder_(std::move(folder)) {}

  std::optional<Bytes> fileData(const std::string& name) override {
    std::optional<Bytes> bytes = folder_.fileData(name);
    if (bytes || folder_.folderExists()) return bytes;
    if (auto record = NetworkReach::current()) {
      record->noteFailure(UrlErrorCode::fileDoesNotExist, NetworkReach::Service::musicDatabase);
    }
    throw OrvellionError::ioFailure("the catalogue folder " + folder_.folder() +
                                    " cannot be found");
  }

 private:
  LookupFolderSource folder_;
};

}  // namespace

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
  const CoverServices& covers = settings.coverServices;
  const std::string acoustIDBaseURL = settings.acoustIDBaseURL.empty()
                                          ? AcoustIDConfig::baseURL(settings.userSettings.get())
                                          : settings.acoustIDBaseURL;
  // A loader takes plain http to this computer only when a service it asks
  // has its host there (a local mirror or server): the loaders of services
  // on the internet never follow an answer's redirect to this computer.
  auto plainHttp = [&](const std::string& address) {
    return settings.allowLoopbackHttp || ServiceHosts::allowsPlainHttp(address);
  };

  CurlUrlLoader::Settings musicBrainzLoader;
  musicBrainzLoader.requestTimeout = 15;
  musicBrainzLoader.resourceTimeout = 30;
  musicBrainzLoader.allowLoopbackHttp = plainHttp(settings.musicBrainz.baseURL);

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
  artworkLoader.allowLoopbackHttp = plainHttp(covers.fanartBaseURL) ||
                                    plainHttp(covers.coverArtArchiveBaseURL) ||
                                    plainHttp(covers.storeBaseURL);
  ArtworkFetcher::Settings fetcherSettings;
  fetcherSettings.services = covers;
  fetcherSettings.resourceFolder = settings.resourceFolder;
  fetcherSettings.userSettings = settings.userSettings;
  fetcherSettings.clock = settings.clock;
  // The store's pacing must run on the same clock as everything else.
  if (settings.clock) fetcherSettings.storeLimiter = RateLimiter::on(clock, 3.0);
  // A local fanart mirror links to pictures on this computer.
  fetcherSettings.allowLoopbackHttp = plainHttp(covers.fanartBaseURL);
  auto fetcher = std::make_shared<ArtworkFetcher>(
      std::make_shared<CurlUrlLoader>(artworkLoader),
      ArtworkFetcher::userAgentFor(settings.musicBrainz.contact), fetcherSettings);

  // A catalogue folder in the settings puts the offline catalogue in the web
  // client's place: it answers every music-database question, and no request
  // goes to the web service.
  std::shared_ptr<MusicBrainzSearching> searching = client;
  std::shared_ptr<MusicBrainzAlbumBrowsing> browsing = client;
  std::optional<std::string> refusedAddress =
      DatabaseAddress::refused(settings.musicBrainz.baseURL);
  std::function<bool()> databaseMissing;
  if (auto folder = settings.userSettings ? LookupFolderSource::folder(*settings.userSettings)
                                          : std::nullopt) {
    auto catalogue =
        std::make_shared<LookupFilesClient>(std::make_shared<CatalogueFolderFiles>(*folder));
    searching = catalogue;
    browsing = catalogue;
    refusedAddress.reset();
    // Some questions are answered without a file (a title of no letter the
    // keys hold finds nothing anywhere): while the folder is missing, a song
    // asking only those must not read as one the catalogue answered.
    databaseMissing = [source = LookupFolderSource(*folder)] { return !source.folderExists(); };
  }

  std::shared_ptr<AcoustIDClient> acoustID;
  AcoustIDRecognizer::KeySource acoustIDKey;
  std::shared_ptr<const ShazamRecognizing> recognizer = settings.recognizer;
  if (!recognizer) {
    CurlUrlLoader::Settings acoustIDLoader;
    acoustIDLoader.requestTimeout = 15;
    acoustIDLoader.resourceTimeout = 20;
    acoustIDLoader.maxBodyBytes = std::size_t{4} << 20;
    acoustIDLoader.allowLoopbackHttp = plainHttp(acoustIDBaseURL);
    AcoustIDClient::Settings acoustIDSettings;
    acoustIDSettings.baseURL = acoustIDBaseURL;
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
    recognizerParts.hostRefused = WebAddress::refused(acoustIDBaseURL);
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
  parts.refusedDatabaseAddress = std::move(refusedAddress);
  parts.databaseMissing = std::move(databaseMissing);

  std::vector<ServiceHost> hosts;
  if (searching == client) {
    hosts.push_back({"the music database", settings.musicBrainz.baseURL,
                     MusicBrainzRequest::Settings::baseURLSetting});
  }
  if (!settings.recognizer) {
    hosts.push_back({"AcoustID", acoustIDBaseURL, std::string(AcoustIDConfig::hostSetting)});
  }
  hosts.push_back({"the fanart cover service", covers.fanartBaseURL, CoverServices::fanartSetting});
  hosts.push_back({"the Cover Art Archive", covers.coverArtArchiveBaseURL,
                   CoverServices::coverArtArchiveSetting});
  hosts.push_back({"the store", covers.storeBaseURL, CoverServices::storeSetting});
  parts.refusedHosts = ServiceHosts::refused(hosts);
  for (const ServiceHost& host : parts.refusedHosts) {
    Log::error("web", ServiceHosts::refusalText({host}));
  }
  return MatchPipeline(std::move(parts));
}

}  // namespace orv

#include "cover_test_rig.h"

#include <cstdlib>

namespace orv::test::covers {
namespace {

const char* kMakePictures = R"PY(
import sys
from PIL import Image, ImageDraw
out = sys.argv[1]
for name, colour in (("red", (200, 30, 30)), ("green", (30, 160, 60)), ("blue", (30, 60, 200))):
    img = Image.new("RGB", (600, 600), colour)
    ImageDraw.Draw(img).ellipse((150, 150, 450, 450), fill=(230, 200, 40))
    img.save(out + "/" + name + ".jpg", quality=90)
Image.new("RGB", (300, 300), (90, 90, 90)).save(out + "/small.png")
)PY";

}  // namespace

Pictures& Pictures::shared() {
  static Pictures pictures;
  return pictures;
}

Pictures::Pictures() {
  ready_ = runProgram({"/usr/bin/python3", "-c", kMakePictures, folder_.path()}) == 0;
}

CoverControllerTest::CoverControllerTest() {
  unsetenv("FANART_API_KEY");
  CurlUrlLoader::Settings loader = ArtworkFetcher::sessionSettings();
  loader.allowLoopbackHttp = true;
  loader.requestTimeout = 5;
  loader.resourceTimeout = 10;
  loader_ = std::make_shared<CurlUrlLoader>(loader);
  ArtworkFetcher::Settings& settings = fetcherSettings_;
  settings.services.fanartBaseURL = server_.url("");
  settings.services.coverArtArchiveBaseURL = server_.url("");
  settings.services.storeBaseURL = server_.url("");
  settings.resourceFolder = resources_.path();
  settings.userSettings = std::make_shared<InMemorySettingsStore>();
  settings.clock = &clock_;
  settings.storeLimiter = RateLimiter::on(clock_, 3.0);
  settings.allowLoopbackHttp = true;
  rebuildFetcher();
}

void CoverControllerTest::rebuildFetcher() {
  fetcher_ = std::make_shared<ArtworkFetcher>(loader_, "Orvellion/test (tests@example.org)",
                                              fetcherSettings_);
}

CoverControllerTest::~CoverControllerTest() {
  controller_.reset();
  server_.stop();
}

MatchReviewController& CoverControllerTest::controller() {
  if (controller_) return *controller_;
  MatchReviewController::Dependencies deps;
  deps.settings = std::make_shared<InMemorySettingsStore>();
  deps.makePipeline = [this](const std::shared_ptr<SettingsStore>&) {
    MatchPipeline::Parts parts;
    parts.tagEngine = engine_;
    parts.networkPath = path_;
    parts.clock = &clock_;
    parts.artworkFetcher = fetcher_;
    parts.identify = [this](const std::string& url, const TagSet& current) {
      Candidate candidate;
      candidate.recordingID = "rec-" + url;
      candidate.title = current.title.value_or("Song");
      candidate.artistCredit = "The Quiet Hours";
      candidate.artists = {"The Quiet Hours"};
      ReleaseGroupRef group;
      group.id = groupID(groups_.at(url));
      group.title = "Album " + std::to_string(groups_.at(url));
      group.primaryType = "Album";
      group.firstReleaseDate = "2001-05-01";
      candidate.releaseGroups = {group};
      if (auto box = NetworkReach::current()) box->setGotAnswer();
      auto row = IdentificationService::ReviewRow::proposingNothing(
          url, current, Fingerprint{200, ""}, {{candidate, 0.6, std::nullopt}}, {});
      if (sure_.count(url) > 0) {
        row.verdict.candidate = candidate;
        row.verdict.isConfident = true;
        row.verdict.adjustedScore = 0.95;
        row.proposed.album = group.title;
        row.proposed = TagNormalization::normalized(row.proposed);
        row.diff = TagDiff::between(TagNormalization::normalized(current), row.proposed);
      }
      return row;
    };
    return MatchPipeline(std::move(parts));
  };
  deps.tagEngine = fileEngine_ ? fileEngine_ : std::shared_ptr<const TagEngine>(engine_);
  deps.journal = journal_;
  deps.homeFolder = "/home/tester";
  MatchReviewController::Ports ports;
  ports.timers = &timers_;
  ports.alerts = &alerts_;
  ports.openPanel = &panel_;
  controller_ = std::make_unique<MatchReviewController>(std::move(deps), ports);
  return *controller_;
}

std::string CoverControllerTest::song(const std::string& name, TagSet tags) {
  const std::string file = folder_.file(name);
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  std::ofstream(file).put('\0');
  if (!tags.title) tags.title = name.substr(0, name.find('.'));
  if (!tags.genre) tags.genre = "Jazz";  // no store search for a genre
  engine_->put(file, tags);
  return file;
}

ReviewItem& CoverControllerTest::readyRow(const std::string& name, int group) {
  const std::string file = song(name);
  groups_[file] = group;
  ReviewItem& item = controller().appendItem(file);
  Candidate candidate;
  candidate.recordingID = "rec-" + name;
  candidate.title = name;
  candidate.artists = {"The Quiet Hours"};
  ReleaseGroupRef release;
  release.id = groupID(group);
  release.title = "Album " + std::to_string(group);
  release.primaryType = "Album";
  candidate.releaseGroups = {release};
  item.current = engine_->at(file);
  item.proposed = item.current;
  item.options = {{candidate, 0.6, std::nullopt}};
  item.status = ReviewItem::Status::ready;
  item.detail = "Pick a match to apply";
  return item;
}

void CoverControllerTest::serveCover(int group, const std::string& picture) {
  HttpTestServer::Reply reply =
      HttpTestServer::Reply::ok(std::string(Pictures::shared().bytes(picture).view()));
  reply.contentType = "image/jpeg";
  server_.route(frontPath(groupID(group)), std::move(reply));
}

std::size_t CoverControllerTest::coverRequests(int group) const {
  return server_.requests(frontPath(groupID(group))).size();
}

std::vector<std::string> CoverControllerTest::coverRequestOrder() const {
  std::vector<std::string> order;
  for (const auto& request : server_.requests()) {
    if (request.path.starts_with("/release-group/") &&
        std::find(order.begin(), order.end(), request.path) == order.end()) {
      order.push_back(request.path);
    }
  }
  return order;
}

bool CoverControllerTest::runFinished() {
  return waitUntil([&] { return !controller().isProcessing(); });
}

}  // namespace orv::test::covers

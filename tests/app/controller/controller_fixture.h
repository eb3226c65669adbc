#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "controller/match_review_controller.h"
#include "fake_ports.h"
#include "model/tag_diff.h"
#include "pipeline/network_path.h"
#include "support/clock.h"
#include "testlib/memory_tag_engine.h"
#include "testlib/temp_dir.h"
#include "web/network_reach.h"

namespace orv::test {

// How the scripted music database answers one song.
enum class Answer {
  confident,    // a confident match that proposes the scripted album
  unsure,       // options, no confident match
  nothing,      // no match at all
  heard,        // AcoustID heard the song: a hint and options, no confident match
  heardOnly,    // AcoustID heard the song, but no option was found
  unreachable,  // the look-up fails to reach the database (while it is down, every song does)
};

// A look-up stack whose identification answers from a script, with files
// kept in memory: no network, no audio.
class ScriptedLookups {
 public:
  struct Song {
    Answer answer = Answer::confident;
    std::string album = "Blue Train";
    int delayMs = 0;  // how long the look-up takes
  };

  ScriptedLookups() : engine(std::make_shared<MemoryTagEngine>()) {}

  MatchPipeline pipeline() {
    MatchPipeline::Parts parts;
    parts.tagEngine = engine;
    parts.networkPath = path;
    parts.clock = &clock;
    parts.identify = [this](const std::string& url, const TagSet& current) {
      return identify(url, current);
    };
    parts.refusedDatabaseAddress = refusedAddress;
    if (refusedAddress) {
      parts.refusedHosts = {{"the music database", *refusedAddress, "OrvellionMusicBrainzBaseURL"}};
    }
    return MatchPipeline(std::move(parts));
  }

  void setDatabaseUp(bool up) {
    std::lock_guard lock(mutex_);
    databaseUp_ = up;
  }
  // Look-ups wait at their start until open() (or until the gate is dropped).
  void closeGate() {
    std::lock_guard lock(mutex_);
    gateOpen_ = false;
  }
  void openGate() {
    {
      std::lock_guard lock(mutex_);
      gateOpen_ = true;
    }
    gate_.notify_all();
  }
  int lookups() const {
    std::lock_guard lock(mutex_);
    return lookups_;
  }
  // Look-ups that reached the gate: their song's tags have been read.
  int arrived() const {
    std::lock_guard lock(mutex_);
    return arrived_;
  }

  std::map<std::string, Song> songs;  // by path; others are confident
  // The music database's address, refused as the composed pipeline refuses
  // plain http to another computer.
  std::optional<std::string> refusedAddress;
  std::shared_ptr<MemoryTagEngine> engine;
  std::shared_ptr<SettableNetworkPath> path = std::make_shared<SettableNetworkPath>(true);
  FakeClock clock;

 private:
  IdentificationService::ReviewRow identify(const std::string& url, const TagSet& current) {
    bool up = true;
    {
      std::unique_lock lock(mutex_);
      ++arrived_;
      gate_.wait(lock, [&] { return gateOpen_; });
      ++lookups_;
      up = databaseUp_;
    }
    Song song;
    if (auto found = songs.find(url); found != songs.end()) song = found->second;
    if (song.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(song.delayMs));
    if (!up || song.answer == Answer::unreachable) {
      if (auto box = NetworkReach::current()) {
        box->noteFailure(UrlErrorCode::cannotConnectToHost, NetworkReach::Service::musicDatabase);
      }
      return IdentificationService::ReviewRow::proposingNothing(url, current, {}, {}, {});
    }
    if (auto box = NetworkReach::current()) box->setGotAnswer();
    Candidate candidate;
    candidate.recordingID = "rec-" + url;
    candidate.title = current.title.value_or("Song");
    candidate.artistCredit = "John Coltrane";
    candidate.artists = {"John Coltrane"};
    CandidateSelection::ScoredCandidate option{candidate, 0.95, std::nullopt};
    if (song.answer == Answer::nothing) {
      return IdentificationService::ReviewRow::proposingNothing(url, current, {}, {}, {});
    }
    if (song.answer == Answer::heard || song.answer == Answer::heardOnly) {
      ShazamHint hint;
      hint.title = "Nordlys";
      hint.artist = "Halvard \u00D8yen";
      std::vector<CandidateSelection::ScoredCandidate> options;
      if (song.answer == Answer::heard) options.push_back(option);
      return IdentificationService::ReviewRow::proposingNothing(url, current, Fingerprint{200, ""},
                                                                options, hint);
    }
    IdentificationService::ReviewRow row = IdentificationService::ReviewRow::proposingNothing(
        url, current, Fingerprint{200, ""}, {option}, {});
    if (song.answer == Answer::confident) {
      row.proposed.artist = "John Coltrane";
      row.proposed.album = song.album;
      row.diff = TagDiff::between(row.current, row.proposed);
      row.verdict = CandidateSelection::Verdict{candidate, true, 0.95, 0.5};
    }
    return row;
  }

  mutable std::mutex mutex_;
  std::condition_variable gate_;
  bool gateOpen_ = true;
  bool databaseUp_ = true;
  int lookups_ = 0;
  int arrived_ = 0;
};

// A controller over scripted look-ups and fake ports.
class ControllerTest : public ::testing::Test {
 protected:
  ~ControllerTest() override {
    lookups_.openGate();
    controller_.reset();
  }

  MatchReviewController& controller() {
    if (!controller_) {
      MatchReviewController::Dependencies deps;
      deps.settings = std::make_shared<InMemorySettingsStore>();
      deps.makePipeline = [this](const std::shared_ptr<SettingsStore>&) {
        return lookups_.pipeline();
      };
      deps.tagEngine = lookups_.engine;
      deps.homeFolder = "/home/tester";
      MatchReviewController::Ports ports;
      ports.timers = &timers_;
      ports.alerts = &alerts_;
      ports.openPanel = &panel_;
      ports.keepAwake = &keepAwake_;
      ports.announcer = &announcer_;
      ports.fileReveal = &reveal_;
      ports.clipboard = &clipboard_;
      controller_ = std::make_unique<MatchReviewController>(std::move(deps), ports);
    }
    return *controller_;
  }

  // A song: an empty file on disk whose tags the memory engine holds.
  std::string song(const std::string& name, const std::string& title = "") {
    std::string path = folder_.file(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path).put('\0');
    TagSet tags;
    tags.title = title.empty() ? name.substr(0, name.find('.')) : title;
    lookups_.engine->put(path, tags);
    return path;
  }

  // Runs until no run goes and every posted result has landed.
  bool settle() {
    return waitUntil([&] { return !controller().isProcessing(); });
  }

  std::vector<ReviewItem::Status> statuses() {
    std::vector<ReviewItem::Status> result;
    for (const auto& item : controller().items()) result.push_back(item->status);
    return result;
  }

  TempDir folder_;
  ScriptedLookups lookups_;
  FakeTimers timers_;
  FakeAlerts alerts_;
  FakeOpenPanel panel_;
  CountingKeepAwake keepAwake_;
  RecordingAnnouncer announcer_;
  RecordingReveal reveal_;
  RecordingClipboard clipboard_;
  std::unique_ptr<MatchReviewController> controller_;
};

}  // namespace orv::test

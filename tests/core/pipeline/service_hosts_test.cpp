// Every web service host under one rule: https, or plain http at this
// computer's own address. What the composed pipeline refuses, as the user's
// settings name the hosts, and what the user is told about it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "artwork/cover_requests.h"
#include "catalogue/lookup_folder_source.h"
#include "pipeline/match_pipeline.h"
#include "pipeline/service_hosts.h"
#include "recognition/acoustid_config.h"
#include "testlib/log_capture.h"
#include "testlib/scripted_recognizer.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

// These three feed the wording test directly, with no pipeline built. The values are the name as
// it reads mid-sentence, the address as quoted and the setting to change. The name brings its own
// article where it needs one, so "the music database" and "AcoustID" both fit after "Orvellion
// reaches".
const ServiceHost kDatabase{"the music database", "http://192.0.2.1:5000",
                            "OrvellionMusicBrainzBaseURL"};
const ServiceHost kAcoustID{"AcoustID", "http://192.0.2.2", "OrvellionAcoustIDHost"};
const ServiceHost kArchive{"the Cover Art Archive", "http://mirror.lan",
                           "OrvellionCoverArtArchiveBaseURL"};

TEST(ServiceHosts, TheUserIsToldEveryRefusedHostAndTheSettingThatNamesIt) {
  struct Case {
    // Order counts: the text lists the addresses, and then the settings, in the order of this
    // list.
    std::vector<ServiceHost> refused;
    std::string title;
    std::string text;
  };
  // The leading space follows the closing quote of the last address, and the two trailing spaces
  // part this sentence from the one about the setting. The comparison is exact, so both matter.
  const std::string plainHttp =
      " only over https: plain http is used only for this computer's own address, such as "
      "http://127.0.0.1:5000.  ";
  // The list length picks the wording. One host is named in the title, which adds "The" to
  // "AcoustID" but only capitalises "the music database". Two or more share a general title and
  // the plural "addresses" and "settings". Two are joined by "and"; three take a comma after the
  // first and none before "and".
  for (const Case& c : std::vector<Case>{
           {{kDatabase},
            "The music database address needs https",
            "Orvellion reaches the music database at \u201Chttp://192.0.2.1:5000\u201D" +
                plainHttp +
                "Set an https address in the OrvellionMusicBrainzBaseURL setting, then start "
                "Orvellion again."},
           {{kAcoustID},
            "The AcoustID address needs https",
            "Orvellion reaches AcoustID at \u201Chttp://192.0.2.2\u201D" + plainHttp +
                "Set an https address in the OrvellionAcoustIDHost setting, then start Orvellion "
                "again."},
           {{kAcoustID, kArchive},
            "Service addresses need https",
            "Orvellion reaches AcoustID at \u201Chttp://192.0.2.2\u201D and the Cover Art Archive "
            "at \u201Chttp://mirror.lan\u201D" +
                plainHttp +
                "Set https addresses in the OrvellionAcoustIDHost and "
                "OrvellionCoverArtArchiveBaseURL settings, then start Orvellion again."},
           {{kDatabase, kAcoustID, kArchive},
            "Service addresses need https",
            "Orvellion reaches the music database at \u201Chttp://192.0.2.1:5000\u201D, AcoustID "
            "at \u201Chttp://192.0.2.2\u201D and the Cover Art Archive at "
            "\u201Chttp://mirror.lan\u201D" +
                plainHttp +
                "Set https addresses in the OrvellionMusicBrainzBaseURL, OrvellionAcoustIDHost and "
                "OrvellionCoverArtArchiveBaseURL settings, then start Orvellion again."},
       }) {
    EXPECT_EQ(ServiceHosts::refusalTitle(c.refused), c.title);
    EXPECT_EQ(ServiceHosts::refusalText(c.refused), c.text);
  }
}

class ComposedHosts : public ::testing::Test {
 protected:
  // Composes a pipeline and never runs it: the refusals can be read from its parts as soon as make
  // returns. Their order is kept, so callers can compare whole lists.
  std::vector<std::string> refusedSettings(const MatchPipeline::Settings& settings) {
    std::vector<std::string> out;
    const MatchPipeline pipeline = MatchPipeline::make(settings);
    for (const ServiceHost& host : pipeline.parts().refusedHosts) {
      out.push_back(host.setting + "=" + host.address);
    }
    return out;
  }

  std::shared_ptr<InMemorySettingsStore> store_ = std::make_shared<InMemorySettingsStore>();
};

// The hosts as the user's settings name them: each on plain http to another
// computer is refused and logged once; https and this computer's own
// addresses are not.
TEST_F(ComposedHosts, EveryHostOnPlainHttpToAnotherComputerIsRefusedAndLoggedOnce) {
  store_->setString("OrvellionMusicBrainzBaseURL", "http://192.0.2.1:5000");
  // The trailing slash is gone from the address reported below.
  store_->setString(std::string(AcoustIDConfig::hostSetting), "http://192.0.2.2/");
  store_->setString(CoverServices::fanartSetting, "https://fanart.mirror.example");
  // The spaces around this computer's own address must not get it refused.
  store_->setString(CoverServices::coverArtArchiveSetting, " http://127.0.0.1:8080 ");
  // A name on the local network is still another computer, so plain http to it is refused.
  store_->setString(CoverServices::storeSetting, "http://mirror.lan:8081");
  // Has to exist before the pipeline is composed, or the refusals logged on the way would be
  // missed.
  test::LogCapture log;
  EXPECT_EQ(refusedSettings(MatchPipeline::Settings::from(store_)),
            (std::vector<std::string>{"OrvellionMusicBrainzBaseURL=http://192.0.2.1:5000",
                                      "OrvellionAcoustIDHost=http://192.0.2.2",
                                      "OrvellionStoreBaseURL=http://mirror.lan:8081"}));
  std::vector<std::string> logged;
  for (const auto& record : log.records()) {
    if (record.level == Log::Level::Error) logged.push_back(record.message);
  }
  // Stops the test here on a wrong count, so that logged[1] below is never read out of range.
  ASSERT_EQ(logged.size(), 3u);
  // The log lines follow the order of the refusals, so index 1 is AcoustID. Each line is the text
  // for a list of that one host, not a joint message.
  EXPECT_EQ(logged[1],
            ServiceHosts::refusalText({{"AcoustID", "http://192.0.2.2", "OrvellionAcoustIDHost"}}));

  // The defaults, this computer's own addresses and https are never refused.
  for (const char* address :
       {"https://192.0.2.1", "http://localhost:5000", "http://127.8.0.1", "http://[::1]:5000"}) {
    auto store = std::make_shared<InMemorySettingsStore>();
    for (const char* setting :
         {"OrvellionMusicBrainzBaseURL", "OrvellionAcoustIDHost", CoverServices::fanartSetting,
          CoverServices::coverArtArchiveSetting, CoverServices::storeSetting}) {
      store->setString(setting, address);
    }
    EXPECT_TRUE(refusedSettings(MatchPipeline::Settings::from(store)).empty()) << address;
  }
  // With an empty store each host keeps its default.
  EXPECT_TRUE(
      refusedSettings(MatchPipeline::Settings::from(std::make_shared<InMemorySettingsStore>()))
          .empty());
}

// A service the stack does not ask is not told about: the music database
// when a catalogue folder answers in its place, AcoustID when another
// recogniser hears.
TEST_F(ComposedHosts, AHostTheStackDoesNotAskIsNotRefused) {
  test::TempDir catalogue;
  // The test above sees these two addresses refused, so an empty list here comes from the services
  // not being asked.
  store_->setString("OrvellionMusicBrainzBaseURL", "http://192.0.2.1:5000");
  store_->setString(std::string(AcoustIDConfig::hostSetting), "http://192.0.2.2");
  store_->setString(std::string(LookupFolderSource::folderSetting), catalogue.path());
  MatchPipeline::Settings settings = MatchPipeline::Settings::from(store_);
  // Set on the settings after they are read, since a recogniser is an object and not a stored
  // string.
  settings.recognizer = std::make_shared<test::ScriptedRecognizer>();
  test::LogCapture log;
  EXPECT_TRUE(refusedSettings(settings).empty());
  EXPECT_TRUE(log.messages(Log::Level::Error).empty());
}

}  // namespace
}  // namespace orv

// The fanart keys: the project key from the key file or the environment, the
// personal key in the settings, and the texts of the key alert.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "artwork/fanart_config.h"
#include "artwork/fanart_key_prompt.h"
#include "support/settings_store.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

// Sets FANART_API_KEY (or unsets it) for the test's extent.
class EnvironmentKey {
 public:
  // Null stands for an unset variable. Setting overwrites, so a key already in the developer's
  // environment cannot reach the test.
  explicit EnvironmentKey(const char* value) {
    if (value) {
      setenv("FANART_API_KEY", value, 1);
    } else {
      unsetenv("FANART_API_KEY");
    }
  }
  // Leaves the variable unset, whatever it held before the object was made.
  ~EnvironmentKey() { unsetenv("FANART_API_KEY"); }
};

TEST(FanartConfigTest, TheProjectKeyComesFromTheKeyFileThenTheEnvironment) {
  test::TempDir resources;
  struct Case {
    const char* file;  // content of fanart-key; null: no file
    const char* environment;
    std::string key;
  };
  // The file wins when it holds a usable key; one that is blank or not valid UTF-8 is passed over
  // as if absent. Both sources are trimmed, so "  env-key  " gives "env-key" and a variable of
  // three spaces gives an empty key.
  for (const Case& c : std::vector<Case>{
           {"file-key\n", "env-key", "file-key"},
           {"  \n\t", "  env-key  ", "env-key"},
           {nullptr, "env-key", "env-key"},
           {"\xff\xfe not UTF-8", "env-key", "env-key"},
           {nullptr, "   ", ""},
           {nullptr, nullptr, ""},
       }) {
    // A null pointer cannot be turned into a std::string, so words stand in for it in the failure
    // message.
    SCOPED_TRACE(std::string(c.file ? c.file : "(no file)") + " / " +
                 (c.environment ? c.environment : "(unset)"));
    // The folder is shared by all rows, so the previous row's file must go before a "no file" row
    // is tried. On the first row there is nothing to remove, and the result is ignored.
    std::remove(resources.file("fanart-key").c_str());
    if (c.file) test::writeFile(resources.file("fanart-key"), std::string(c.file));
    EnvironmentKey environment(c.environment);
    EXPECT_EQ(FanartConfig::apiKey(resources.path()), c.key);
  }
  EnvironmentKey environment("env-key");
  // Without a resource folder there is no key file to look for, and the environment still supplies
  // the key.
  EXPECT_EQ(FanartConfig::apiKey(std::nullopt), "env-key");
}

TEST(FanartConfigTest, ThePersonalKeyIsStoredTrimmedAndRemovedByABlankBox) {
  InMemorySettingsStore settings;
  // An absent setting reads as an empty string, so callers of personalKey() need not tell missing
  // from blank.
  EXPECT_EQ(FanartConfig::personalKey(settings), "");
  FanartConfig::setPersonalKey("  my-key \n", settings);
  EXPECT_EQ(settings.string("OrvellionFanartPersonalKey"), "my-key");
  EXPECT_EQ(FanartConfig::personalKey(settings), "my-key");
  FanartConfig::setPersonalKey(" \t ", settings);
  // The entry itself must be gone, not stored as an empty string; personalKey() alone could not
  // show the difference.
  EXPECT_FALSE(settings.string("OrvellionFanartPersonalKey"));
  EXPECT_EQ(FanartConfig::personalKey(settings), "");
  // A value stored by another hand is read trimmed.
  settings.setString("OrvellionFanartPersonalKey", " other ");
  EXPECT_EQ(FanartConfig::personalKey(settings), "other");

  EXPECT_EQ(FanartConfig::personalKeyToSave(" k "), "k");
  // Blank input yields no value rather than an empty string, which keeps "nothing to save"
  // distinct from a key.
  EXPECT_FALSE(FanartConfig::personalKeyToSave("\n "));
}

TEST(FanartConfigTest, TheAlertTextsNameTheService) {
  // The service's name is passed in and expected in the title, the explanation and both tooltips,
  // while the button titles and the placeholder do without it.
  const auto t = FanartKeyPrompt::texts("fanart.tv");
  EXPECT_EQ(t.messageText, "fanart.tv Personal Key");
  EXPECT_EQ(t.informativeText,
            "Orvellion gets most covers from fanart.tv.  A personal key from your own fanart.tv "
            "account brings newly added covers sooner and helps support fanart.tv.\n\n"
            "It is optional: Orvellion finds covers without one.\n\n"
            "Get a Key\u2026 opens fanart.tv's key page in your browser.  Log in or register "
            "there and create your key; this box comes back when you return to Orvellion, "
            "ready for you to paste it.");
  EXPECT_EQ(t.fieldPlaceholder, "Paste your personal key");
  EXPECT_EQ(t.fieldToolTip, "Your fanart.tv personal key.  Leave it empty to use none.");
  EXPECT_EQ(t.saveTitle, "Save");
  EXPECT_EQ(t.cancelTitle, "Cancel");
  EXPECT_EQ(t.getKeyTitle, "Get a Key\u2026");
  EXPECT_EQ(t.getKeyToolTip,
            "Opens fanart.tv's key page in your browser.  This box comes back when you return "
            "to Orvellion, ready for the key.");
}

}  // namespace
}  // namespace orv

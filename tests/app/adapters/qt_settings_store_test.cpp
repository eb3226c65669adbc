// The settings file of the application: values survive a new store, and the
// file and its folder are the owner's alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "artwork/fanart_config.h"
#include "adapters/qt_settings_store.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

mode_t modeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

TEST(QtSettingsStoreTest, ThePersonalKeyIsKeptInAPrivateFile) {
  test::TempDir home;
  const std::string path = home.file("config/Orvellion/Orvellion.conf");
  {
    QtSettingsStore store(path);
    EXPECT_FALSE(store.string("OrvellionFanartPersonalKey"));
    FanartConfig::setPersonalKey(" my key ", store);
  }
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(modeOf(home.file("config/Orvellion")), 0700u);
  {
    QtSettingsStore again(path);
    EXPECT_EQ(FanartConfig::personalKey(again), "my key");
    // A file opened wider by another hand is made private again on the next write.
    ::chmod(path.c_str(), 0644);
    again.setString("OrvellionMusicCopies", "1");
    EXPECT_EQ(modeOf(path), 0600u);
    FanartConfig::setPersonalKey("  ", again);
    EXPECT_FALSE(again.string("OrvellionFanartPersonalKey"));
    EXPECT_EQ(again.string("OrvellionMusicCopies"), "1");
  }
}

TEST(QtSettingsStoreTest, TheFileLivesInTheUsersConfigFolder) {
  setenv("XDG_CONFIG_HOME", "/tmp/orv-config-test", 1);
  EXPECT_EQ(QtSettingsStore::defaultPath(), "/tmp/orv-config-test/Orvellion/Orvellion.conf");
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  const auto path = QtSettingsStore::defaultPath();
  ASSERT_TRUE(path);
  EXPECT_TRUE(path->ends_with("/.config/Orvellion/Orvellion.conf"));
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace orv

#include "shell/platform_choice.h"

#include <gtest/gtest.h>

#include <map>

namespace orv {
namespace {

struct Case {
  const char* what;
  std::map<std::string, std::string> environment;
  std::vector<std::string> arguments;
  std::optional<std::string> expected;
};

TEST(PlatformChoice, AWaylandSessionWithAnXServerRunsOnItUnlessThePersonChose) {
  const std::map<std::string, std::string> wayland{
      {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}};
  auto with = [&wayland](std::map<std::string, std::string> changes) {
    auto out = wayland;
    for (auto& [name, value] : changes) out[name] = value;
    return out;
  };
  const Case cases[] = {
      {"Wayland with XWayland", wayland, {"orvellion"}, "xcb;wayland"},
      {"files given", wayland, {"orvellion", "/music/a.flac"}, "xcb;wayland"},
      {"only the session type says Wayland",
       {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":1"}},
       {"orvellion"},
       "xcb;wayland"},
      {"only the Wayland socket",
       {{"WAYLAND_DISPLAY", "wayland-1"}, {"DISPLAY", ":1"}},
       {"orvellion"},
       "xcb;wayland"},
      {"an X session",
       {{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}},
       {"orvellion"},
       std::nullopt},
      {"no X server", with({{"DISPLAY", ""}}), {"orvellion"}, std::nullopt},
      {"chosen: Wayland", with({{"QT_QPA_PLATFORM", "wayland"}}), {"orvellion"}, std::nullopt},
      {"chosen: X", with({{"QT_QPA_PLATFORM", "xcb"}}), {"orvellion"}, std::nullopt},
      {"an empty choice is none", with({{"QT_QPA_PLATFORM", ""}}), {"orvellion"}, "xcb;wayland"},
      {"chosen on the command line", wayland, {"orvellion", "-platform", "wayland"}, std::nullopt},
      {"chosen with two dashes", wayland, {"orvellion", "--platform", "wayland"}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto environment = [&c](const std::string& name) -> std::optional<std::string> {
      const auto found = c.environment.find(name);
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(PlatformChoice::preferred(environment, c.arguments), c.expected) << c.what;
  }
}

TEST(PlatformChoice, TheChoiceGoesToQtRightAfterTheProgramsName) {
  char name[] = "orvellion", file[] = "/music/a.flac";
  char* argv[] = {name, file, nullptr};
  const auto session = [](const std::string& name) -> std::optional<std::string> {
    if (name == "WAYLAND_DISPLAY") return "wayland-0";
    if (name == "DISPLAY") return ":0";
    return std::nullopt;
  };
  PlatformChoice::QtArguments chosen(2, argv, session);
  ASSERT_EQ(chosen.count(), 4);
  EXPECT_STREQ(chosen.values()[0], "orvellion");
  EXPECT_STREQ(chosen.values()[1], "-platform");
  EXPECT_STREQ(chosen.values()[2], "xcb;wayland");
  EXPECT_EQ(chosen.values()[3], file);
  EXPECT_EQ(chosen.values()[4], nullptr);

  PlatformChoice::QtArguments left(2, argv, [](const std::string&) { return std::nullopt; });
  ASSERT_EQ(left.count(), 2);
  EXPECT_EQ(left.values()[1], file);
  EXPECT_EQ(left.values()[2], nullptr);
}

}  // namespace
}  // namespace orv

// Which renderer names in the environment the window keeps, and which leave
// it to find out whether OpenGL starts.
#include "views/scene_graph_choice.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(SceneGraphChoiceTest, OnlyARendererQtKnowsSkipsTheOpenGLProbe) {
  using Value = std::optional<QByteArray>;
  struct Case {
    Value quick, rhi;
    bool known;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, false},
      // Qt's own adaptations, its default named, and its plugin.
      {"software", std::nullopt, true},
      {"softwarecontext", std::nullopt, true},
      {"rhi", std::nullopt, true},
      {"openvg", std::nullopt, true},
      // Empty, unknown or miswritten: Qt goes on with its default.
      {"", std::nullopt, false},
      {"opengl", std::nullopt, false},
      {"Software", std::nullopt, false},
      {"software ", std::nullopt, false},
      // The graphics interfaces Qt's renderer can use.
      {std::nullopt, "opengl", true},
      {std::nullopt, "gl", true},
      {std::nullopt, "gles2", true},
      {std::nullopt, "vulkan", true},
      {std::nullopt, "metal", true},
      {std::nullopt, "d3d11", true},
      {std::nullopt, "d3d", true},
      {std::nullopt, "null", true},
      {std::nullopt, "", false},
      {std::nullopt, "OpenGL", false},
      {std::nullopt, "software", false},
      // One known name is enough, whichever variable holds it.
      {"", "vulkan", true},
      {"software", "bogus", true},
      {"bogus", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SceneGraphChoice::namesKnownRenderer(c.quick, c.rhi), c.known)
        << "QT_QUICK_BACKEND=" << c.quick.value_or("(unset)").constData()
        << " QSG_RHI_BACKEND=" << c.rhi.value_or("(unset)").constData();
}

}  // namespace
}  // namespace orv

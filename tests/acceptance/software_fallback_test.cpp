// The window on a desktop whose OpenGL Qt cannot use: it is drawn by Qt's
// software renderer, chosen by the application itself, instead of ending in
// a fatal error or showing nothing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app_driver.h"
#include "testlib/temp_dir.h"

namespace orv::test {
namespace {

TEST(SoftwareFallback, WithoutOpenGLTheWindowIsStillDrawn) {
  TempDir root;
  AppDriver app(root.file("user"));
  // Qt's X platform without any OpenGL integration: no context can start.
  app.setVariable("QT_XCB_GL_INTEGRATION", "none");
  ASSERT_TRUE(app.start({})) << app.problem();
  ASSERT_TRUE(app.waitFor([&] { return app.first("emptyMessage").has_value(); }, 30000))
      << app.problem();
  const char* shots = std::getenv("ORV_SHOTS_FOLDER");
  const std::string folder = shots ? shots : ORV_SHOTS_DEFAULT;
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(app.shot(folder + "/software-renderer.png"));
  EXPECT_EQ(app.first("emptyMessage")->text,
            "Drag audio files here, or click Add Music / Scan above");
  EXPECT_TRUE(app.quit()) << app.problem();
  EXPECT_NE(app.problem().find("drawn by the software renderer"), std::string::npos)
      << app.problem();
}

}  // namespace
}  // namespace orv::test

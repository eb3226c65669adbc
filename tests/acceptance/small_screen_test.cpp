// The window on a small laptop's 1024 × 600 screen, framed by a window
// manager as on a person's desktop: the whole frame, its title bar with the
// buttons that close and minimize the window included, lies on the screen.

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

#include "app_driver.h"
#include "testlib/temp_dir.h"

namespace orv::test {
namespace {

// The numbers after the "=" of an xprop answer ("NAME(CARDINAL) = 1, 2").
std::vector<int> propertyNumbers(const std::string& answer) {
  std::vector<int> out;
  const auto equals = answer.find('=');
  if (equals == std::string::npos) return out;
  for (const QString& part :
       QString::fromStdString(answer.substr(equals + 1)).split(',', Qt::SkipEmptyParts))
    out.push_back(part.trimmed().toInt());
  return out;
}

// The shown main window's frame as the X server places it: the window with
// the frame extents the window manager gives it.
struct Framed {
  QRect frame;
  int titleBar = 0;
};

std::optional<Framed> framedMainWindow(const XDisplay& display) {
  std::string ids;
  if (display.run({"xdotool", "search", "--onlyvisible", "--name", "^Orvellion$"}, &ids) != 0)
    return std::nullopt;
  std::istringstream lines(ids);
  std::string id;
  if (!std::getline(lines, id) || id.empty()) return std::nullopt;
  std::string info, extents;
  if (display.run({"xwininfo", "-id", id}, &info) != 0) return std::nullopt;
  if (display.run({"xprop", "-id", id, "_NET_FRAME_EXTENTS"}, &extents) != 0) return std::nullopt;
  auto value = [&info](const char* label) -> std::optional<int> {
    const QRegularExpression line(QString(label) + R"(:\s*(-?\d+))");
    const auto match = line.match(QString::fromStdString(info));
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1).toInt();
  };
  const auto x = value("Absolute upper-left X"), y = value("Absolute upper-left Y");
  const auto w = value("Width"), h = value("Height");
  const std::vector<int> margins = propertyNumbers(extents);  // left, right, top, bottom
  if (!x || !y || !w || !h || margins.size() != 4) return std::nullopt;
  Framed out;
  out.frame = QRect(*x - margins[0], *y - margins[2], *w + margins[0] + margins[1],
                    *h + margins[2] + margins[3]);
  out.titleBar = margins[2];
  return out;
}

// Starts the application on a `width` × `height` screen framed by the window
// manager and checks that the whole frame lies in the work area; the screen's
// picture is saved as `shot`.
void expectTheFramedWindowFits(int width, int height, const std::string& shot) {
  TempDir root;
  AppDriver app(root.file("user"), width, height);
  ASSERT_TRUE(app.display().startWindowManager()) << app.display().problem();
  std::string workArea;
  ASSERT_EQ(app.display().run({"xprop", "-root", "_NET_WORKAREA"}, &workArea), 0);
  const std::vector<int> area = propertyNumbers(workArea);
  ASSERT_GE(area.size(), 4u) << workArea;
  const QRect available(area[0], area[1], area[2], area[3]);
  ASSERT_TRUE(app.start({})) << app.problem();

  // The manager frames the window once it is shown; the window then fits
  // itself into the screen.
  std::optional<Framed> framed;
  const bool inside = app.waitFor(
      [&] {
        framed = framedMainWindow(app.display());
        return framed && available.contains(framed->frame);
      },
      30000);
  ASSERT_TRUE(framed) << "no framed window";
  const QRect& f = framed->frame;
  EXPECT_TRUE(inside) << "frame " << f.x() << "," << f.y() << " " << f.width() << "x" << f.height()
                      << " on " << available.width() << "x" << available.height();
  EXPECT_GT(framed->titleBar, 0) << "the window manager gave the window a title bar";
  // The window's commands at the right edge show whole.
  const QJsonObject window = app.window();
  const int contentRight = window["contentX"].toInt() + window["contentW"].toInt();
  for (const char* name : {"clear", "applyAll"}) {
    const auto item = app.first(name);
    ASSERT_TRUE(item) << name;
    EXPECT_LE(window["contentX"].toInt() + item->x + item->w, available.right() + 1) << name;
    EXPECT_LE(item->x + item->w, contentRight - window["contentX"].toInt()) << name;
  }
  const char* shots = std::getenv("ORV_SHOTS_FOLDER");
  const std::string folder = shots ? shots : ORV_SHOTS_DEFAULT;
  std::filesystem::create_directories(folder);
  app.display().grab(folder + "/" + shot);
  EXPECT_TRUE(app.quit()) << app.problem();
}

TEST(SmallScreen, TheFramedWindowWithItsTitleBarFitsA1024By600Screen) {
  expectTheFramedWindowFits(1024, 600, "small-screen.png");
}

// A 1920 × 1080 screen at 200 %: narrower than the window's first width
// shrunk to the screen, and no wider than its content's minimum.
TEST(SmallScreen, TheWholeWindowShowsOnA960By540Screen) {
  expectTheFramedWindowFits(960, 540, "small-screen-960.png");
}

}  // namespace
}  // namespace orv::test

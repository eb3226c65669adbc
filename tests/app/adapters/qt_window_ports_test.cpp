// The window's own panels and its screen, as a person uses them.
#include "adapters/qt_window_ports.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QTemporaryFile>
#include <QTest>
#include <QTreeView>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "controller/match_review_controller.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

// The application of one test, offscreen on two screens side by side.
class TwoScreenApp {
 public:
  TwoScreenApp() {
    if (screens_.open()) {
      screens_.write(R"({"screens": [
        {"name": "wide", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96,
         "logicalBaseDpi": 96, "dpr": 1},
        {"name": "small", "x": 1920, "y": 0, "width": 1280, "height": 720, "logicalDpi": 96,
         "logicalBaseDpi": 96, "dpr": 1}]})");
      screens_.flush();
      setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens_.fileName()).toUtf8(), 1);
    }
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }

 private:
  QTemporaryFile screens_;
  int argc_ = 1;
  char name_[13] = "orv_test_app";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

QFileDialog* openPanel(QWidget& window) {
  for (int i = 0; i < 100; ++i) {
    for (auto* dialog : window.findChildren<QFileDialog*>())
      if (dialog->isVisible()) return dialog;
    QTest::qWait(10);
  }
  return nullptr;
}

// Waits until the panel lists `folder`, then clicks each named entry with
// Ctrl held, as a person picks several.
void pickEntries(QFileDialog& panel, const std::string& folder, const QStringList& names) {
  auto* list = panel.findChild<QListView*>("listView");
  ASSERT_TRUE(list);
  auto* files = panel.findChild<QFileSystemModel*>();
  ASSERT_TRUE(files);
  const QModelIndex parent = files->index(QString::fromStdString(folder));
  ASSERT_TRUE(QTest::qWaitFor([&] { return files->rowCount(parent) >= names.size(); }, 5000));
  auto* shown = qobject_cast<QSortFilterProxyModel*>(list->model());
  for (const QString& name : names) {
    QModelIndex at = files->index(QString::fromStdString(folder) + "/" + name);
    if (shown) at = shown->mapFromSource(at);
    ASSERT_TRUE(at.isValid()) << name.toStdString();
    list->scrollTo(at);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualRect(at).center());
  }
}

QPushButton* acceptButton(QFileDialog& panel) {
  auto* box = panel.findChild<QDialogButtonBox*>("buttonBox");
  if (!box) return nullptr;
  for (auto role : {QDialogButtonBox::Open, QDialogButtonBox::Save})
    if (auto* button = box->button(role)) return button;
  return nullptr;
}

TEST(QtOpenPanelTest, AddMusicChoosesAFolderAndAFileTogether) {
  TwoScreenApp app;
  test::TempDir root;
  std::filesystem::create_directories(root.file("Album"));
  std::ofstream(root.file("Album/song.mp3")) << "x";
  std::ofstream(root.file("single.flac")) << "x";
  std::ofstream(root.file("notes.txt")) << "x";
  QWidget window;
  window.resize(900, 700);
  window.show();
  QtOpenPanel panels(window);

  // The request of the Add Music command.
  OpenPanelRequest request;
  request.message = "Choose audio files or a folder to identify and tag.";
  request.extensions = {"mp3", "flac"};
  request.startFolder = root.path();
  std::optional<std::vector<std::string>> chosen;
  panels.choose(request, [&](std::vector<std::string> paths) { chosen = std::move(paths); });
  QFileDialog* panel = openPanel(window);
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
  EXPECT_EQ(panel->directory().absolutePath().toStdString(), root.path());

  pickEntries(*panel, root.path(), {"Album", "single.flac"});
  QPushButton* open = acceptButton(*panel);
  ASSERT_TRUE(open);
  ASSERT_TRUE(open->isEnabled());
  QTest::mouseClick(open, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.has_value(); }, 5000));
  std::vector<std::string> paths = *chosen;
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{root.file("Album"), root.file("single.flac")}));
}

TEST(QtOpenPanelTest, APanelOpensInItsFolderWithItsFilterAndCancelChoosesNothing) {
  TwoScreenApp app;
  test::TempDir root;
  QWidget window;
  window.show();
  // A song of about a megabyte, whose size and type the panel shows.
  std::ofstream(root.file("song.m4a")) << std::string(1048000, 'x');
  QtOpenPanel panels(window);
  OpenPanelRequest request;
  // The message names a song, which may look like markup, and may be long.
  request.message =
      "Choose a picture, or a song whose cover you want, for \u201C<b>Bold</b> & Co: Symphony No. "
      "5 in C minor, Op. 67: I. Allegro con brio (Live at the Royal Albert Hall, 1987)\u201D.";
  request.chooseFolders = false;
  request.multiple = false;
  request.extensions = {"jpg", "png", "m4a"};
  request.filterName = "Pictures";
  request.startFolder = root.path();
  std::optional<std::vector<std::string>> chosen;
  panels.choose(request, [&](std::vector<std::string> paths) { chosen = std::move(paths); });
  QFileDialog* panel = openPanel(window);
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->directory().absolutePath().toStdString(), root.path());
  EXPECT_EQ(panel->nameFilters(), QStringList{"Pictures (*.jpg *.png *.m4a)"});
  EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFile);
  auto* lookIn = panel->findChild<QLabel*>("lookInLabel");
  ASSERT_TRUE(lookIn);
  EXPECT_EQ(lookIn->textFormat(), Qt::PlainText);
  EXPECT_EQ(lookIn->text().toStdString(), request.message);
  // The long message leaves the filter its width; the columns show what
  // they hold once the folder is listed.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
  auto* filter = panel->findChild<QComboBox*>("fileTypeCombo");
  ASSERT_TRUE(filter);
  EXPECT_GE(filter->width(), panel->width() / 3);
  EXPECT_GE(filter->width(), filter->fontMetrics().horizontalAdvance(filter->currentText()));
  auto* tree = panel->findChild<QTreeView*>("treeView");
  ASSERT_TRUE(tree);
  const QAbstractItemView* rows = tree;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (int column = 1; column < tree->header()->count(); ++column)
          if (tree->columnWidth(column) < rows->sizeHintForColumn(column)) return false;
        return tree->model()->rowCount(tree->rootIndex()) > 0;
      },
      5000));
  QTest::keyClick(panel, Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return chosen.has_value(); }, 5000));
  EXPECT_TRUE(chosen->empty());
}

// A copied path is its own bytes as plain text (a name need not be UTF-8,
// and read as text it would name another file), with its link beside it for
// programs that take files; an address is plain text.
TEST(QtClipboardTest, APathIsCopiedAsItsOwnBytesWithItsLink) {
  TwoScreenApp app;
  QClipboard* desktop = QGuiApplication::clipboard();
  ASSERT_NE(desktop, nullptr);
  QtClipboard clipboard;
  clipboard.setPath("/music/caf\xe9 1.mp3");
  const QMimeData* copied = desktop->mimeData();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->data("text/plain"), "/music/caf\xe9 1.mp3");
  EXPECT_EQ(copied->data("text/uri-list"), "file:///music/caf%E9%201.mp3\r\n");

  clipboard.setText("https://music.example.com/song/caf\xc3\xa9");
  EXPECT_EQ(desktop->text(), QString::fromUtf8("https://music.example.com/song/caf\xc3\xa9"));
  EXPECT_FALSE(desktop->mimeData()->hasUrls());
}

TEST(QtScreensTest, TheContentHeightCountsTheMenuBarAndFollowsTheScreen) {
  TwoScreenApp app;
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_EQ(screens.size(), 2);
  QMainWindow window;
  window.menuBar()->addMenu("Edit");
  window.setCentralWidget(new QWidget);
  window.resize(1100, 600);
  QtScreens port(window);
  int told = 0;
  port.watch([&] { ++told; });

  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_GE(told, 1) << "measured when shown";
  const int shown = told;
  const int bar = window.menuBar()->height();
  ASSERT_GT(bar, 0);
  const int frame = window.frameGeometry().height() - window.geometry().height();
  QScreen* now = window.screen();
  EXPECT_EQ(port.availableContentHeight(), now->availableGeometry().height() - frame - bar);

  QScreen* other = screens[0] == now ? screens[1] : screens[0];
  window.windowHandle()->setScreen(other);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.screen() == other; }, 2000));
  EXPECT_GT(told, shown) << "measured again on another screen";
  EXPECT_EQ(port.availableContentHeight(), other->availableGeometry().height() - frame - bar);
  EXPECT_NE(now->availableGeometry().height(), other->availableGeometry().height());
}

TEST(QtScreensTest, AFrameOffTheAvailableAreaIsFittedToItVertically) {
  struct Case {
    QRect frame;
    std::optional<QRect> fitted;
  };
  const QRect area(0, 30, 1920, 1000);  // below a top panel
  const Case cases[] = {
      {{100, 100, 1100, 700}, std::nullopt},
      {{100, 30, 1100, 1000}, std::nullopt},
      // Partly below: raised until its bottom meets the area's.
      {{100, 600, 1100, 700}, QRect(100, 330, 1100, 700)},
      // Partly above: lowered until its top meets the area's.
      {{-50, 0, 1100, 700}, QRect(-50, 30, 1100, 700)},
      // Taller than the area: as tall as the area, inside it.
      {{100, 200, 1100, 1200}, QRect(100, 30, 1100, 1000)},
      {{100, -300, 1100, 1200}, QRect(100, 30, 1100, 1000)},
      // Only its width off the screen: left alone.
      {{1500, 100, 1100, 700}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QtScreens::fittedFrame(c.frame, area), c.fitted)
        << c.frame.x() << "," << c.frame.y() << " " << c.frame.width() << "x" << c.frame.height();
}

// Wayland tells no work area: the screen's whole size stands for it, yet the
// desktop's bars and docks take part of it. The content leaves room for them
// (a window as tall as the screen is taller than what the desktop gives it
// maximized), and the window is left where the desktop placed it.
TEST(QtScreensTest, WithoutAWorkAreaTheWindowLeavesRoomForPanelsWhereTheDesktopPlacedIt) {
  TwoScreenApp app;
  QMainWindow window;
  window.menuBar()->addMenu("Edit");
  window.setCentralWidget(new QWidget);
  window.resize(1100, 1000);
  window.move(100, 40);
  QtScreens untold(window, false);
  QtScreens told(window, true);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QRect screen = window.screen()->availableGeometry();
  ASSERT_EQ(screen.height(), 1080);
  EXPECT_EQ(*told.availableContentHeight() - *untold.availableContentHeight(),
            QtScreens::untoldPanelRoom);
  EXPECT_LE(*untold.availableContentHeight() + window.menuBar()->height(),
            screen.height() - QtScreens::untoldPanelRoom);

  const QPoint placed = window.pos();
  untold.fitWindowSoon();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return window.frameGeometry().height() == screen.height() - QtScreens::untoldPanelRoom;
      },
      2000))
      << window.frameGeometry().height();
  EXPECT_EQ(window.pos(), placed);
}

// The review controller fits its window into the screen once the window is
// built and again whenever it goes to another screen.
TEST(QtScreensTest, TheControllersWindowIsFittedWhenBuiltAndAfterAScreenChange) {
  TwoScreenApp app;
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_EQ(screens.size(), 2);
  QScreen* wide = screens[0]->geometry().height() == 1080 ? screens[0] : screens[1];
  QScreen* small = wide == screens[0] ? screens[1] : screens[0];
  QMainWindow window;
  window.setCentralWidget(new QWidget);
  window.resize(1100, 800);
  // Its bottom lies below the wide screen.
  window.move(100, 500);
  window.setScreen(wide);
  QtScreens port(window);
  MatchReviewController::Dependencies dependencies;
  dependencies.makePipeline = [](const auto&) { return MatchPipeline(MatchPipeline::Parts{}); };
  MatchReviewController::Ports ports;
  ports.screens = &port;
  MatchReviewController controller(std::move(dependencies), ports);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  const QRect area = wide->availableGeometry();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return window.frameGeometry().bottom() == area.bottom(); }, 2000))
      << window.frameGeometry().y() << " + " << window.frameGeometry().height();
  EXPECT_EQ(window.frameGeometry().x(), 100);
  EXPECT_EQ(window.size(), QSize(1100, 800)) << "it fits: only moved";

  // On the smaller screen the window is cut to its height and lies inside it.
  window.windowHandle()->setScreen(small);
  const QRect other = small->availableGeometry();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return window.frameGeometry().height() == other.height(); }, 2000))
      << window.frameGeometry().height();
  EXPECT_EQ(window.frameGeometry().y(), other.y());
  EXPECT_EQ(window.frameGeometry().x(), 100);
  EXPECT_EQ(window.width(), 1100);
}

}  // namespace
}  // namespace orv

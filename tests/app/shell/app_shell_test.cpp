/*
 * Checks the application shell from its start to its diagnostics: the window's size and place,
 * files opened early, keyboard focus around dialogs, the menus and undo. The ShellTest cases share
 * the fixture's settings, shell and recording controller; what they put into the settings must be
 * there before start(), and the controller is used only after it. The plain TEST cases call the
 * frame arithmetic, the settings clean-up and the menus directly, without a running shell.
 */
#include "shell/app_shell.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QSysInfo>
#include <QTest>

#include "shell/app_menus.h"
#include "shell/legacy_defaults.h"
#include "shell/personal_key_box.h"
#include "shell/updater_controller.h"
#include "shell/window_frame.h"
#include "shell_fixture.h"

namespace orv {
namespace {

TEST_F(ShellTest, StartsWithItsWindowAndRemovesOldSettings) {
  // Two leftovers of the old layout and one key still in use, so the start has to remove the first
  // two and spare the third.
  settings.setString("OrvellionPotentialsCollapsed", "1");
  settings.setString("NSTableView Supports v2 OrvellionReviewColumnsV2", "x");
  settings.setString("OrvellionFanartPersonalKey", "mine");
  // A spill folder of a process that no longer runs.
  const QString stale = cache.path() + "/Orvellion/ArtSpill/999999999";
  ASSERT_TRUE(QDir().mkpath(stale));

  start();
  MainWindow* window = shell->window();
  ASSERT_TRUE(window);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  EXPECT_EQ(window->windowTitle(), "Orvellion");
  EXPECT_EQ(window->size(), QSize(1100, 660));
  const QRect free = window->screen()->availableGeometry();
  // Centred (the offscreen frame adds a margin of a few pixels).
  EXPECT_LE((window->geometry().center() - free.center()).manhattanLength(), 8);
  EXPECT_EQ(window->minimumSize(), QSize(820, 520));
  EXPECT_FALSE(QDir(stale).exists());
  EXPECT_FALSE(settings.string("OrvellionPotentialsCollapsed"));
  EXPECT_FALSE(settings.string("NSTableView Supports v2 OrvellionReviewColumnsV2"));
  EXPECT_EQ(settings.string("OrvellionFanartPersonalKey"), "mine");
  // Dark whatever the desktop says.
  EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 80);
}

TEST(LegacyDefaults, RemovesTheHeldKeysInListOrder) {
  InMemorySettingsStore store;
  EXPECT_TRUE(LegacyDefaults::removeClassicLayoutLeftovers(store).empty());
  // The column key goes in first and also sorts first by name, yet it is reported second. The
  // result therefore follows the class's own list, not the store's order. The window frame's key
  // is not on that list and stays.
  store.setString("NSTableView Columns v3 OrvellionReviewColumnsV2", "a");
  store.setString("OrvellionPotentialsCollapsed", "b");
  store.setString("OrvellionMainWindow", "c");
  EXPECT_EQ(LegacyDefaults::removeClassicLayoutLeftovers(store),
            (std::vector<std::string>{"OrvellionPotentialsCollapsed",
                                      "NSTableView Columns v3 OrvellionReviewColumnsV2"}));
  EXPECT_EQ(store.string("OrvellionMainWindow"), "c");
}

TEST_F(ShellTest, TheFrameIsSavedAndASavedFrameLargerThanTheScreenIsClamped) {
  // The text holds x, y, width and height. Both 1600 and 1000 are over the limits, so both sides
  // shrink.
  settings.setString("OrvellionMainWindow", "0 0 1600 1000");
  start();
  MainWindow* window = shell->window();
  // On the 1920 × 1080 test screen: 1280 × 860 at most, centred.
  ASSERT_EQ(window->screen()->availableGeometry(), QRect(0, 0, 1920, 1080));
  EXPECT_EQ(window->size(), QSize(1280, 860));
  // QRect takes its centre from the last pixels, 1919 and 1079, halved and rounded down: 959 and
  // 539.
  EXPECT_LE((window->geometry().center() - QPoint(959, 539)).manhattanLength(), 8);

  window->resize(900, 600);
  window->close();
  // Read after the close, by which time the new size must have replaced the 1600 × 1000 text.
  auto saved = WindowFrame::parseFrameText(*settings.string("OrvellionMainWindow"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->size(), QSize(900, 600));
}

TEST(WindowFrame, ShrinksOnlyWhatIsTooLargeAndCentresIt) {
  const QRectF screen(0, 25, 1440, 875);
  struct Case {
    QRectF frame;
    std::optional<QRectF> expected;
  };
  // No value means the frame is left alone. On this screen the height limit is 787.5, nine tenths
  // of 875, and the width limit is 1280. The first frame is cut on both sides and centred: x is
  // (1440 - 1280) / 2 = 80, y is 25 + (875 - 787.5) / 2 = 68.75. The third keeps its width of
  // 1000, which fits, but is centred too, at x = 220.
  const Case cases[] = {
      {{100, 100, 1600, 1000}, QRectF(80, 25 + 43.75, 1280, 787.5)},
      {{10, 30, 1100, 660}, std::nullopt},
      {{300, 40, 1000, 1000}, QRectF(220, 25 + 43.75, 1000, 787.5)},
      {{0, 0, 200, 100}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(WindowFrame::saneFrame(c.frame, screen), c.expected);
  // A screen larger than the fixed limits: at most 1280 × 860.
  EXPECT_EQ(WindowFrame::saneFrame({0, 0, 3000, 2000}, {0, 0, 2560, 1440}),
            QRectF(640, 290, 1280, 860));
}

TEST(WindowFrame, FrameTextReadsBackAndRejectsOtherTexts) {
  // A negative x must survive, since a window can hang over the left edge or stand on a screen to
  // the left.
  EXPECT_EQ(WindowFrame::parseFrameText(WindowFrame::frameText(QRect(-20, 40, 900, 600))),
            QRect(-20, 40, 900, 600));
  // Too few or too many numbers, words in place of numbers, and a width or height that is not
  // positive.
  for (const char* bad : {"", "1 2 3", "1 2 3 4 5", "a b c d", "0 0 0 600", "0 0 900 -1"})
    EXPECT_FALSE(WindowFrame::parseFrameText(bad)) << bad;
}

TEST_F(ShellTest, FilesOpenedBeforeTheControllerWaitAndFollowInOrder) {
  shell->open({"/music/a.mp3", "/music/b.flac"});
  shell->open({"/music/c"});
  // Counts paths, not calls: two from the first open and one from the second.
  EXPECT_EQ(shell->waitingOpenedSongs().size(), 3);
  start();
  ASSERT_TRUE(controller);
  EXPECT_EQ(controller->enqueued,
            (std::vector<std::string>{"/music/a.mp3", "/music/b.flac", "/music/c"}));
  EXPECT_TRUE(shell->waitingOpenedSongs().isEmpty());

  // With the controller there, a path no longer waits but reaches it within the call.
  shell->open({"/music/d.m4a"});
  EXPECT_EQ(controller->enqueued.back(), "/music/d.m4a");
}

TEST_F(ShellTest, SongsOpenedWhileTheWindowIsMinimizedBringItBackActive) {
  start();
  MainWindow* window = shell->window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  // Minimized from a normal and from a maximized window: it comes back as it was.
  for (const Qt::WindowState before : {Qt::WindowNoState, Qt::WindowMaximized}) {
    window->setWindowState(before);
    window->showMinimized();
    ASSERT_TRUE(window->isMinimized());
    // Another window takes the activation first, so that the window being active at the end can
    // only come from opening the song.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    shell->open({"/music/e.mp3"});  // from the file manager or a second launch
    EXPECT_FALSE(window->isMinimized());
    // Only the maximized bit is compared, because the state also carries bits such as the active
    // one that change along the way.
    EXPECT_EQ(window->windowState() & Qt::WindowMaximized, before & Qt::WindowMaximized);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
  }
  EXPECT_EQ(controller->enqueued.size(), 2u);
}

TEST_F(ShellTest, ASavedFrameOnNoScreenComesBackOntoTheScreen) {
  // Saved on a second screen that is gone now.
  settings.setString("OrvellionMainWindow", "2400 300 900 600");
  start();
  MainWindow* window = shell->window();
  const QRect free = window->screen()->availableGeometry();
  // Checks the frame with its decorations, so the title bar is on the screen as well. The size
  // fits and is kept; only the position changes.
  EXPECT_TRUE(free.contains(window->frameGeometry())) << window->frameGeometry().x();
  EXPECT_EQ(window->size(), QSize(900, 600));
}

TEST(WindowFrame, AFrameOnNoScreenIsCentredOnThePrimaryOne) {
  const std::vector<QRect> screens{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  struct Case {
    QRect frame;
    std::optional<QPoint> expected;
  };
  // No value means the frame stays where it is. A lost one is centred on the first screen: x is
  // (1920 - 900) / 2 = 510 and y is (1080 - 600) / 2 = 240, even when the second screen was
  // nearer.
  const Case cases[] = {
      {{100, 100, 900, 600}, std::nullopt},
      {{2000, 100, 900, 600}, std::nullopt},       // on the second screen
      {{1880, 100, 900, 600}, std::nullopt},       // across both
      {{-850, 100, 900, 600}, std::nullopt},       // 50 pixels showing: still reachable
      {{-880, 100, 900, 600}, QPoint(510, 240)},   // 20 pixels showing: lost
      {{3300, 100, 900, 600}, QPoint(510, 240)},   // right of every screen
      {{100, -2000, 900, 600}, QPoint(510, 240)},  // above
  };
  for (const auto& c : cases)
    EXPECT_EQ(WindowFrame::placeOnScreens(c.frame, screens), c.expected) << c.frame.x();
  // Without any screen there is nowhere to move the frame, so it is left as it is.
  EXPECT_FALSE(WindowFrame::placeOnScreens({5000, 0, 900, 600}, {}));
}

TEST_F(ShellTest, TheWindowIsNeverSmallerThanItsContentWithTheMenuBar) {
  start();
  MainWindow* window = shell->window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  EXPECT_EQ(window->minimumSize(), QSize(820, 520));
  // The review list asks for 940 × 580 on a large screen, 940 × 400 on a small one.
  for (const int height : {580, 400}) {
    window->centralWidget()->setMinimumSize(940, height);
    // Lets the event loop deliver the layout change before the window's minimum is read.
    QTest::qWait(20);
    const int bar = window->menuBar()->sizeHint().height();
    ASSERT_GT(bar, 0);
    // The menu bar takes its height out of the window, so it is added to what the content asks
    // for. With a bar of 22 pixels, 580 gives 602, while 400 gives 422 and the floor of 520 holds.
    EXPECT_EQ(window->minimumSize(), QSize(940, std::max(520, height + bar))) << height;
  }
}

TEST_F(ShellTest, AQuietStartShowsTheWindowWithoutTakingTheFocus) {
  start(true);
  EXPECT_TRUE(shell->window()->isVisible());
  EXPECT_TRUE(shell->window()->testAttribute(Qt::WA_ShowWithoutActivating));
}

// A sheet that closes hands the keys back to the window's content (where no
// window manager does so, the road shows it); one that the program closes
// while the person is in another window leaves the keys there.
TEST_F(ShellTest, TheKeysComeBackToTheContentOnlyFromADialogThatHadThem) {
  start();
  MainWindow& window = *shell->window();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QWidget* content = window.centralWidget();
  content->setFocusPolicy(Qt::StrongFocus);
  content->setFocus();
  const auto openSheet = [&] {
    auto* box = new QMessageBox(QMessageBox::Warning, "Sheet", "Text", QMessageBox::Ok, &window);
    // The box deletes itself once closed, so the returned pointer must not be used after that.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return box;
  };

  QMessageBox* sheet = openSheet();
  ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
  // Escape closes this box because its single button, Ok, also serves as the escape button.
  QTest::keyClick(sheet, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.isActiveWindow() && content->hasFocus(); }));

  // A box the program closes by itself (a run's progress) after the person
  // went on in another window.
  auto* box = new QDialog(&window);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(box));
  QWidget other;
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  // Ends the box from code, with no key or click that could activate the main window by itself.
  box->done(QDialog::Accepted);
  // A fixed wait, because the checks below expect nothing to change; waiting for a condition that
  // already holds would return before a late activation could show itself.
  QTest::qWait(50);
  EXPECT_TRUE(other.isActiveWindow());
  EXPECT_FALSE(window.isActiveWindow());
}

TEST_F(ShellTest, AnAlertAskedBeforeTheWindowShowsHasTheKeysOnceItDoes) {
  // Songs opened at start whose first run tells the user something at once.
  QPointer<QMessageBox> alert;
  // Replaces the fixture's shell by one whose controller factory opens an alert at once, while the
  // window is not yet shown.
  shell = std::make_unique<AppShell>(settings, [&](MainWindow& window) {
    auto made = std::make_unique<RecordingController>(window);
    controller = made.get();
    alert = new QMessageBox(QMessageBox::Warning, "Service addresses need https", "Text",
                            QMessageBox::Ok, &window);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
    return made;
  });
  start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(shell->window()));
  ASSERT_TRUE(alert);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return alert && QGuiApplication::focusWindow() == alert->windowHandle(); }));
  // Sent to whichever window has the focus, not to the alert by name, so the alert closes only if
  // it really has the keys.
  QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !alert; }));
  EXPECT_TRUE(QTest::qWaitFor([&] { return shell->window()->isActiveWindow(); }));
}

// Writes separators as a dash, so one comparison covers the items, their order and their grouping.
QStringList titles(const QList<QAction*>& actions) {
  QStringList out;
  for (QAction* a : actions) out << (a->isSeparator() ? QString("-") : a->text());
  return out;
}

TEST_F(ShellTest, TheMenusHoldTheirItemsOnceAndNoMusicCommand) {
  start();
  QMenuBar& bar = *shell->window()->menuBar();
  EXPECT_EQ(titles(bar.actions()), (QStringList{"Orvellion", "Edit", "Window", "Help"}));
  QMenu& app = *bar.actions()[0]->menu();
  const QStringList appItems{"About Orvellion",
                             "Check for Updates\u2026",
                             "fanart.tv Personal Key\u2026",
                             "AcoustID Key\u2026",
                             "-",
                             "Hide Orvellion",
                             "-",
                             "Quit Orvellion"};
  EXPECT_EQ(titles(app.actions()), appItems);
  EXPECT_EQ(titles(bar.actions()[1]->menu()->actions()),
            (QStringList{"Undo", "Redo", "-", "Cut", "Copy", "Paste", "Select All"}));
  EXPECT_EQ(titles(bar.actions()[2]->menu()->actions()),
            (QStringList{"Minimize", "Zoom", "Close"}));
  EXPECT_EQ(titles(bar.actions()[3]->menu()->actions()),
            (QStringList{"Report a Bug\u2026", "Contact Support\u2026"}));
  EXPECT_EQ(AppMenus::findAction(*bar.actions()[1]->menu(), "menuUndo")->shortcut(),
            QKeySequence("Ctrl+Z"));

  // Installing again adds nothing.
  shell->menus()->install();
  UpdaterController::startShared().installMenuItem(bar);
  EXPECT_EQ(titles(app.actions()), appItems);
  EXPECT_EQ(bar.actions().size(), 4);

  // findChildren also descends into submenus, so a command nested deeper would be found too.
  for (QMenu* menu : bar.findChildren<QMenu*>())
    for (QAction* action : menu->actions()) EXPECT_FALSE(action->text().contains("Music"));
}

TEST(AppMenusOnABar, AMenuBarBeginningWithHelpGetsAnApplicationMenuBeforeIt) {
  InMemorySettingsStore settings;
  // A bare window without a shell, so the bar holds just what the test puts there. The Help menu
  // must be taken over, not doubled: its own item stays first and the two new ones follow.
  MainWindow window(settings);
  QMenuBar& bar = *window.menuBar();
  QMenu* help = bar.addMenu("Help");
  help->addAction("Manual");
  AppMenus menus(window, {});
  menus.install();
  EXPECT_EQ(titles(bar.actions()), (QStringList{"Orvellion", "Edit", "Window", "Help"}));
  EXPECT_EQ(titles(help->actions()),
            (QStringList{"Manual", "Report a Bug\u2026", "Contact Support\u2026"}));
  // Without an update item yet, it goes right after About.
  UpdaterController::startShared().installMenuItem(bar);
  EXPECT_EQ(bar.actions()[0]->menu()->actions()[1]->text(), "Check for Updates\u2026");
}

TEST_F(ShellTest, UndoIsEnabledOnlyWithAStepToUndoAndNoSheet) {
  start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(shell->window()));
  AppMenus& menus = *shell->menus();
  QAction* undo = menus.undoAction();
  menus.validate();
  EXPECT_FALSE(undo->isEnabled());

  controller->undoSteps = 1;
  // The controller's step count is a plain number that announces nothing, so the action follows it
  // only when validated.
  menus.validate();
  EXPECT_TRUE(undo->isEnabled());
  undo->trigger();
  EXPECT_EQ(controller->undos, 1);
  // No validate call comes between, so triggering the action has to refresh its state by itself.
  EXPECT_FALSE(undo->isEnabled());  // the last step is gone

  controller->undoSteps = 2;
  shell->fanartKeyBox()->edit();  // a sheet on the window
  ASSERT_TRUE(shell->fanartKeyBox()->box());
  // The main window is made active again while the sheet is open, so that undo is disabled because
  // of the sheet and not merely because another window is active.
  QApplication::setActiveWindow(shell->window());
  shell->window()->setFocus();
  menus.validate();
  EXPECT_FALSE(undo->isEnabled());
  shell->fanartKeyBox()->box()->reject();
  // Runs the events left over from closing the sheet before the menus are validated again.
  QTest::qWait(0);
  shell->window()->centralWidget()->setFocus();
  menus.validate();
  EXPECT_TRUE(undo->isEnabled());
}

TEST_F(ShellTest, DiagnosticsNameThisMachineAndHideTheHomeFolder) {
  // Set before the start, with no slash at the end. The second problem below names a folder that
  // only begins with the same letters and must stay as it is.
  shell->home = "/home/anna";
  start();
  controller->diagnostics.songsInList = 4;
  controller->diagnostics.undoAvailable = true;
  controller->diagnostics.problems = {"Could not write /home/anna/Music/x.mp3.",
                                      "Could not write /home/annabel/y.mp3."};
  const auto d = shell->currentDiagnostics();
  // Asks the kernel directly, as a source independent of the Qt calls, to compare the architecture
  // with.
  utsname machine{};
  ASSERT_EQ(uname(&machine), 0);
  const std::string arch = machine.machine;
  // Qt names 64-bit ARM "arm64" where the kernel says "aarch64".
  EXPECT_TRUE(d.architecture == arch || (arch == "aarch64" && d.architecture == "arm64"))
      << d.architecture << " on " << arch;
  EXPECT_EQ(d.osVersion,
            SupportContact::shortKernelVersion(QSysInfo::kernelVersion().toStdString()));
  EXPECT_FALSE(d.appVersion.empty());
  EXPECT_FALSE(d.build.empty());
  EXPECT_EQ(d.songsInList, 4);
  EXPECT_EQ(d.problems, (std::vector<std::string>{"Could not write ~/Music/x.mp3.",
                                                  "Could not write /home/annabel/y.mp3."}));
  // The block sent to support has to carry the architecture too, in brackets.
  EXPECT_NE(SupportContact::diagnosticsBlock(d).find("(" + d.architecture + ")"),
            std::string::npos);
}

}  // namespace
}  // namespace orv

// The whole road as a new user takes it, in the real application: songs
// named on the command line, their rows grouped by album with the Done line, a
// second match picked from a row's picker, an album made consistent, an album
// applied and undone, applied again and left so, the application started
// again with Undo putting that change back, and started once more with a
// clean list. Each step saves the window as a picture and checks what a
// person reads there.
//
// The steps run in order over one application and one folder of songs.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "adapters/qt_settings_store.h"
#include "app_driver.h"
#include "artwork/cover_requests.h"
#include "controller/match_review_controller.h"
#include "road_library.h"
#include "testlib/audio_tools.h"
#include "testlib/http_test_server.h"
#include "testlib/temp_dir.h"

namespace orv::test {
namespace {

// Sheets, panels and the other window ports of the controller in the window.
#define ORV_WINDOW_PORTS __has_include("adapters/qt_window_ports.h")
// Whether the window makes the apply and undo commands beside its controller.
#define ORV_WINDOW_APPLIES 1

constexpr int kIdentifyTimeoutMs = 6 * 60 * 1000;

class Road : public testing::Test {
 protected:
  struct World {
    TempDir root;
    HttpTestServer musicDatabase;
    HttpTestServer covers;  // the cover and store services know nothing
    std::string folder;
    std::vector<std::string> paths;
    std::map<std::string, std::vector<std::uint8_t>> original;
    std::unique_ptr<AppDriver> app;
    std::string shots;
    std::string appliedAlbum;  // the album whose group was applied
    // What another program read from the songs applied again, before that apply.
    std::map<std::string, std::map<std::string, std::vector<std::string>>> tagsBeforeApply;
  };
  static inline World* world = nullptr;

  static void SetUpTestSuite() {
    world = new World;
    roadCatalogue().serve(world->musicDatabase);
    world->folder = world->root.file("Music/Inbox");
    std::filesystem::create_directories(world->folder);
    world->paths = writeRoadSongs(world->folder);
    for (const auto& path : world->paths) world->original[path] = readFile(path);
    const char* shots = std::getenv("ORV_SHOTS_FOLDER");
    world->shots = shots ? shots : ORV_SHOTS_DEFAULT;
    std::filesystem::create_directories(world->shots);

    world->app = std::make_unique<AppDriver>(world->root.file("user"));
    // The user's settings point every web service at the loopback servers.
    QtSettingsStore settings(world->app->configFolder() + "/Orvellion/Orvellion.conf");
    settings.setString(MatchReviewController::musicBrainzHostSetting, world->musicDatabase.url(""));
    settings.setString(CoverServices::fanartSetting, world->covers.url(""));
    settings.setString(CoverServices::coverArtArchiveSetting, world->covers.url(""));
    settings.setString(CoverServices::storeSetting, world->covers.url(""));
    settings.setString("OrvellionAcoustIDHost", world->covers.url(""));
  }

  static void TearDownTestSuite() {
    delete world;
    world = nullptr;
  }

  static AppDriver& app() { return *world->app; }
  static std::string shot(const std::string& name) { return world->shots + "/" + name + ".png"; }

  // The first shown item called `name` on the line of `beside` (same height).
  static std::optional<ShownItem> onLineOf(const ShownItem& beside, const QString& name) {
    for (const auto& item : app().named(name)) {
      const double middle = item.y + item.h / 2;
      if (middle >= beside.y - 4 && middle <= beside.y + beside.h + 40) return item;
    }
    return std::nullopt;
  }

  static std::optional<ShownItem> rowTitled(const QString& title) {
    for (const auto& item : app().named("title"))
      if (item.text.contains(title)) return item;
    return std::nullopt;
  }

  // Presses the button of a confirmation that a command may ask first.
  static void confirmIfAsked(const QStringList& buttons) {
    if (!app().waitFor([] { return app().dialog().has_value(); }, 3000)) return;
    const auto dialog = app().dialog();
    for (const auto& button : dialog->value("buttons").toArray())
      if (buttons.contains(button.toString())) {
        ASSERT_TRUE(app().ok("dialog-press " + button.toString()));
        return;
      }
    FAIL() << "unexpected dialog: " << QJsonDocument(*dialog).toJson().toStdString();
  }

  static std::vector<std::string> albumPaths(const std::string& album) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < roadSongs().size(); ++i)
      if (roadSongs()[i].album == album) out.push_back(world->paths[i]);
    return out;
  }

  // How many rows on screen say their Apply waits for a cover still loading.
  static int loadingRows() {
    int n = 0;
    for (const auto& button : app().named("primaryButton"))
      if (button.text.contains("Loading") || button.label.contains("Loading")) ++n;
    return n;
  }

  static bool unchanged(const std::string& path) {
    return readFile(path) == world->original.at(path);
  }

  static bool everySongUnchanged() {
    return std::all_of(world->paths.begin(), world->paths.end(),
                       [](const auto& path) { return unchanged(path); });
  }

  static bool dialogTitled(const QString& title) {
    return app().waitFor(
        [&] {
          const auto open = app().dialog();
          return open && open->value("title").toString() == title;
        },
        10000);
  }

  static bool closedWithEscape() {
    return app().key("Escape") && app().waitFor([] { return !app().dialog().has_value(); }, 10000);
  }

  // "e" opens the selected row's Edit Tags sheet, from the list only.
  static void keyEditsTheRow(const char* after) {
    ASSERT_TRUE(app().key("e"));
    ASSERT_TRUE(dialogTitled("Edit Tags"))
        << "after " << after << " closed, \"e\" did not reach the list: "
        << QJsonDocument(app().window()).toJson().toStdString() << "\n"
        << app().problem();
  }

  // Add Music, a listed song's path typed into the panel and taken with
  // Return while the panel's completion list shows the song. The song is
  // listed already: the list stays as it was.
  static void addAListedSongByItsTypedPath() {
    const auto add = app().first("addMusic");
    ASSERT_TRUE(add);
    ASSERT_TRUE(app().click(*add));
    ASSERT_TRUE(dialogTitled("Choose audio files or a folder to identify and tag."));
    const std::string& path = world->paths[2];
    ASSERT_TRUE(app().type(QString::fromStdString(path)));
    const QString name = QString::fromStdString(std::filesystem::path(path).filename().string());
    ASSERT_TRUE(app().waitFor(
        [&] {
          const auto entries = app().popup();
          return !entries.isEmpty() && entries.first().toObject().value("text").toString() == name;
        },
        10000))
        << "no completion list shows " << path;
    ASSERT_TRUE(app().key("Return"));
    ASSERT_TRUE(app().waitFor([] { return !app().dialog().has_value(); }, 10000))
        << app().problem();
  }
};

TEST_F(Road, SongsNamedOnTheCommandLineAreListedWithTheDoneLine) {
  ASSERT_TRUE(app().start({QString::fromStdString(world->folder)})) << app().problem();
  ASSERT_TRUE(app().waitFor([] { return app().status().startsWith("Done. "); }, kIdentifyTimeoutMs))
      << "status: " << app().status().toStdString() << "\n"
      << app().problem();
  // The last rows reach the list with the next push.
  app().waitFor([] { return app().chips().contains("All 12"); }, 5000);
  ASSERT_TRUE(app().shot(shot("1-rows-grouped")));

  EXPECT_TRUE(app().chips().contains("All 12")) << app().chips().join(", ").toStdString();
  const QString status = app().status();
  EXPECT_TRUE(status.contains(" identified")) << status.toStdString();
  // The Done line and the tab chip count the same songs to review.
  const auto toReview = [] {
    const QString line = app().status();
    const auto at = line.indexOf(" to review");
    const QString count = line.left(at).section(' ', -1);
    return app().chips().contains("To review " + count);
  };
  EXPECT_TRUE(app().waitFor(toReview, 5000))
      << app().status().toStdString() << " / " << app().chips().join(", ").toStdString();
  // The messy title is listed, as every song is by its name or title.
  EXPECT_TRUE(rowTitled("Night Ferry").has_value());

  // The cover pass goes on after the Done line: it picks the first match of
  // the songs that are plainly that match, whose look-ups wait for the
  // store's pace (a genre search every 3 seconds). The services know no
  // cover, so every search ends without one and no row is left loading.
  EXPECT_TRUE(app().waitFor([] { return !app().status().contains("Still checking"); }, 180000))
      << app().status().toStdString();
  EXPECT_TRUE(app().waitFor([] { return loadingRows() == 0; }, 5000))
      << loadingRows() << " rows still load their cover";
  EXPECT_TRUE(app().status().startsWith("Done. ")) << app().status().toStdString();
  EXPECT_TRUE(app().waitFor(toReview, 5000))
      << app().status().toStdString() << " / " << app().chips().join(", ").toStdString();
  ASSERT_TRUE(app().shot(shot("1-covers-checked")));
  for (const auto& path : world->paths) EXPECT_TRUE(unchanged(path)) << path;
}

TEST_F(Road, TheRowsAreGroupedUnderTheirAlbums) {
#if !__has_include("controller/album_commands.h")
  GTEST_SKIP() << "waits for the album commands in the window";
#else
  const QStringList headers = app().headers();
  ASSERT_FALSE(headers.isEmpty()) << "no album group on screen";
  EXPECT_TRUE(headers.filter(roadFirstAlbum).size() + headers.filter(roadSecondAlbum).size() > 0)
      << headers.join(" | ").toStdString();
  EXPECT_TRUE(headers.contains(QString(roadFirstAlbum) + " · 6 tracks"))
      << headers.join(" | ").toStdString();
  // Under a header come the songs of its album.
  const auto first = app().first("headerTitle");
  const QString album = first->text.contains(roadSecondAlbum) ? roadSecondAlbum : roadFirstAlbum;
  for (const auto& subtitle : app().named("subtitle")) {
    if (subtitle.y < first->y) continue;
    if (const auto next = app().named("headerTitle"); next.size() > 1 && subtitle.y > next[1].y)
      break;
    EXPECT_TRUE(subtitle.text.contains(album)) << subtitle.text.toStdString();
  }
#endif
}

TEST_F(Road, TheKeysOpenTheSelectedRowsMenuAgainAndAgain) {
  // A row chosen with the pointer, its menu with the keyboard; after each
  // menu the keys still reach the list.
  const auto row = rowTitled("Grey Gulls");
  ASSERT_TRUE(row) << "no row of Grey Gulls";
  ASSERT_TRUE(app().click(*row));
  for (const char* keys : {"Menu", "Shift+F10", "Menu"}) {
    ASSERT_TRUE(app().key(keys));
    ASSERT_TRUE(app().waitFor([] { return !app().popup().isEmpty(); }, 5000))
        << keys << " opened no menu";
    const auto entries = app().popup();
    EXPECT_EQ(entries.first().toObject().value("text").toString(), "Edit Tags…") << keys;
    // The menu opens at the row.
    const auto at =
        entries.first().toObject().value("y").toInt() - app().window().value("contentY").toInt();
    EXPECT_NEAR(at, row->y + row->h / 2, 60) << keys;
    ASSERT_TRUE(app().key("Escape"));
    ASSERT_TRUE(app().waitFor([] { return app().popup().isEmpty(); }, 5000)) << keys;
  }
}

// Without a window manager to hand the keys back, the window takes them
// back itself when a sheet, an alert or a panel closes: the next key acts on
// the list at once, without a click.
TEST_F(Road, AfterASheetAnAlertOrAPanelClosesTheKeysActOnTheList) {
  const auto row = rowTitled("Grey Gulls");
  ASSERT_TRUE(row) << "no row of Grey Gulls";
  ASSERT_TRUE(app().click(*row));

  ASSERT_NO_FATAL_FAILURE(keyEditsTheRow("the row's click"));
  ASSERT_TRUE(closedWithEscape());
  ASSERT_NO_FATAL_FAILURE(keyEditsTheRow("the Edit Tags sheet"));
  ASSERT_TRUE(app().shot(shot("1a-sheet-after-a-sheet")));
  ASSERT_TRUE(closedWithEscape());

  ASSERT_TRUE(app().ok("menu Orvellion|About Orvellion"));
  ASSERT_TRUE(dialogTitled("About Orvellion"));
  ASSERT_TRUE(closedWithEscape());
  ASSERT_NO_FATAL_FAILURE(keyEditsTheRow("an alert"));
  ASSERT_TRUE(closedWithEscape());

#if ORV_WINDOW_PORTS
  const auto add = app().first("addMusic");
  ASSERT_TRUE(add);
  ASSERT_TRUE(app().click(*add));
  ASSERT_TRUE(dialogTitled("Choose audio files or a folder to identify and tag."));
  ASSERT_TRUE(closedWithEscape());
  ASSERT_NO_FATAL_FAILURE(keyEditsTheRow("the Add Music panel"));
  ASSERT_TRUE(closedWithEscape());

  // A panel opened from the row's menu.
  ASSERT_TRUE(app().key("Menu"));
  ASSERT_TRUE(app().waitFor([] { return !app().popup().isEmpty(); }, 5000));
  ASSERT_TRUE(app().ok("popup-pick Choose Cover"));
  ASSERT_TRUE(app().waitFor(
      [] {
        const auto open = app().dialog();
        return open && open->value("title").toString().startsWith("Choose a picture");
      },
      10000));
  ASSERT_TRUE(closedWithEscape());
  ASSERT_NO_FATAL_FAILURE(keyEditsTheRow("the cover panel of the row's menu"));
  ASSERT_TRUE(closedWithEscape());

  // A panel taken from a typed path: its completion list had the keys last.
  ASSERT_NO_FATAL_FAILURE(addAListedSongByItsTypedPath());
  ASSERT_NO_FATAL_FAILURE(keyEditsTheRow("the Add Music panel taken from a typed path"));
  ASSERT_TRUE(closedWithEscape());
#endif
  for (const auto& path : world->paths) EXPECT_TRUE(unchanged(path)) << path;
}

TEST_F(Road, ASecondMatchIsPickedFromARowsPicker) {
#if !__has_include("controller/pick_commands.h") || !ORV_WINDOW_PORTS
  GTEST_SKIP() << "waits for the rows' match menus and the window ports of the controller";
#else
  const auto row = rowTitled(roadTwoMatchSong);
  ASSERT_TRUE(row) << "no row of " << roadTwoMatchSong;
  const auto picker = onLineOf(*row, "pickerButton");
  ASSERT_TRUE(picker) << "the row shows no picker";
  ASSERT_TRUE(app().click(*picker));
  ASSERT_TRUE(app().waitFor([] { return !app().popup().isEmpty(); }, 5000));
  ASSERT_TRUE(app().shot(shot("2-picker-open")));
  QString live;
  for (const auto& entry : app().popup())
    if (entry.toObject().value("text").toString().contains("Live at the Pier"))
      live = entry.toObject().value("text").toString();
  ASSERT_FALSE(live.isEmpty()) << "the picker lists no live take";
  ASSERT_TRUE(app().ok("popup-pick " + live));
  ASSERT_TRUE(app().waitFor(
      [] {
        const auto now = rowTitled(roadTwoMatchSong);
        const auto subtitle = now ? onLineOf(*now, "subtitle") : std::nullopt;
        return subtitle && subtitle->text.contains("Live at the Pier");
      },
      20000));
  ASSERT_TRUE(app().shot(shot("2-second-match-picked")));
#endif
}

TEST_F(Road, OneAlbumIsMadeConsistent) {
#if !__has_include("controller/album_commands.h") || !ORV_WINDOW_PORTS
  GTEST_SKIP() << "waits for the window's sheets (the window ports of the controller)";
#else
  // The pick of the step before moves its row once its cover and genre are in:
  // the list must be still before a click lands on a group's button.
  EXPECT_TRUE(app().waitFor([] { return loadingRows() == 0; }, 60000))
      << loadingRows() << " rows still load their cover";
  const auto consolidate = app().first("consolidate");
  ASSERT_TRUE(consolidate) << "no group offers Consolidate… : "
                           << app().headers().join(" | ").toStdString();
  const auto before = app().headers();
  ASSERT_TRUE(app().click(*consolidate));
  confirmIfAsked({"Consolidate", "OK"});
  ASSERT_TRUE(app().waitFor(
      [&] {
        return app().named("consolidate").size() < static_cast<std::size_t>(before.size()) ||
               !app().first("consolidate");
      },
      20000))
      << app().headers().join(" | ").toStdString();
  ASSERT_TRUE(app().shot(shot("3-album-consistent")));
  for (const auto& path : world->paths) EXPECT_TRUE(unchanged(path)) << "nothing is written yet";
#endif
}

TEST_F(Road, TheAlbumGroupIsAppliedAndTheFilesChange) {
#if !ORV_WINDOW_APPLIES
  GTEST_SKIP() << "the window does not make the apply and undo commands";
#else
  // The pick of the step before looks up its cover and genre first (the
  // store answers one search every 3 seconds); its row applies after that.
  EXPECT_TRUE(app().waitFor([] { return loadingRows() == 0; }, 60000))
      << loadingRows() << " rows still load their cover";
  // A group's Apply shows in the To review tab.
  auto apply = app().first("applyGroup");
  if (!apply) {
    for (const auto& chip : app().items())
      if (chip.name.startsWith("chip") && chip.label == "To review") app().click(chip);
    app().waitFor([] { return app().first("applyGroup").has_value(); }, 5000);
    apply = app().first("applyGroup");
  }
  ASSERT_TRUE(apply) << "no group offers Apply: " << app().headers().join(" | ").toStdString();
  const auto header = onLineOf(*apply, "headerTitle");
  ASSERT_TRUE(header);
  world->appliedAlbum = header->text.contains(roadSecondAlbum) ? roadSecondAlbum : roadFirstAlbum;
  ASSERT_TRUE(app().click(*apply));
  confirmIfAsked({"Apply", "Apply All", "OK"});
  // The songs already tagged right stay as they are; the others are written.
  const auto all = albumPaths(world->appliedAlbum);
  ASSERT_TRUE(app().waitFor(
      [&] {
        return std::any_of(all.begin(), all.end(), [](const auto& p) { return !unchanged(p); });
      },
      60000))
      << app().status().toStdString();
  app().waitFor([] { return app().first("undo").has_value(); }, 5000);
  std::vector<std::string> paths;
  for (const auto& path : all)
    if (!unchanged(path)) paths.push_back(path);
  ASSERT_TRUE(app().shot(shot("4-album-applied")));

  // What another program reads from the files now.
  for (const auto& path : paths) {
    const auto tags = mutagenTags(path);
    ASSERT_TRUE(tags.count("album")) << path;
    EXPECT_EQ(tags.at("album").front(), world->appliedAlbum) << path;
  }
  if (std::find(paths.begin(), paths.end(), world->paths[0]) != paths.end()) {
    const auto tags = mutagenTags(world->paths[0]);
    EXPECT_EQ(tags.at("title").front().find("01"), std::string::npos)
        << "the track number left the title: " << tags.at("title").front();
  }
  for (std::size_t i = 0; i < world->paths.size(); ++i) {
    if (roadSongs()[i].album != world->appliedAlbum) {
      EXPECT_TRUE(unchanged(world->paths[i])) << "the other album is not written";
    }
  }
#endif
}

// With Undo available, the menus look at the window again while the panel
// goes: the program lives on, and the keys come back to the list.
TEST_F(Road, WithUndoAvailableAPanelTakenFromATypedPathGivesTheKeysBack) {
#if !ORV_WINDOW_APPLIES || !ORV_WINDOW_PORTS
  GTEST_SKIP() << "the window does not make the apply and undo commands";
#else
  ASSERT_FALSE(world->appliedAlbum.empty()) << "nothing was applied";
  // A row not applied, whose tags can still be edited.
  std::optional<ShownItem> row;
  for (const auto& title : app().named("title")) {
    // An applied row shows no Apply button.
    if (onLineOf(title, "primaryButton")) {
      row = title;
      break;
    }
  }
  ASSERT_TRUE(row) << "every row on screen is applied";
  ASSERT_TRUE(app().click(*row));
  ASSERT_NO_FATAL_FAILURE(addAListedSongByItsTypedPath());
  ASSERT_FALSE(app().window().isEmpty()) << "the application ended:\n" << app().problem();
  ASSERT_NO_FATAL_FAILURE(keyEditsTheRow("the Add Music panel, with Undo available,"));
  ASSERT_TRUE(app().shot(shot("4a-keys-after-a-typed-path")));
  ASSERT_TRUE(closedWithEscape());
#endif
}

TEST_F(Road, UndoPutsEveryFileBackByteForByte) {
#if !ORV_WINDOW_APPLIES
  GTEST_SKIP() << "the window does not make the apply and undo commands";
#else
  ASSERT_FALSE(world->appliedAlbum.empty()) << "nothing was applied";
  // Undo's key, without opening the Edit menu first.
  ASSERT_TRUE(app().first("undo").has_value());
  ASSERT_TRUE(app().ok("key Ctrl+Z"));
  confirmIfAsked({"Undo"});
  ASSERT_TRUE(app().waitFor(everySongUnchanged, 60000)) << app().status().toStdString();
  ASSERT_TRUE(app().shot(shot("5-undone")));
#endif
}

// The album is applied once more and left so: the window is closed with the
// change in the files.
TEST_F(Road, TheAlbumIsAppliedAgainAndLeftSo) {
#if !ORV_WINDOW_APPLIES
  GTEST_SKIP() << "the window does not make the apply and undo commands";
#else
  ASSERT_FALSE(world->appliedAlbum.empty()) << "nothing was applied";
  const auto all = albumPaths(world->appliedAlbum);
  for (const auto& path : all) world->tagsBeforeApply[path] = mutagenTags(path);
  std::optional<ShownItem> apply;
  app().waitFor(
      [&] {
        for (const auto& button : app().named("applyGroup")) {
          const auto header = onLineOf(button, "headerTitle");
          if (header && header->text.contains(QString::fromStdString(world->appliedAlbum)))
            apply = button;
        }
        return apply.has_value();
      },
      10000);
  ASSERT_TRUE(apply) << "the album offers no Apply after its undo: "
                     << app().headers().join(" | ").toStdString();
  ASSERT_TRUE(app().click(*apply));
  if (app().waitFor([] { return app().dialog().has_value(); }, 3000)) {
    QString press;
    for (const auto& button : app().dialog()->value("buttons").toArray())
      if (button.toString().startsWith("Apply")) press = button.toString();
    ASSERT_FALSE(press.isEmpty()) << QJsonDocument(*app().dialog()).toJson().toStdString();
    ASSERT_TRUE(app().ok("dialog-press " + press));
  }
  ASSERT_TRUE(app().waitFor(
      [&] {
        return std::any_of(all.begin(), all.end(), [](const auto& p) { return !unchanged(p); });
      },
      60000))
      << "applied after an undo, the album is refused: " << app().status().toStdString();
  ASSERT_TRUE(app().waitFor([] { return app().status().startsWith("Applied "); }, 10000))
      << app().status().toStdString();
  EXPECT_FALSE(app().status().contains("not changed")) << app().status().toStdString();
  ASSERT_TRUE(app().shot(shot("5a-album-applied-again")));
  for (const auto& path : all) {
    if (unchanged(path)) continue;
    const auto tags = mutagenTags(path);
    ASSERT_TRUE(tags.count("album")) << path;
    EXPECT_EQ(tags.at("album").front(), world->appliedAlbum) << path;
  }
  ASSERT_TRUE(app().quit()) << app().problem();
#endif
}

// Started after an apply that was not undone: the list is empty, and Undo
// asks about the change of the earlier launch before it puts every file back.
TEST_F(Road, StartedAfterAnApplyUndoAsksAboutTheEarlierChangeAndPutsTheFilesBack) {
#if !ORV_WINDOW_APPLIES
  GTEST_SKIP() << "the window does not make the apply and undo commands";
#else
  ASSERT_FALSE(world->tagsBeforeApply.empty()) << "nothing was applied again";
  ASSERT_TRUE(app().start({})) << app().problem();
  ASSERT_TRUE(app().waitFor([] { return app().first("emptyMessage").has_value(); }, 30000))
      << app().problem();
  ASSERT_TRUE(app().shot(shot("5b-started-after-apply")));
  EXPECT_TRUE(app().named("title").empty());
  ASSERT_TRUE(app().first("undo").has_value());

  ASSERT_TRUE(app().ok("key Ctrl+Z"));
  ASSERT_TRUE(app().waitFor([] { return app().dialog().has_value(); }, 10000))
      << "Undo does not ask about the earlier change\n"
      << app().problem();
  const QJsonObject question = *app().dialog();
  EXPECT_TRUE(question.value("text").toString().startsWith("Undo the change applied "))
      << QJsonDocument(question).toJson().toStdString();
  EXPECT_TRUE(question.value("info").toString().contains("before Orvellion last opened"))
      << QJsonDocument(question).toJson().toStdString();
  QStringList buttons;
  for (const auto& button : question.value("buttons").toArray()) buttons << button.toString();
  EXPECT_TRUE(buttons.contains("Undo") && buttons.contains("Cancel"))
      << buttons.join(", ").toStdString();
  ASSERT_TRUE(app().shot(shot("5c-earlier-change-question")));
  EXPECT_TRUE(std::any_of(world->paths.begin(), world->paths.end(), [](const auto& path) {
    return !unchanged(path);
  })) << "nothing is put back before the answer";
  ASSERT_TRUE(app().ok("dialog-press Undo"));
  ASSERT_TRUE(app().waitFor(everySongUnchanged, 60000)) << app().status().toStdString();
  for (const auto& [path, tags] : world->tagsBeforeApply)
    EXPECT_EQ(mutagenTags(path), tags) << path;
  ASSERT_TRUE(app().shot(shot("5d-earlier-change-undone")));
#endif
}

TEST_F(Road, StartedAgainTheJournalHoldsNoPendingWorkAndTheListIsEmpty) {
  ASSERT_TRUE(app().running()) << "the application ended early:\n" << app().problem();
  ASSERT_TRUE(app().quit()) << app().problem();

  const std::string database = app().dataFolder() + "/Orvellion/Undo/undo.sqlite3";
  if (std::filesystem::exists(database)) {
    std::string pending;
    ASSERT_EQ(runProgram({"sqlite3", "-readonly", database,
                          "SELECT (SELECT count(*) FROM operations WHERE status IN "
                          "('pending','written')) + (SELECT count(*) FROM inflight_writes);"},
                         &pending),
              0);
    EXPECT_EQ(pending, "0\n");
  }

  ASSERT_TRUE(app().start({})) << app().problem();
  ASSERT_TRUE(app().waitFor([] { return app().first("emptyMessage").has_value(); }, 30000));
  ASSERT_TRUE(app().shot(shot("6-started-again")));
  EXPECT_TRUE(app().named("title").empty());
  EXPECT_EQ(app().first("emptyMessage")->text,
            "Drag audio files here, or click Add Music / Scan above");
  EXPECT_TRUE(app().first("addMusic").has_value());
  EXPECT_TRUE(app().first("scan").has_value());
  for (const auto& path : world->paths) EXPECT_TRUE(unchanged(path)) << path;
  EXPECT_TRUE(app().quit()) << app().problem();
}

}  // namespace
}  // namespace orv::test

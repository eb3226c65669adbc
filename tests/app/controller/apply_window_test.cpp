// Applying and undoing through the window's own alerts and progress box, over
// songs on disk and a journal that outlives a launch: the application started
// again with steps of an earlier launch, alerts ended with Escape or the close
// button, apply after undo, an undo beside a look-up of the same song, a
// journal that fails while the window is open,
// the state an applied row shows, typed values applied on a row a look-up
// left a line on, and files in a folder named like a Music library on a
// system without the Music application.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <fstream>

#include "adapters/qt_edit_tags_sheet.h"
#include "apply_window_rig.h"
#include "controller/pick_commands.h"
#include "controller/tag_edit_commands.h"
#include "review/review_status_text.h"
#include "testlib/scripted_music_app.h"
#include "views/review_actions.h"
#include "views/review_chrome.h"
#include "views/review_view_state.h"

namespace orv::test {
namespace {

using Status = ReviewItem::Status;

// Applied in one launch, started again: the list is empty, Undo offers the
// earlier change with its help line, asks before it acts, and puts the file
// back byte for byte.
TEST_F(ApplyWindowTest, StartedAgainWithAnEarlierLaunchsChangeUndoAsksAndPutsItBack) {
  const std::string path = song("one.mp3");
  const std::vector<std::uint8_t> before = readFile(path);
  const auto tagsBefore = mutagenTags(path);
  launch();
  ReviewItem& row = readyRow(path);
  commands().applyRow(row.id);
  ASSERT_EQ(row.status, Status::applied) << row.writeError.value_or("");
  endLaunch();
  ASSERT_NE(readFile(path), before);

  launch();
  EXPECT_TRUE(controller().items().empty());
  EXPECT_TRUE(controller().model().displays().empty());
  EXPECT_TRUE(controller().model().journalAvailable());
  EXPECT_TRUE(controller().model().canUndo());
  EXPECT_EQ(controller().model().undoHelp(),
            "Undo the last applied change (1 song, applied today at noon)");

  controller().commands().undoLast();
  ASSERT_TRUE(waitForAlert());
  EXPECT_EQ(shownAlert()->text().toStdString(), "Undo the change applied today at noon?");
  EXPECT_EQ(buttonsOf(shownAlert()), (std::vector<std::string>{"Undo", "Cancel"}));
  EXPECT_NE(readFile(path), before) << "nothing is put back before the answer";
  press("Undo");
  EXPECT_EQ(readFile(path), before);
  EXPECT_EQ(mutagenTags(path), tagsBefore);
  EXPECT_FALSE(controller().model().canUndo());
  EXPECT_EQ(controller().model().undoHelp(), "");
}

// A song whose name is not UTF-8 ("caf\xe9", "café" in Latin-1) is written
// and, in the next launch, put back under that name: the hidden copy, the
// backup and the undo history keep the name's bytes.
TEST_F(ApplyWindowTest, ASongNamedInLatin1IsWrittenAndPutBackUnderItsName) {
  const std::string path = songsFolder() + "/caf\xe9.mp3";
  std::filesystem::rename(song("cafe.mp3"), path);
  const std::vector<std::uint8_t> before = readFile(path);
  launch();
  ReviewItem& row = readyRow(path);
  row.proposed.title = "Caf\u00E9 au lait";
  proposeConfidently(row);
  commands().applyRow(row.id);
  ASSERT_EQ(row.status, Status::applied) << row.writeError.value_or("");
  EXPECT_EQ(reads_->read(path).title, "Caf\u00E9 au lait");
  endLaunch();

  launch();
  controller().commands().undoLast();
  ASSERT_TRUE(waitForAlert());
  press("Undo");
  EXPECT_EQ(readFile(path), before);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(songsFolder()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"caf\xe9.mp3"});
}

// Escape and the close button choose the answer that changes nothing, on
// every alert with a second button that the apply and undo commands show.
TEST_F(ApplyWindowTest, EscapeAndTheCloseButtonLeaveFilesBackupsAndPicksAlone) {
  launch();
  for (const Ending how : {Ending::escape, Ending::close}) {
    SCOPED_TRACE(how == Ending::escape ? "Escape" : "close");
    const std::string tag = how == Ending::escape ? "e" : "c";

    // The question before a group of six is applied.
    const auto stepsBefore = controller().state().appliedOpIDs;
    std::vector<std::string> paths;
    std::vector<std::vector<std::uint8_t>> originals;
    for (int n = 1; n <= 6; ++n) {
      paths.push_back(song("group-" + tag + std::to_string(n) + ".mp3"));
      originals.push_back(readFile(paths.back()));
      readyRow(paths.back(), "album-" + tag);
    }
    controller().commands().applyGroup("album-" + tag, std::nullopt);
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(buttonsOf(shownAlert()), (std::vector<std::string>{"Apply 6", "Cancel"}));
    end(how);
    for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(readFile(paths[i]), originals[i]);
    EXPECT_EQ(controller().state().appliedOpIDs, stepsBefore);

    // A file another program changed after it was read: "Read Again" would
    // drop the row's pick and typed values.
    const std::string changed = song("changed-" + tag + ".mp3");
    ReviewItem& picked = readyRow(changed);
    Candidate match;
    match.recordingID = "rec-" + tag;
    match.title = "New changed";
    match.artistCredit = "New Artist";
    match.artists = {"New Artist"};
    picked.options = {{match, 0.8, std::nullopt}};
    picked.verdict.isConfident = false;
    picked.pickedIndex = 0;
    picked.edits = TagEdits{};
    picked.edits->genre = "Typed Genre";
    const int pickedID = picked.id;
    ASSERT_TRUE(setID3Frames(changed, {{"TIT2", "Edited Elsewhere"}}));
    const std::vector<std::uint8_t> theirs = readFile(changed);
    controller().commands().applyRow(pickedID);
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(buttonsOf(shownAlert()), (std::vector<std::string>{"OK", "Read Again"}));
    end(how);
    ASSERT_TRUE(controller().item(pickedID)) << "the row was read again";
    EXPECT_EQ(controller().item(pickedID)->pickedIndex, 0);
    EXPECT_TRUE(controller().item(pickedID)->edits.has_value());
    EXPECT_FALSE(controller().isProcessing());
    EXPECT_EQ(readFile(changed), theirs);

    // An undo that could not put a file back: "Leave As Is" would delete
    // its backup and drop it from Undo.
    const std::string undone = song("undone-" + tag + ".mp3");
    ReviewItem& applied = readyRow(undone);
    commands().applyRow(applied.id);
    ASSERT_EQ(applied.status, Status::applied) << applied.writeError.value_or("");
    ASSERT_TRUE(setID3Frames(undone, {{"TIT2", "Changed Later"}}));
    const std::size_t backups = backupCount();
    const auto steps = controller().state().appliedOpIDs;
    controller().commands().undoLast();
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(buttonsOf(shownAlert()), (std::vector<std::string>{"OK", "Leave As Is"}));
    end(how);
    EXPECT_EQ(backupCount(), backups);
    EXPECT_EQ(controller().state().appliedOpIDs, steps);
    EXPECT_TRUE(applied.appliedOpID.has_value());
    EXPECT_EQ(controller().journal()->operation(*applied.appliedOpID)->status,
              JournalOperationStatus::committed);
  }

  // The question before undoing a change of an earlier launch.
  const std::string earlier = song("earlier.mp3");
  commands().applyRow(readyRow(earlier).id);
  const std::vector<std::uint8_t> written = readFile(earlier);
  endLaunch();
  launch();
  for (const Ending how : {Ending::escape, Ending::close}) {
    controller().commands().undoLast();
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(buttonsOf(shownAlert()), (std::vector<std::string>{"Undo", "Cancel"}));
    end(how);
    EXPECT_EQ(readFile(earlier), written);
    EXPECT_TRUE(controller().model().canUndo());
  }
}

// Undo puts a file back as a new file: applying the row again works, for one
// row and for a group; a file another program touched in between is refused.
TEST_F(ApplyWindowTest, ApplyUndoAndApplyAgain) {
  launch();
  const std::string one = song("one.flac");
  ReviewItem& row = readyRow(one);
  commands().applyRow(row.id);
  ASSERT_EQ(row.status, Status::applied) << row.writeError.value_or("");
  controller().commands().undoLast();
  ASSERT_EQ(row.status, Status::ready);
  commands().applyRow(row.id);
  EXPECT_EQ(row.status, Status::applied) << row.writeError.value_or("");
  EXPECT_FALSE(row.writeError);
  EXPECT_EQ(mutagenTags(one)["title"], std::vector<std::string>{"New one"});

  std::vector<std::string> paths;
  for (int n = 1; n <= 3; ++n) {
    paths.push_back(song("track" + std::to_string(n) + ".mp3"));
    readyRow(paths.back(), "album");
  }
  controller().commands().applyGroup("album", std::nullopt);
  EXPECT_EQ(controller().statusText(), "Applied 3 of 3 matches in \u201Calbum\u201D.");
  controller().commands().undoLast();
  ASSERT_EQ(controller().statusText(), "Undid the last applied change (3 songs).");
  // Another program retitles the second song after the undo.
  ASSERT_TRUE(setID3Frames(paths[1], {{"TIT2", "Edited Elsewhere"}}));
  const std::vector<std::uint8_t> theirs = readFile(paths[1]);
  controller().commands().applyGroup("album", std::nullopt);
  EXPECT_EQ(controller().statusText(),
            "Applied 2 of 3 matches in \u201Calbum\u201D.  1 song was not changed: its row says "
            "why.");
  for (const auto& item : controller().items()) {
    if (item->url == paths[1]) {
      EXPECT_EQ(item->status, Status::ready);
      EXPECT_EQ(item->writeError,
                "\u201CNew track2\u201D changed since Orvellion read it.  Nothing was changed.");
    } else if (item->groupKey) {
      EXPECT_EQ(item->status, Status::applied) << item->writeError.value_or("");
    }
  }
  EXPECT_EQ(readFile(paths[1]), theirs);
}

// Applied, cleared and added again, the song is being identified when Undo
// puts its file back. The tags its look-up read before the undo are not
// offered: the song is read and looked up again, and Apply writes from what
// the file holds after the undo, not the undone change once more.
TEST_F(ApplyWindowTest, ASongIdentifiedWhileItsWriteIsUndoneIsReadAgain) {
  launch();
  const std::string one = song("one.mp3");
  ReviewItem& first = readyRow(one);
  commands().applyRow(first.id);
  ASSERT_EQ(first.status, Status::applied) << first.writeError.value_or("");
  ASSERT_EQ(mutagenTags(one)["title"], std::vector<std::string>{"New one"});

  controller().clearList();
  lookups_.closeGate();
  controller().enqueue({one});
  // Its tags are read; its look-up waits.
  ASSERT_TRUE(waitUntil([&] {
    const ReviewItem* row = controller().itemFor(one);
    return lookups_.arrived() == 1 && row && row->status == Status::processing;
  }));
  controller().commands().undoLast();
  ASSERT_EQ(controller().statusText(), "Undid the last applied change.");
  ASSERT_EQ(mutagenTags(one)["title"], std::vector<std::string>{"Old one"});
  EXPECT_EQ(controller().itemFor(one)->status, Status::processing);

  lookups_.openGate();
  ASSERT_TRUE(waitUntil([&] {
    const ReviewItem* row = controller().itemFor(one);
    return !controller().isProcessing() && row && row->status == Status::ready;
  }));
  EXPECT_EQ(lookups_.lookups(), 2);
  ReviewItem& row = *controller().itemFor(one);
  EXPECT_EQ(row.current.title, "Old one");
  EXPECT_EQ(row.proposed.title, "Old one");
  commands().applyRow(row.id);
  ASSERT_EQ(row.status, Status::applied) << row.writeError.value_or("");
  EXPECT_EQ(mutagenTags(one)["title"], std::vector<std::string>{"Old one"});
  EXPECT_EQ(mutagenTags(one)["album"], std::vector<std::string>{"Blue Train"});
}

// The database fails while the window is open: Apply and Undo turn off at
// once and say why; nothing more is written. An error of one write is
// that row's alone: the journal stays open.
TEST_F(ApplyWindowTest, AJournalThatFailsWhileTheWindowIsOpenTurnsApplyAndUndoOff) {
  launch();
  ReviewActions actions;
  ReviewViewState view(controller().model(), actions, announcer_);
  ReviewChrome chrome(controller().model(), view);

  // One write refused by the database (a trigger stands in for it).
  controller().journal()->db().exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON operations WHEN NEW.path LIKE '%refused%' "
      "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
  const std::string refusedPath = song("refused.mp3");
  const std::vector<std::uint8_t> refusedBefore = readFile(refusedPath);
  ReviewItem& refused = readyRow(refusedPath);
  commands().applyRow(refused.id);
  EXPECT_EQ(refused.status, Status::ready);
  EXPECT_TRUE(refused.writeError.has_value());
  EXPECT_EQ(readFile(refusedPath), refusedBefore);
  EXPECT_TRUE(controller().model().journalAvailable());
  EXPECT_FALSE(controller().model().journalProblem());

  const std::string first = song("first.mp3");
  ReviewItem& applied = readyRow(first);
  commands().applyRow(applied.id);
  ASSERT_EQ(applied.status, Status::applied) << applied.writeError.value_or("");
  const std::vector<std::uint8_t> written = readFile(first);
  ASSERT_TRUE(chrome.undoEnabled());

  // The database file is no longer a database.
  const std::string database = controller().journal()->databasePath();
  std::ofstream(database, std::ios::binary | std::ios::trunc) << std::string(4096, 'x');

  for (int n = 1; n <= 6; ++n) readyRow(song("later" + std::to_string(n) + ".mp3"));
  const std::string second = song("second.mp3");
  const std::vector<std::uint8_t> secondBefore = readFile(second);
  ReviewItem& failing = readyRow(second);
  commands().applyRow(failing.id);
  EXPECT_EQ(failing.status, Status::ready);
  EXPECT_EQ(readFile(second), secondBefore);

  const ReviewModel& model = controller().model();
  EXPECT_FALSE(model.journalAvailable());
  EXPECT_FALSE(model.canUndo());
  ASSERT_TRUE(model.journalProblem());
  EXPECT_TRUE(
      model.journalProblem()->starts_with("Undo history unavailable - applying is disabled. "))
      << *model.journalProblem();
  EXPECT_FALSE(chrome.undoEnabled());
  EXPECT_EQ(chrome.undoTooltip().toStdString(), "Undo history unavailable - applying is disabled");
  EXPECT_FALSE(chrome.applyAllEnabled());
  EXPECT_EQ(chrome.applyAllTooltip().toStdString(),
            "Undo history unavailable - applying is disabled");
  for (const ReviewDisplay& display : controller().makeDisplays()) {
    EXPECT_FALSE(display.canApply) << display.title;
  }

  controller().commands().undoLast();
  EXPECT_EQ(readFile(first), written);
  EXPECT_FALSE(shownAlert());
}

// The state an applied row shows is the state it showed before: typed
// values alone are the user's pick; a confident match below 0.9 was shown
// as one to check, and shows no colour once applied.
TEST_F(ApplyWindowTest, AnAppliedRowKeepsTheStateItShowedBefore) {
  launch();
  ReviewItem& typed = readyRow(song("typed.mp3"));
  typed.verdict = CandidateSelection::Verdict{};
  typed.edits = TagEdits{};
  typed.edits->title = "Typed Title";
  typed.proposed = typed.edits->applying(typed.current);
  typed.diff = TagDiff::between(TagNormalization::normalized(typed.current), typed.proposed);
  ReviewItem& unsure = readyRow(song("unsure.mp3"));
  unsure.verdict.adjustedScore = 0.85;

  struct Case {
    ReviewItem* row;
    ReviewMatchState before;
    ReviewMatchState after;
  };
  const Case cases[] = {
      {&typed, ReviewMatchState::yourPick, ReviewMatchState::yourPick},
      {&unsure, ReviewMatchState::pickMatch, ReviewMatchState::neutral},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row->url);
    EXPECT_EQ(shownState(c.row->id), c.before);
    commands().applyRow(c.row->id);
    ASSERT_EQ(c.row->status, Status::applied) << c.row->writeError.value_or("");
    EXPECT_EQ(shownState(c.row->id), c.after);
  }
}

// A song the music database found nothing for, or only matches to pick
// among, gets a title typed in the Edit Tags sheet and is applied after the
// Done line: its row shows the typed title as applied, without the line the
// look-up left on it.
TEST_F(ApplyWindowTest, TypedValuesAppliedOnARowTheLookUpLeftALineOn) {
  launch();
  PickCommands picks(controller());
  QtEditTagsSheet sheet(&window_);
  TagEditCommands edits(controller(), picks, sheet);
  struct Case {
    std::string name;
    Answer answer;
    std::string line;
  };
  const Case cases[] = {{"nothing.mp3", Answer::nothing, "No matches found"},
                        {"unsure.mp3", Answer::unsure, "Pick a match to apply"}};
  std::vector<std::string> paths;
  for (const Case& c : cases) {
    paths.push_back(song(c.name));
    lookups_.songs[paths.back()] = {c.answer};
  }
  controller().enqueue(paths);
  ASSERT_TRUE(waitUntil(
      [&] { return !controller().isProcessing() && controller().countItems(Status::ready) == 2; }));

  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // Read through the list, which marks no row as changed.
    const ReviewItem& row = *controller().items()[i];
    ASSERT_EQ(row.url, paths[i]);
    ASSERT_EQ(row.detail, cases[i].line);
    auto shown = [&] {
      for (const ReviewDisplay& display : controller().model().displays()) {
        if (display.id == row.id) return display;
      }
      ADD_FAILURE() << "no row " << row.id;
      return ReviewDisplay{};
    };

    controller().commands().editTags(row.id);
    ASSERT_TRUE(sheet.openBox());
    auto* title = sheet.openBox()->findChild<QLineEdit*>("Title");
    ASSERT_TRUE(title);
    title->setText("Evening Song");
    QTest::keyClick(title, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !sheet.openBox(); }, 5000));
    controller().updateReviewModel();
    ASSERT_TRUE(shown().isUserEdit);

    controller().commands().applyRow(row.id);
    ASSERT_EQ(row.status, Status::applied) << row.writeError.value_or("");
    controller().updateReviewModel();
    EXPECT_TRUE(shown().isApplied);
    EXPECT_EQ(shown().title, "Evening Song");
    EXPECT_EQ(shown().statusLine, std::nullopt);
  }
  EXPECT_EQ(mutagenTags(paths[0])["title"], std::vector<std::string>{"Evening Song"});
}

// A folder named like the Music application's library means nothing where
// no Music application exists: applying there says nothing of Music. Where
// one exists, the same songs are told to sync.
TEST_F(ApplyWindowTest, ASongInTheMusicLibraryFolderIsToldToSyncOnlyWhereMusicExists) {
  MemoryTagEngine musicDisk;
  const auto musicApp = std::make_shared<ScriptedMusicApp>(musicDisk);
  for (const bool musicExists : {false, true}) {
    SCOPED_TRACE(musicExists ? "with Music" : "Linux");
    if (musicExists) {
      launch(musicApp);
    } else {
      launch();
    }
    const std::string media =
        home_.file(std::string("Music/Music/Media/") + (musicExists ? "mac" : "linux"));
    ReviewItem& one = readyRow(song("one.mp3", media));
    commands().applyRow(one.id);
    ASSERT_EQ(one.status, Status::applied) << one.writeError.value_or("");
    if (musicExists) {
      EXPECT_EQ(one.detail, std::string(ReviewStatusText::inMusicCaveat));
      EXPECT_EQ(controller().statusText(), ReviewStatusText::rowApplied("New one"));
    } else {
      EXPECT_FALSE(one.detail) << *one.detail;
      EXPECT_EQ(controller().statusText(), "");
      EXPECT_EQ(announcer_.spoken.back(), "Applied New one");
    }

    for (int n = 1; n <= 6; ++n) readyRow(song("t" + std::to_string(n) + ".mp3", media), "album");
    controller().commands().applyGroup("album", std::nullopt);
    ASSERT_TRUE(waitForAlert());
    const std::string info = shownAlert()->informativeText().toStdString();
    EXPECT_EQ(info.find("6 files are in your Apple Music library") != std::string::npos,
              musicExists)
        << info;
    press("Apply 6");
    const std::string line = "Applied 6 of 6 matches in \u201Calbum\u201D.";
    EXPECT_EQ(controller().statusText(), musicExists ? ReviewStatusText::applied(line, 6) : line);
    for (const auto& item : controller().items()) {
      EXPECT_EQ(item->status, Status::applied);
      EXPECT_EQ(item->detail.has_value(), musicExists);
    }
    endLaunch();
  }
}

}  // namespace
}  // namespace orv::test

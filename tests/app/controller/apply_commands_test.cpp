#include "controller/apply_commands.h"

#include <gtest/gtest.h>

#include <set>

#include "app/controller/apply_commands_fixture.h"
#include "support/text.h"

namespace orv::test {
namespace {

using Status = ReviewItem::Status;

class ApplyCommandsFiles : public ApplyCommandsTest {};

// One row of each format: exactly the promised fields change (read back by
// mutagen), the row is applied with one undo step, and undo gives back the
// file's very bytes and the row to review.
TEST_F(ApplyCommandsFiles, ApplyingOneRowAndUndoingIt) {
  int n = 0;
  for (const std::string ext : {"mp3", "m4a", "flac", "wav", "aiff"}) {
    SCOPED_TRACE(ext);
    FakeApplyHost host;
    auto commands = makeCommands(host);
    const std::string path = song(ext, ++n);
    ReviewItem& item = readyRow(host, path, n);
    const std::vector<std::uint8_t> before = readFile(path);
    const auto tagsBefore = mutagenTags(path);

    commands->applyRow(item.id);
    ASSERT_EQ(item.status, Status::applied) << item.writeError.value_or("");
    ASSERT_TRUE(item.appliedOpID);
    EXPECT_EQ(host.spoken.back(), "Applied New Title " + std::to_string(n));
    EXPECT_EQ(commands->steps().all(),
              (std::vector<std::vector<std::int64_t>>{{*item.appliedOpID}}));
    EXPECT_TRUE(host.canUndo);
    EXPECT_EQ(host.undoHelp, "Undo the last applied change (1 song, applied today at noon)");
    auto tagsAfter = mutagenTags(path);
    EXPECT_EQ(tagsAfter["title"], std::vector<std::string>{"New Title " + std::to_string(n)});
    EXPECT_EQ(tagsAfter["artist"], std::vector<std::string>{"New Artist"});
    EXPECT_EQ(tagsAfter["album"], std::vector<std::string>{"New Album"});
    EXPECT_EQ(tagsAfter["genre"], tagsBefore.at("genre"));
    EXPECT_EQ(TagDiff::between(TagNormalization::normalized(item.current),
                               TagNormalization::normalized(engine_->read(path)))
                  .changedFields,
              item.diff.changedFields);

    commands->undoLast();
    EXPECT_TRUE(host.questions.empty()) << "a step of this launch is undone at once";
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(item.status, Status::ready);
    EXPECT_FALSE(item.appliedOpID);
    EXPECT_TRUE(commands->steps().empty());
    EXPECT_FALSE(host.canUndo);
    EXPECT_EQ(host.status, "Undid the last applied change.");
  }
}

// Another program rewrote the tags after the row was read: the row is
// refused with its message, the file keeps that program's tags, and the
// alert offers to read the file again.
TEST_F(ApplyCommandsFiles, AFileChangedSinceItWasReadIsRefusedAndCanBeReadAgain) {
  FakeApplyHost host;
  auto commands = makeCommands(host);
  const std::string path = song("mp3", 1);
  ReviewItem& item = readyRow(host, path, 1);
  ASSERT_TRUE(setID3Frames(path, {{"TIT2", "Edited Elsewhere"}}));
  const std::vector<std::uint8_t> theirs = readFile(path);
  const int id = item.id;

  commands->applyRow(id);
  EXPECT_EQ(item.status, Status::ready);
  EXPECT_EQ(item.writeError,
            "\u201CNew Title 1\u201D changed since Orvellion read it.  Nothing was changed.");
  EXPECT_EQ(commands->writeFailures(), 1);
  EXPECT_EQ(readFile(path), theirs);
  EXPECT_TRUE(commands->steps().empty());
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].second, "Read Again");
  host.errors[0].onSecond();
  EXPECT_EQ(host.renewed, std::vector<int>{id});
  EXPECT_EQ(host.processingStarts, 1);
}

// Twelve confident rows: the command asks first, runs one song per turn
// under the box, and Stop during song 4 leaves 4 written, 8 untouched and
// one undo step that puts exactly those 4 back.
TEST_F(ApplyCommandsFiles, BulkApplyOfTwelveStoppedAfterFour) {
  FakeApplyHost host;
  auto commands = makeCommands(host);
  std::vector<std::string> paths;
  std::vector<std::vector<std::uint8_t>> originals;
  for (int n = 1; n <= 12; ++n) {
    paths.push_back(song(n % 2 ? "mp3" : "flac", n));
    originals.push_back(readFile(paths.back()));
    readyRow(host, paths.back(), n);
  }

  commands->applyAll();
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(host.questions[0].message, "Apply 12 high-confidence matches?");
  EXPECT_EQ(host.questions[0].button, "Apply 12");
  for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(readFile(paths[i]), originals[i]);

  host.questions[0].onConfirm();
  EXPECT_TRUE(host.boxOpen);
  EXPECT_TRUE(commands->runningSongs());
  int turns = 0;
  host.runTurns([&] {
    if (++turns == 4) {
      // Song 4 is the next turn; the user presses Stop while it is written.
      auto song4 = std::move(host.turns.front());
      host.turns.front() = [&host, song4] {
        song4();
        host.pressStop();
      };
    }
  });
  EXPECT_FALSE(commands->runningSongs());
  EXPECT_EQ(host.boxShown.back(), 4);
  EXPECT_EQ(host.status, "Stopped: applied 4 of 12 high-confidence matches.");

  std::vector<std::int64_t> written;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    ReviewItem& item = *host.list[i];
    if (i < 4) {
      EXPECT_EQ(item.status, Status::applied) << i;
      EXPECT_NE(readFile(paths[i]), originals[i]) << i;
      written.push_back(item.appliedOpID.value_or(-1));
    } else {
      EXPECT_EQ(item.status, Status::ready) << i;
      EXPECT_EQ(readFile(paths[i]), originals[i]) << i;
    }
  }
  ASSERT_EQ(commands->steps().count(), 1);
  EXPECT_EQ(commands->steps().all()[0], written);

  // One batch in the journal.
  std::set<std::string> batches;
  for (std::int64_t id : written) {
    batches.insert(commands->journal().journal()->operation(id)->batchId);
  }
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_TRUE(batches.begin()->starts_with("batch-"));
  EXPECT_EQ(*batches.begin(), "batch-" + text::uppercased(batches.begin()->substr(6)));

  commands->undoLast();
  host.runTurns();
  for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(readFile(paths[i]), originals[i]) << i;
  EXPECT_TRUE(commands->steps().empty());
  EXPECT_EQ(host.status, "Undid the last applied change (4 songs).");
}

// Five rows are written at once: no question, no box, one step.
TEST_F(ApplyCommandsFiles, BulkApplyOfFiveNeitherAsksNorShowsTheBox) {
  FakeApplyHost host;
  auto commands = makeCommands(host);
  for (int n = 1; n <= 5; ++n) readyRow(host, song("mp3", n), n);
  commands->applyAll();
  EXPECT_TRUE(host.questions.empty());
  EXPECT_TRUE(host.boxShown.empty());
  EXPECT_TRUE(host.turns.empty());
  EXPECT_EQ(host.status, "Applied 5 of 5 high-confidence matches.");
  ASSERT_EQ(commands->steps().count(), 1);
  EXPECT_EQ(commands->steps().all()[0].size(), 5u);
}

// The application is started again between the apply and the undo: the
// step comes back from the journal, and undoing it asks first.
TEST_F(ApplyCommandsFiles, UndoOfAStepFromAnEarlierLaunch) {
  const std::string path = song("flac", 1);
  const std::vector<std::uint8_t> before = readFile(path);
  {
    FakeApplyHost host;
    auto commands = makeCommands(host);
    commands->applyRow(readyRow(host, path, 1).id);
    ASSERT_EQ(commands->steps().count(), 1);
  }
  ASSERT_NE(readFile(path), before);

  FakeApplyHost host;
  auto commands = makeCommands(host);
  EXPECT_TRUE(host.canUndo);
  EXPECT_EQ(host.undoHelp, "Undo the last applied change (1 song, applied today at noon)");
  EXPECT_TRUE(commands->steps().newestIsEarlier());

  commands->undoLast();
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(host.questions[0].message, "Undo the change applied today at noon?");
  EXPECT_EQ(host.questions[0].button, "Undo");
  EXPECT_NE(readFile(path), before) << "nothing is put back before the answer";
  host.questions[0].onConfirm();
  EXPECT_EQ(readFile(path), before);
  EXPECT_FALSE(host.canUndo);
}

// A file changed after its apply is not put back: the alert names it and
// offers Leave As Is, which keeps it and drops it from the step.
TEST_F(ApplyCommandsFiles, AnUndoThatCannotPutAFileBackOffersLeaveAsIs) {
  FakeApplyHost host;
  auto commands = makeCommands(host);
  const std::string path = song("mp3", 1);
  ReviewItem& item = readyRow(host, path, 1);
  commands->applyRow(item.id);
  ASSERT_EQ(item.status, Status::applied);
  ASSERT_TRUE(setID3Frames(path, {{"TIT2", "Changed Later"}}));
  const std::vector<std::uint8_t> later = readFile(path);

  commands->undoLast();
  EXPECT_EQ(readFile(path), later);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].title, "Couldn\u2019t undo \u201CNew Title 1\u201D");
  EXPECT_EQ(host.errors[0].second, "Leave As Is");
  EXPECT_EQ(commands->steps().count(), 1) << "Undo keeps offering it";
  host.errors[0].onSecond();
  EXPECT_TRUE(commands->steps().empty());
  EXPECT_FALSE(item.appliedOpID);
  EXPECT_EQ(host.status, "Left 1 song as it is now; Undo no longer offers it.");
  EXPECT_EQ(readFile(path), later);
}

// Once the window closed the journal, no apply or undo touches a file.
TEST_F(ApplyCommandsFiles, AClosedJournalRefusesApplyAndUndo) {
  FakeApplyHost host;
  auto commands = makeCommands(host);
  const std::string first = song("mp3", 1);
  commands->applyRow(readyRow(host, first, 1).id);
  const std::vector<std::uint8_t> applied = readFile(first);
  const std::string second = song("mp3", 2);
  ReviewItem& item = readyRow(host, second, 2);
  const std::vector<std::uint8_t> before = readFile(second);

  commands->closeJournal();
  EXPECT_FALSE(host.canUndo);
  commands->applyRow(item.id);
  EXPECT_EQ(item.status, Status::ready);
  EXPECT_EQ(readFile(second), before);
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].text, "The undo history was closed with the window.");
  commands->undoLast();
  EXPECT_EQ(readFile(first), applied);
}

}  // namespace
}  // namespace orv::test

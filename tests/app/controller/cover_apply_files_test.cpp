// A cover the user chose for a row, written into real files by the apply
// commands and taken back out by undo, read by another program (mutagen).
#include <gtest/gtest.h>

#include <filesystem>

#include "controller/apply_command_group.h"
#include "controller/cover_commands.h"
#include "controller/journal_access.h"
#include "cover_test_rig.h"
#include "review_test_items.h"
#include "safety/stamped_tag_reads.h"
#include "tagging/file_tag_engine.h"
#include "testlib/audio_tools.h"

namespace orv::test::covers {
namespace {

using Status = ReviewItem::Status;

class CoverApplyFilesTest : public CoverControllerTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Pictures::shared().ready()) << "python3-pil failed";
    journalAccess_ =
        JournalAccess::open(journalFolder_.path(), [] { return std::int64_t{1} << 40; });
    ASSERT_TRUE(journalAccess_.isOpen());
    journal_ = journalAccess_.sharedJournal();
    fileEngine_ = reads_;
    covers_ = std::make_unique<CoverCommands>(controller());
    ApplyCommandGroup::Parts parts;
    parts.reads = reads_;
    parts.formatTime = [](JournalTime) { return std::string("today at noon"); };
    apply_ = std::make_unique<ApplyCommandGroup>(controller(), std::move(parts));
  }
  void TearDown() override {
    apply_.reset();
    covers_.reset();
  }

  // A confident row of a real song with old tags that proposes a new title.
  ReviewItem& songRow(const std::string& ext) {
    const std::string path = folder_.file("song." + ext);
    if (!makeAudioFile(path)) ADD_FAILURE() << "ffmpeg could not make " << ext;
    TagSet old;
    old.title = "Old Title";
    old.artist = "The Quiet Hours";
    old.album = "Old Album";
    old.genre = "Jazz";
    FileTagEngine().write(old, path);
    groups_[path] = 1;
    engine_->put(path, old);  // what a later run would read
    ReviewItem& item = controller().appendItem(path);
    item.current = reads_->read(path);
    item.proposed = item.current;
    item.proposed.title = "New Title";
    test::proposeConfidently(item);
    item.artworkFetchStarted = true;
    item.artworkSearchEnded = true;
    return item;
  }

  TempDir journalFolder_;
  JournalAccess journalAccess_{std::string("unset")};
  std::shared_ptr<StampedTagReads> reads_ =
      std::make_shared<StampedTagReads>(std::make_shared<FileTagEngine>());
  std::unique_ptr<CoverCommands> covers_;
  std::unique_ptr<ApplyCommandGroup> apply_;
};

// The picture chosen through the open panel becomes the file's one front
// cover (ID3 APIC type 3, MP4 covr, FLAC PICTURE type 3) with its very bytes;
// the tags change as proposed; undo gives the file back byte for byte.
TEST_F(CoverApplyFilesTest, AChosenPictureIsWrittenAsTheFrontCoverAndUndoneByteForByte) {
  struct Case {
    const char* ext;
    const char* picture;
  };
  const Case cases[] = {{"mp3", "small.png"}, {"m4a", "red.jpg"}, {"flac", "small.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext);
    ReviewItem& row = songRow(c.ext);
    const int id = row.id;
    const std::string path = row.url;
    const std::vector<std::uint8_t> before = readFile(path);
    ASSERT_TRUE(mutagenTags(path)["picture"].empty());

    controller().commands().chooseCover(id);
    ASSERT_EQ(panel_.pending.size(), 1u);
    panel_.answer({Pictures::shared().path(c.picture)});
    ASSERT_TRUE(waitUntil([&] { return row.chosenCover.has_value(); }));
    const Artwork chosen(Pictures::shared().bytes(c.picture), Artwork::PictureType::frontCover);
    EXPECT_EQ(row.chosenCover->sha256Hex, chosen.sha256Hex);
    EXPECT_TRUE(alerts_.shown.empty());

    controller().commands().applyRow(id);
    ASSERT_TRUE(waitUntil([&] {
      const ReviewItem* item = controller().item(id);
      return item && item->status == Status::applied;
    })) << controller().statusText();
    auto tags = mutagenTags(path);
    EXPECT_EQ(tags["picture"], std::vector<std::string>{"3 " + chosen.sha256Hex});
    EXPECT_EQ(tags["title"], std::vector<std::string>{"New Title"});
    EXPECT_EQ(tags["album"], std::vector<std::string>{"Old Album"});

    ASSERT_FALSE(controller().state().appliedOpIDs.empty());
    controller().commands().undoLast();
    ASSERT_TRUE(waitUntil([&] { return readFile(path) == before; }));
    EXPECT_TRUE(alerts_.shown.empty());
    EXPECT_TRUE(mutagenTags(path)["picture"].empty());
    ASSERT_TRUE(waitUntil([&] { return !controller().isProcessing(); }));
  }
}

}  // namespace
}  // namespace orv::test::covers

// The user's cover choices on a row: pictures and songs chosen or dropped,
// the files refused, forgetting, keeping the file's own cover, and the album
// cover copy.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <tuple>

#include "artwork/chosen_cover.h"
#include "controller/cover_commands.h"
#include "cover_test_rig.h"
#include "review_test_pictures.h"

namespace orv::test::covers {
namespace {

using Status = ReviewItem::Status;

// Puts review rows into a controller, gives them covers through the cover commands and checks what
// the row would then write, show or refuse. The controller, tag engine, file panel and alerts come
// from the shared rig, so a test sets up a row and a file, issues a command, then reads the row's
// cover fields, the recorded alerts or the status line. A picture file is dealt with before
// useCover returns, while a cover from a song or through the panel arrives later and has to be
// waited for.
class CoverCommandsTest : public CoverControllerTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Pictures::shared().ready()) << "python3-pil failed";
    commands_ = std::make_unique<CoverCommands>(controller());
  }
  // Lets go of the commands while the controller they were built on still exists. The pointer is
  // still null if SetUp stopped early, and reset allows that.
  void TearDown() override { commands_.reset(); }

  // Built from the same bytes as the picture files, so a test can compare its sha256Hex with that
  // of a cover that went through a command.
  Artwork picture(const std::string& name) {
    return Artwork(Pictures::shared().bytes(name), Artwork::PictureType::frontCover);
  }
  // A failed row whose tags were read, as a run leaves a song it could not match.
  ReviewItem& failedRow(const std::string& name, std::vector<Artwork> pictures = {}) {
    TagSet tags;
    tags.artworks = std::move(pictures);
    const std::string file = song(name, tags);
    ReviewItem& item = controller().appendItem(file);
    item.current = engine_->at(file);
    // Proposed equals current, so a row that later turns ready has no tag changes of its own and
    // differs only by its cover.
    item.proposed = item.current;
    item.status = Status::failed;
    item.failedTagsRead = true;
    return item;
  }
  // copy_file throws if the target exists, so each name can be used once per test.
  std::string copyPicture(const std::string& name, const std::string& as) {
    const std::string file = folder_.file(as);
    std::filesystem::copy_file(Pictures::shared().path(name), file);
    return file;
  }

  std::unique_ptr<CoverCommands> commands_;
};

TEST_F(CoverCommandsTest, RefusedFilesAreShownAndChangeNothing) {
  ReviewItem& row = readyRow("row.mp3", 1);
  const TagSet before = engine_->at(row.url);

  const std::string huge = folder_.file("huge.jpg");
  // Three bytes that begin like a JPEG, then stretched to 60,000,000 bytes without writing them
  // out, which is well past the limit.
  writeFile(huge, std::string("\xFF\xD8\xFF", 3));
  std::filesystem::resize_file(huge, 60'000'000);
  const std::string pipe = folder_.file("pipe.jpg");
  // Opening a pipe for reading normally blocks until someone writes to it, so this case would hang
  // the test if the command simply opened whatever it was given.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string text = folder_.file("notes.jpg");
  writeFile(text, std::string("These are my liner notes, not a picture.\n"));
  // A PNG whose header claims 60,000 by 60,000 pixels.
  std::vector<std::uint8_t> giant = readFile(Pictures::shared().path("small.png"));
  // In a PNG the width starts at byte 16 and the height at byte 20, each four bytes with the
  // highest first. 0x0000EA60 is 60,000.
  for (int at : {16, 20}) {
    giant[at] = 0;
    giant[at + 1] = 0;
    giant[at + 2] = 0xEA;
    giant[at + 3] = 0x60;
  }
  // The header's checksum covers its 4 type bytes and 13 data bytes, 17 from offset 12, and is
  // stored right after them at 29. It is made anew so that the claimed size, not a broken
  // checksum, is what sets this file apart.
  const auto crc = static_cast<std::uint32_t>(crc32(0, giant.data() + 12, 17));
  for (int i = 0; i < 4; ++i) giant[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  const std::string giantFile = folder_.file("giant.png");
  writeFile(giantFile, giant);
  // One byte over 25 MB, with a real picture at its start.
  std::vector<std::uint8_t> padded = readFile(Pictures::shared().path("red.jpg"));
  padded.resize(ChosenCover::maximumBytes + 1, 0);
  const std::string overLimit = folder_.file("padded.JPG");
  writeFile(overLimit, padded);

  const std::string tooLarge = "That picture is over 25 MB.  Choose a smaller copy of it.";
  const std::string unreadable = "Orvellion couldn't open that file.";
  const std::string notAPicture =
      "That file isn't a picture Orvellion can read.  Choose a JPEG, PNG or HEIC picture, or a "
      "song.";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {huge, tooLarge},
      {overLimit, tooLarge},
      {pipe, unreadable},
      {folder_.file("missing.png"), unreadable},
      {folder_.path(), unreadable},
      {text, notAPicture},
      {giantFile, notAPicture},
  };
  for (const auto& [file, message] : cases) {
    // Cleared for each file, so that a count of one means this file raised exactly one alert. The
    // session problems are not cleared, which is why only the last of them is compared.
    alerts_.shown.clear();
    controller().commands().useCover(row.id, file);
    ASSERT_EQ(alerts_.shown.size(), 1u) << file;
    EXPECT_EQ(alerts_.shown[0].title, "Orvellion") << file;
    EXPECT_EQ(alerts_.shown[0].informative, message) << file;
    EXPECT_EQ(alerts_.shown[0].style, AlertRequest::Style::warning);
    EXPECT_EQ(controller().state().sessionProblems.back(), message);
    EXPECT_FALSE(row.chosenCover) << file;
    EXPECT_EQ(row.status, Status::ready);
  }
  EXPECT_EQ(engine_->at(row.url), before);

  // Exactly 25 MB is taken.
  padded.pop_back();
  const std::string atLimit = folder_.file("exact.jpg");
  writeFile(atLimit, padded);
  alerts_.shown.clear();
  controller().commands().useCover(row.id, atLimit);
  EXPECT_TRUE(alerts_.shown.empty());
  ASSERT_TRUE(row.chosenCover);
  // The zero padding is still there, so the picture's bytes are kept as they were and not encoded
  // again.
  EXPECT_EQ(row.chosenCover->data.size(), ChosenCover::maximumBytes);
}

TEST_F(CoverCommandsTest, ChooseCoverAsksForOnePictureOrSongInTheSongsFolder) {
  ReviewItem& row = readyRow("Night Drive.mp3", 1);
  // The spaces around the title must not show up inside the quotation marks of the panel's
  // message.
  row.proposed.title = "  Night Drive ";
  controller().commands().chooseCover(row.id);
  ASSERT_EQ(panel_.requests.size(), 1u);
  const auto& request = panel_.requests[0];
  EXPECT_EQ(request.message,
            "Choose a picture, or a song whose cover you want, for \u201CNight Drive\u201D.");
  EXPECT_EQ(request.prompt, "Use as Cover");
  EXPECT_TRUE(request.chooseFiles);
  EXPECT_FALSE(request.chooseFolders);
  EXPECT_FALSE(request.multiple);
  EXPECT_EQ(request.startFolder, folder_.path());
  for (const char* extension : {"jpg", "png", "heic", "webp", "mp3", "flac", "m4a"}) {
    EXPECT_NE(std::find(request.extensions.begin(), request.extensions.end(), extension),
              request.extensions.end())
        << extension;
  }

  panel_.answer({});  // cancelled
  // Gives any late work a chance to run, since a cover set after the cancel would otherwise go
  // unnoticed.
  spin(20);
  EXPECT_FALSE(row.chosenCover);

  controller().commands().chooseCover(row.id);
  panel_.answer({copyPicture("red.jpg", "cover.jpg")});
  EXPECT_FALSE(row.chosenCover);  // the panel goes first
  ASSERT_TRUE(waitUntil([&] { return row.chosenCover.has_value(); }));
  EXPECT_EQ(row.chosenCover->sha256Hex, picture("red.jpg").sha256Hex);
  EXPECT_EQ(row.chosenCover->pictureType, Artwork::PictureType::frontCover);
  // The chosen cover is what applying the row writes.
  const TagSet toWrite = row.tagSetToWrite();
  ASSERT_EQ(toWrite.artworks.size(), 1u);
  EXPECT_EQ(toWrite.artworks[0].sha256Hex, row.chosenCover->sha256Hex);

  // No panel over another sheet, nor for a row that cannot take a cover.
  alerts_.sheet = true;
  controller().commands().chooseCover(row.id);
  // Put back before the next call, so that the second refusal can come only from the row whose
  // tags were not read.
  alerts_.sheet = false;
  ReviewItem& unread = failedRow("unread.mp3");
  unread.failedTagsRead = false;
  controller().commands().chooseCover(unread.id);
  // Two requests from the two earlier calls; neither refused call added one.
  EXPECT_EQ(panel_.requests.size(), 2u);
}

TEST_F(CoverCommandsTest, AFailedRowBecomesReadyForADifferentCoverOnly) {
  const Artwork red = picture("red.jpg");
  ReviewItem& same = failedRow("same.mp3", {red});
  same.detail = "Couldn't identify";
  // The row already shows this very picture, so choosing it gives a failed row nothing to write
  // and it stays failed.
  commands_->setChosenCover(red, same);
  EXPECT_EQ(same.status, Status::failed);
  EXPECT_FALSE(same.chosenCover);

  ReviewItem& row = failedRow("row.mp3", {red});
  controller().commands().useCover(row.id, copyPicture("green.jpg", "green.jpg"));
  EXPECT_EQ(row.status, Status::ready);
  // The reason for failing moves out of detail and is kept here, so that forgetting the cover can
  // put the row back as it was.
  EXPECT_EQ(row.failedReasonBeforeEdits, "No matches found");
  EXPECT_FALSE(row.detail);
  EXPECT_EQ(row.proposed, row.current);
  EXPECT_TRUE(row.diff.isEmpty());
  ASSERT_TRUE(row.chosenCover);
  EXPECT_TRUE(row.choosesCover());

  controller().commands().forgetChosenCover(row.id);
  EXPECT_EQ(row.status, Status::failed);
  EXPECT_EQ(row.detail, "No matches found");
  EXPECT_FALSE(row.failedReasonBeforeEdits);
  EXPECT_FALSE(row.chosenCover);

  // A ready row keeps the very cover its file shows, with nothing to write for it.
  ReviewItem& ready = readyRow("ready.mp3", 1);
  ready.current.artworks = {red};
  commands_->setChosenCover(red, ready);
  ASSERT_TRUE(ready.chosenCover);
  // The choice is stored, but it matches the file's own cover and so does not count as a change. A
  // failed row given the same picture does not even store it.
  EXPECT_FALSE(ready.choosesCover());
}

TEST_F(CoverCommandsTest, AnotherSongsCover) {
  ReviewItem& row = readyRow("row.mp3", 1);
  TagSet withCover;
  withCover.artworks = {picture("blue.jpg")};
  const std::string donor = song("donor.flac", withCover);
  const std::string plain = song("plain.m4a");
  const std::string broken = song("broken.mp3");
  // The file stays on disk; only the engine's reading of it fails.
  engine_->markUnreadable(broken);
  const std::string pipe = folder_.file("pipe.mp3");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

  const std::vector<std::pair<std::string, std::string>> refused = {
      {plain, "That song has no cover.  Choose a picture, or a song that has one."},
      {broken, "Orvellion couldn't open that file."},
      {pipe, "Orvellion couldn't open that file."},
  };
  for (const auto& [file, message] : refused) {
    alerts_.shown.clear();
    controller().commands().useCover(row.id, file);
    // A song has to be read for its cover first, so even a refusal comes after useCover has
    // returned.
    ASSERT_TRUE(waitUntil([&] { return !alerts_.shown.empty(); })) << file;
    EXPECT_EQ(alerts_.shown[0].informative, message);
    EXPECT_FALSE(row.chosenCover);
  }
  controller().commands().useCover(row.id, donor);
  ASSERT_TRUE(waitUntil([&] { return row.chosenCover.has_value(); }));
  EXPECT_EQ(row.chosenCover->sha256Hex, picture("blue.jpg").sha256Hex);

  // A song's cover that arrives after the row was applied is dropped.
  controller().commands().useCover(row.id, donor);
  // Drops the cover from the first request, so that one found at the end could only come from the
  // second, which is still under way when the status changes.
  row.chosenCover.reset();
  row.status = Status::applied;
  spin(200);
  EXPECT_FALSE(row.chosenCover);
}

TEST_F(CoverCommandsTest, KeepingTheFilesOwnCoverAndGoingBack) {
  ReviewItem& row = readyRow("row.mp3", 1);
  row.current.artworks = {picture("red.jpg")};
  row.verdict.isConfident = true;
  controller().commands().keepOwnCover(row.id);
  EXPECT_FALSE(row.keepsOwnCover);  // nothing would replace the file's cover

  // The album's cover would replace the file's own.
  row.albumCover = picture("green.jpg");
  ASSERT_TRUE(row.replacesCover());
  controller().commands().useAlbumCover(row.id);
  EXPECT_FALSE(row.keepsOwnCover);
  controller().commands().keepOwnCover(row.id);
  EXPECT_TRUE(row.keepsOwnCover);
  EXPECT_FALSE(row.replacesCover());
  controller().commands().useAlbumCover(row.id);
  EXPECT_FALSE(row.keepsOwnCover);
}

TEST_F(CoverCommandsTest, AChoiceRewritesTheDoneLineOnlyWhileItIsShown) {
  ReviewItem& row = readyRow("row.mp3", 1);
  controller().showDoneSummary();
  const std::string done = controller().statusText();
  // Without this a rewritten line could equal the old one, and the test could not tell whether it
  // was rewritten.
  controller().state().coverPassActive = true;  // so that the line would read differently
  controller().commands().useCover(row.id, copyPicture("red.jpg", "a.jpg"));
  EXPECT_NE(controller().statusText(), done);
  EXPECT_EQ(controller().statusText(), *controller().state().shownDoneLine);

  // Another message now stands in place of the done line, and forgetting the cover must leave it
  // alone.
  controller().setStatus("Applied 1 song.");
  controller().commands().forgetChosenCover(row.id);
  EXPECT_EQ(controller().statusText(), "Applied 1 song.");
}

TEST_F(CoverCommandsTest, AlbumGroupsShareOneSizedCopyOfTheirCover) {
  // 1800 is over the 1500 pixel limit checked below, so this cover needs a smaller copy; the 600
  // and 300 ones do not.
  const Artwork huge = test::grainyCoverA(1800);
  const Artwork smaller = test::grainyCoverA(600);
  const Artwork plain = test::coverA(600);
  const Artwork plainSmall = test::coverA(300);
  // Two groups of one album whose songs found a large cover and a smaller
  // printing of it, and a group whose cover is within the limits.
  std::vector<ReviewItem*> rows;
  for (const auto& [name, key, cover] :
       std::vector<std::tuple<std::string, std::string, Artwork>>{{"a1.mp3", "g1", huge},
                                                                  {"a2.mp3", "g1", smaller},
                                                                  {"b1.mp3", "g2", huge},
                                                                  {"b2.mp3", "g2", smaller},
                                                                  {"c1.mp3", "g3", plain},
                                                                  {"c2.mp3", "g3", plainSmall}}) {
    ReviewItem& row = readyRow(name, 1);
    row.verdict.isConfident = true;
    row.groupKey = key;
    row.proposed.album = "Blue Hours";
    row.proposed.albumArtist = "The Quiet Hours";
    row.artwork = cover;
    // The pointers are used after further rows are appended, so the controller has to keep its
    // items at fixed addresses.
    rows.push_back(&row);
  }
  controller().hooks().alignAlbumCovers();
  // The second row of each group holds the smaller picture, so these are the rows that take the
  // group's larger one.
  ASSERT_TRUE(rows[1]->albumCover && rows[3]->albumCover && rows[5]->albumCover);
  const Artwork& copy = *rows[1]->albumCover;
  EXPECT_NE(copy.sha256Hex, huge.sha256Hex);
  EXPECT_LE(std::max(copy.pixelWidth.value_or(0), copy.pixelHeight.value_or(0)), 1500);
  // Equal bytes would not be enough: both groups must hold the same buffer, so a large cover is
  // not kept in memory once per group.
  EXPECT_TRUE(rows[3]->albumCover->data.sharesStorageWith(copy.data)) << "one copy for both groups";
  EXPECT_EQ(commands_->albumCoverCopy(huge).sha256Hex, copy.sha256Hex);
  // Two groups and the direct request above all needed the copy, yet it was made once.
  EXPECT_EQ(commands_->albumCoverCopies().shrunkCount(), 1u);
  EXPECT_EQ(rows[5]->albumCover->sha256Hex, plain.sha256Hex);

  // A row with a chosen cover writes it and takes no album cover.
  controller().commands().useCover(rows[3]->id, copyPicture("red.jpg", "red.jpg"));
  // The album cover from the first alignment has not been cleared yet, so this shows that the
  // chosen cover wins even while both are set.
  EXPECT_EQ(rows[3]->tagSetToWrite().artworks.at(0).sha256Hex, picture("red.jpg").sha256Hex);
  controller().hooks().alignAlbumCovers();
  EXPECT_FALSE(rows[3]->albumCover);

  // The list's rows take the same copies: the large cover is shrunk once,
  // and Clear lets the copies go with the rows.
  EXPECT_EQ(&commands_->albumCoverCopies(), &controller().albumCoverCopies());
  controller().updateReviewModel();
  // Still one after the list's rows were built, so they reused the copy instead of shrinking the
  // cover again.
  EXPECT_EQ(controller().albumCoverCopies().shrunkCount(), 1u);
  controller().clearList();
  EXPECT_EQ(controller().albumCoverCopies().shrunkCount(), 0u);
}

}  // namespace
}  // namespace orv::test::covers

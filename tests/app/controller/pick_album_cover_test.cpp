// A pick whose cover arrives after the Done line was shown: the album's
// other songs take that cover, and the Done line counts them anew.
#include <gtest/gtest.h>

#include "controller/cover_commands.h"
#include "controller/pick_commands.h"
#include "cover_test_rig.h"
#include "review_test_items.h"
#include "review_test_pictures.h"

namespace orv::test::covers {
namespace {

class PickAlbumCoverTest : public CoverControllerTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Pictures::shared().ready()) << "python3-pil failed";
    covers_ = std::make_unique<CoverCommands>(controller());
    picks_ = std::make_unique<PickCommands>(controller());
  }
  void TearDown() override {
    picks_.reset();
    covers_.reset();
  }

  // A song of the album "Album 1" in the list's album group "g".
  ReviewItem& albumRow(const std::string& name, const std::string& album) {
    ReviewItem& item = readyRow(name, 1);
    item.current.artist = "The Quiet Hours";
    item.current.album = album;
    engine_->put(item.url, item.current);
    item.options[0].candidate.artistCredit = "The Quiet Hours";
    item.options[0].candidate.releaseGroupID = groupID(1);
    item.options[0].candidate.releaseGroupTitle = "Album 1";
    item.proposed = item.current;
    item.groupKey = "g";
    item.groupTitle = "Album 1";
    item.detail.reset();
    return item;
  }

  std::unique_ptr<CoverCommands> covers_;
  std::unique_ptr<PickCommands> picks_;
};

// The album's first song shows a small cover of its own, which is also all
// that was found for it online: it counts as already tagged. Picking the
// second song's match brings a larger copy of the same cover, which becomes
// the album's, so the first song would now replace its small cover.
TEST_F(PickAlbumCoverTest, APickThatMovesTheAlbumsCoverRenewsTheDoneLine) {
  const Artwork small = test::coverA(300);
  const Artwork large = test::coverA(600);
  HttpTestServer::Reply reply = HttpTestServer::Reply::ok(std::string(large.data.view()));
  reply.contentType = "image/png";
  server_.route(frontPath(groupID(1)), std::move(reply));

  ReviewItem& tagged = albumRow("anchor.mp3", "Album 1");
  tagged.current.artworks = {small};
  engine_->put(tagged.url, tagged.current);
  tagged.proposed = tagged.current;
  tagged.verdict.candidate = tagged.options[0].candidate;
  test::proposeConfidently(tagged);
  tagged.artwork = small;
  tagged.artworkFetchStarted = true;
  tagged.artworkSearchEnded = true;
  const int taggedID = tagged.id;
  const int otherID = albumRow("beacon.mp3", "Old Songs").id;
  controller().showDoneSummary();
  const std::string before = controller().statusText();
  ASSERT_NE(before.find("1 already tagged"), std::string::npos) << before;

  controller().commands().pickItem(otherID, 0);
  ASSERT_TRUE(waitUntil([&] {
    const ReviewItem* item = controller().item(otherID);
    return item && item->artworkSearchEnded && !item->artworkFetchInFlight;
  }));
  ASSERT_TRUE(controller().item(otherID)->artwork) << "the pick found no cover";
  ASSERT_TRUE(controller().item(taggedID)->albumCover) << "the album's cover did not move";
  EXPECT_EQ(controller().item(taggedID)->albumCover->sha256Hex, large.sha256Hex);
  const std::string after = controller().statusText();
  EXPECT_EQ(after.find("already tagged"), std::string::npos) << after;
  EXPECT_TRUE(after.starts_with("Done. ")) << after;
  EXPECT_EQ(controller().state().shownDoneLine, after);
}

}  // namespace
}  // namespace orv::test::covers

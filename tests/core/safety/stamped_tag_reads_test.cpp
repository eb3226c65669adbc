#include "safety/stamped_tag_reads.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "support/hashing.h"
#include "testlib/memory_tag_engine.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

using test::TempDir;

// A file's memory engine whose reads, once held, wait until let go.
class HeldReads final : public TagEngine {
 public:
  explicit HeldReads(std::shared_ptr<test::MemoryTagEngine> files) : files_(std::move(files)) {}
  TagSet read(const std::string& from) const override {
    if (held_) {
      reading_.set_value();
      letGo_.get_future().wait();
    }
    return files_->read(from);
  }
  void write(const TagSet& tags, const std::string& to) const override { files_->write(tags, to); }

  void hold() { held_ = true; }
  void waitUntilReading() { reading_.get_future().wait(); }
  void letGo() { letGo_.set_value(); }

 private:
  std::shared_ptr<test::MemoryTagEngine> files_;
  bool held_ = false;
  mutable std::promise<void> reading_;
  mutable std::promise<void> letGo_;
};

// Runs a read of `path` on another thread and, while it is under way, does
// `meanwhile`.
void readWhile(StampedTagReads& reads, HeldReads& held, const std::string& path,
               const std::function<void()>& meanwhile) {
  held.hold();
  std::thread reader([&] { EXPECT_NO_THROW(reads.read(path)); });
  held.waitUntilReading();
  meanwhile();
  held.letGo();
  reader.join();
}

// Only a read begun after the file was last put back tells what it holds:
// one begun before, even one that ends after, does not (nor after the reads
// are forgotten meanwhile); a write is no put-back; a failed read counts as
// a read.
TEST(StampedTagReads, AReadBegunBeforeAPutBackIsOld) {
  TempDir dir;
  const std::string path = dir.file("song.mp3");
  test::writeFile(path, "applied");
  auto files = std::make_shared<test::MemoryTagEngine>();
  files->put(path, TagSet{});
  const std::string putBackSHA = Hashing::sha256Hex(std::string_view("put back"));
  auto held = std::make_shared<HeldReads>(files);
  StampedTagReads reads(held);

  EXPECT_FALSE(reads.lastReadPredatesPutBack(path));  // never read, never put back
  reads.read(path);
  reads.restamp(path, putBackSHA);
  EXPECT_FALSE(reads.lastReadPredatesPutBack(path));

  test::writeFile(path, "put back");
  reads.putBack(path, putBackSHA);
  EXPECT_TRUE(reads.lastReadPredatesPutBack(path));
  EXPECT_EQ(reads.stampOf(path)->sha256, putBackSHA);
  reads.read(path);
  EXPECT_FALSE(reads.lastReadPredatesPutBack(path));

  readWhile(reads, *held, path, [&] { reads.putBack(path, putBackSHA); });
  EXPECT_TRUE(reads.lastReadPredatesPutBack(path));

  files->markUnreadable(path);
  EXPECT_ANY_THROW(reads.read(path));
  EXPECT_FALSE(reads.lastReadPredatesPutBack(path));

  auto readable = std::make_shared<test::MemoryTagEngine>();
  readable->put(path, TagSet{});
  auto heldAgain = std::make_shared<HeldReads>(readable);
  StampedTagReads cleared(heldAgain);
  readWhile(cleared, *heldAgain, path, [&] {
    cleared.putBack(path, putBackSHA);
    cleared.forgetAll();
  });
  EXPECT_TRUE(cleared.lastReadPredatesPutBack(path));
  cleared.forgetAll();
  EXPECT_FALSE(cleared.lastReadPredatesPutBack(path));
  EXPECT_FALSE(cleared.stampOf(path));
}

}  // namespace
}  // namespace orv

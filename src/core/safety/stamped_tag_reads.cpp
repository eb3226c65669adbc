#include "safety/stamped_tag_reads.h"

#include <utility>

namespace orv {

StampedTagReads::StampedTagReads(std::shared_ptr<const TagEngine> engine)
    : engine_(std::move(engine)) {}

TagSet StampedTagReads::read(const std::string& from) const {
  // Counted before anything is read: a put-back during the read then makes
  // the read an old one.
  std::uint64_t putBacks = 0;
  {
    std::lock_guard lock(mutex_);
    if (auto found = putBacks_.find(from); found != putBacks_.end()) putBacks = found->second;
  }
  // Taken first: a change during the read then shows as a changed stamp.
  std::optional<FileStamp> stamp = FileStamps::tryTake(from);
  TagSet tags;
  try {
    tags = engine_->read(from);
  } catch (...) {
    // A failed read counts too, so that a song whose file cannot be read is
    // not taken for an old read and looked up again and again.
    std::lock_guard lock(mutex_);
    putBacksAtRead_[from] = putBacks;
    throw;
  }
  std::lock_guard lock(mutex_);
  putBacksAtRead_[from] = putBacks;
  if (stamp) {
    stamps_[from] = std::move(*stamp);
  } else {
    stamps_.erase(from);
  }
  return tags;
}

void StampedTagReads::write(const TagSet& tags, const std::string& to) const {
  engine_->write(tags, to);
}

std::optional<FileStamp> StampedTagReads::stampOf(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto found = stamps_.find(path);
  if (found == stamps_.end()) return std::nullopt;
  return found->second;
}

void StampedTagReads::restamp(const std::string& path, const std::string& sha256) {
  std::optional<FileStamp> now;
  try {
    now = FileStamps::take(path, false);
  } catch (...) {
    return;
  }
  now->sha256 = sha256;
  std::lock_guard lock(mutex_);
  if (auto found = stamps_.find(path); found != stamps_.end()) found->second = std::move(*now);
}

void StampedTagReads::putBack(const std::string& path, const std::string& sha256) {
  {
    std::lock_guard lock(mutex_);
    ++putBacks_[path];
  }
  restamp(path, sha256);
}

bool StampedTagReads::lastReadPredatesPutBack(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto putBacks = putBacks_.find(path);
  auto atRead = putBacksAtRead_.find(path);
  if (putBacks == putBacks_.end() || atRead == putBacksAtRead_.end()) return false;
  return atRead->second < putBacks->second;
}

void StampedTagReads::forgetAll() {
  std::lock_guard lock(mutex_);
  stamps_.clear();
  putBacksAtRead_.clear();
}

}  // namespace orv

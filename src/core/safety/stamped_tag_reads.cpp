#include "safety/stamped_tag_reads.h"

#include <utility>

namespace orv {

StampedTagReads::StampedTagReads(std::shared_ptr<const TagEngine> engine)
    : engine_(std::move(engine)) {}

TagSet StampedTagReads::read(const std::string& from) const {
  // Taken first: a change during the read then shows as a changed stamp.
  std::optional<FileStamp> stamp = FileStamps::tryTake(from);
  TagSet tags = engine_->read(from);
  std::lock_guard lock(mutex_);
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

void StampedTagReads::forgetAll() {
  std::lock_guard lock(mutex_);
  stamps_.clear();
}

}  // namespace orv

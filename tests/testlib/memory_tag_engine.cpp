/*
 * Serves tags from a map under one mutex, which each method holds for its whole run. Tags go in
 * and out as copies, so callers can't change a stored set from outside.
 */
#include "testlib/memory_tag_engine.h"

#include "support/orvellion_error.h"

namespace orv::test {

TagSet MemoryTagEngine::read(const std::string& from) const {
  std::lock_guard lock(mutex_);
  // Logged before the check, so failed reads appear in reads() too.
  reads_.push_back(from);
  const auto found = files_.find(from);
  // The mark wins over held tags, and neither write() nor put() lifts it.
  if (found == files_.end() || unreadable_.count(from) > 0) {
    throw OrvellionError::tagEngineFailure("cannot read " + from);
  }
  return found->second;
}

void MemoryTagEngine::write(const TagSet& tags, const std::string& to) const {
  std::lock_guard lock(mutex_);
  files_[to] = tags;
}

void MemoryTagEngine::put(const std::string& path, const TagSet& tags) {
  std::lock_guard lock(mutex_);
  files_[path] = tags;
}

void MemoryTagEngine::markUnreadable(const std::string& path) {
  std::lock_guard lock(mutex_);
  unreadable_.insert(path);
}

bool MemoryTagEngine::holds(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return files_.count(path) > 0;
}

TagSet MemoryTagEngine::at(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto found = files_.find(path);
  return found == files_.end() ? TagSet{} : found->second;
}

std::vector<std::string> MemoryTagEngine::reads() const {
  std::lock_guard lock(mutex_);
  return reads_;
}

}  // namespace orv::test

#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "model/tag_engine.h"

namespace orv::test {

// Music files kept in memory: path -> tags. Reading a path it does not hold,
// or one marked unreadable, fails as the file tag engine does. Every read is
// logged. Safe to use from any thread.
class MemoryTagEngine : public TagEngine {
 public:
  TagSet read(const std::string& from) const override;
  void write(const TagSet& tags, const std::string& to) const override;

  void put(const std::string& path, const TagSet& tags);
  void markUnreadable(const std::string& path);
  bool holds(const std::string& path) const;
  TagSet at(const std::string& path) const;  // empty tags when not held
  std::vector<std::string> reads() const;

 private:
  mutable std::mutex mutex_;
  mutable std::map<std::string, TagSet> files_;
  std::set<std::string> unreadable_;
  mutable std::vector<std::string> reads_;
};

}  // namespace orv::test

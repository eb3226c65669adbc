#pragma once

// A catalogue client over a folder written at test time, with its file reads
// counted, and failures or pauses put on chosen files.

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalogue/lookup_files_client.h"
#include "catalogue/lookup_folder_source.h"
#include "support/orvellion_error.h"
#include "testlib/catalogue_folder.h"
#include "testlib/temp_dir.h"

namespace orv::test {

// Passes reads on to a folder source and logs them.
class WatchedSource final : public LookupFileFetching {
 public:
  explicit WatchedSource(std::string folder) : folder_(std::move(folder)) {}

  std::optional<Bytes> fileData(const std::string& name) override {
    {
      std::unique_lock lock(mutex_);
      asked_.push_back(name);
      changed_.notify_all();
      if (failing.contains(name)) throw OrvellionError::ioFailure("cannot read " + name);
      changed_.wait(lock, [&] { return !held_.contains(name); });
    }
    return folder_.fileData(name);
  }

  std::vector<std::string> asked() const {
    std::lock_guard lock(mutex_);
    return asked_;
  }
  std::size_t count(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count(asked_.begin(), asked_.end(), name));
  }
  void clear() {
    std::lock_guard lock(mutex_);
    asked_.clear();
  }
  // Reads of a held file wait until it is released.
  void hold(const std::string& name) {
    std::lock_guard lock(mutex_);
    held_.insert(name);
  }
  void release(const std::string& name) {
    std::lock_guard lock(mutex_);
    held_.erase(name);
    changed_.notify_all();
  }
  void waitUntilAsked(const std::string& name) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return std::count(asked_.begin(), asked_.end(), name) > 0; });
  }

  std::set<std::string> failing;  // set before the reads

 private:
  LookupFolderSource folder_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> asked_;
  std::set<std::string> held_;
};

struct CatalogueRig {
  explicit CatalogueRig(const CatalogueFolder& catalogue,
                        std::size_t cacheLimit = LookupFilesClient::defaultCacheLimit,
                        LookupMemoryLimits limits = {}) {
    catalogue.write(dir.path());
    source = std::make_shared<WatchedSource>(dir.path());
    client = std::make_shared<LookupFilesClient>(source, cacheLimit, limits);
  }

  TempDir dir;
  std::shared_ptr<WatchedSource> source;
  std::shared_ptr<LookupFilesClient> client;
};

// The error an operation throws, or "no failure".
template <class Operation>
std::string failureOf(Operation&& operation) {
  try {
    operation();
  } catch (const OrvellionError& e) {
    return e.message();
  }
  return "no failure";
}

}  // namespace orv::test

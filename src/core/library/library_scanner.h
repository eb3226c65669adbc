#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "model/tag_engine.h"

namespace orv {

// Walks a folder tree and lists the music files whose tags need repair.
//
// The walk never follows symbolic links (a link is neither descended into nor
// read), skips every hidden name (leading ".") together with the content of
// hidden folders, and visits each folder's entries in byte order of their
// names, a folder's content right after the folder. It reads tags only, one
// file at a time, on the calling thread.
class LibraryScanner {
 public:
  struct Summary {
    std::int64_t scanned = 0;     // music files met
    std::int64_t needing = 0;     // files put on the worklist
    std::int64_t unreadable = 0;  // music files whose tags could not be read

    friend bool operator==(const Summary&, const Summary&) = default;
  };

  struct Result {
    std::vector<std::string> worklist;  // absolute, normalised paths in walk order
    Summary summary;
  };

  // Called with the number of music files met so far: after every 25 files and
  // once more at the end. It runs on the scanning thread; a caller with an
  // interface thread forwards the count there itself.
  using Progress = std::function<void(std::int64_t scanned)>;

  explicit LibraryScanner(std::shared_ptr<const TagEngine> tagEngine);

  // Never fails. A folder that cannot be opened gives an empty result and no
  // progress call. A stop request ends the walk before the next entry; the
  // final progress call is still made and the partial result returned.
  Result scan(const std::string& folder, const Progress& onProgress,
              std::stop_token stop = {}) const;

  const std::shared_ptr<const TagEngine>& tagEngine() const { return tagEngine_; }

 private:
  std::shared_ptr<const TagEngine> tagEngine_;
};

}  // namespace orv

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "model/tag_engine.h"
#include "safety/file_stamp.h"

namespace orv {

// A tag engine that remembers what every file it read was at the moment of
// the read (a FileStamp taken just before the tags), so that a write proposed
// from those tags can be refused when another program has changed the file
// since. Reads may come from several threads at once; writes pass through.
class StampedTagReads final : public TagEngine {
 public:
  explicit StampedTagReads(std::shared_ptr<const TagEngine> engine);

  TagSet read(const std::string& from) const override;
  void write(const TagSet& tags, const std::string& to) const override;

  // The stamp of the last successful read of `path`; none when the file was
  // never read or could not be examined.
  std::optional<FileStamp> stampOf(const std::string& path) const;
  // The application itself rewrote or put back the file at `path` (putting
  // back makes it a new file), leaving content whose SHA-256 is `sha256`: a
  // later write is checked against the file as the application left it. The
  // stamp becomes the file's attributes now with that digest, so that a
  // change by another program since still shows, in the attributes or in the
  // content. Nothing changes for a file never read or one that cannot be
  // examined.
  void restamp(const std::string& path, const std::string& sha256);
  // The application put earlier content back at `path` (an undo), leaving
  // content whose SHA-256 is `sha256`: restamped as above, and every read of
  // the file begun before now no longer tells what the file holds.
  void putBack(const std::string& path, const std::string& sha256);
  // Whether the last read of `path` began before the file was last put back,
  // so that its tags are those of the content the undo replaced. False for a
  // file never put back or never read.
  bool lastReadPredatesPutBack(const std::string& path) const;
  // Forgets every stamp and read (a cleared list); what was put back stays
  // known, so that a read still under way is not taken for a fresh one.
  void forgetAll();

 private:
  std::shared_ptr<const TagEngine> engine_;
  mutable std::mutex mutex_;
  mutable std::map<std::string, FileStamp> stamps_;
  // How often each file was put back, and how often it had been when its
  // last read began.
  std::map<std::string, std::uint64_t> putBacks_;
  mutable std::map<std::string, std::uint64_t> putBacksAtRead_;
};

}  // namespace orv

#pragma once

#include <functional>
#include <optional>
#include <string>

#include "model/tag_engine.h"

namespace orv {

// The tag engine over TagLib: every TagSet field and the pictures of MP3,
// M4A, FLAC, WAV and AIFF files, with our own ID3 repairs around TagLib's
// reading and saving. Holds no state; calls on different files may run at
// the same time.
class FileTagEngine : public TagEngine {
 public:
  // Called with the file's path while the engine's own rewrite of an MP3 file
  // is under way (its new bytes written, neither in place nor on the device
  // yet); crash tests stop the process there.
  using RewriteObserver = std::function<void(const std::string& path)>;

  FileTagEngine() = default;
  explicit FileTagEngine(RewriteObserver observer) : observer_(std::move(observer)) {}

  TagSet read(const std::string& from) const override;
  // Changes the file in place; callers that need all or nothing write into a
  // copy. Only the fields and pictures that differ from what the file holds
  // are changed; everything else in its tags keeps its stored form. The
  // write succeeds only when the file then reads back as the tags asked for,
  // and an MPEG-4 file still holds its audio where its tables point.
  // An MP3 file changes once, with the own repairs made: in place when it is
  // the atomic writer's hidden copy, otherwise through a copy that replaces
  // it and keeps its mode.
  void write(const TagSet& tags, const std::string& to) const override;

  // The release-date text written for a normalised tag set: its release date,
  // or its year alone when it has no release date.
  static std::optional<std::string> releaseDateToWrite(const TagSet& normalized);

 private:
  RewriteObserver observer_;
};

}  // namespace orv

#pragma once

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
  TagSet read(const std::string& from) const override;
  // Changes the file in place; callers that need all or nothing write into a
  // copy. Our own rewrite of an MP3 after TagLib's save replaces the file
  // atomically and keeps its mode.
  void write(const TagSet& tags, const std::string& to) const override;

  // The release-date text written for a normalised tag set: its release date,
  // or its year alone when it has no release date.
  static std::optional<std::string> releaseDateToWrite(const TagSet& normalized);
};

}  // namespace orv

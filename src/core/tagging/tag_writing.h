#pragma once

#include <functional>
#include <optional>
#include <string>

#include "model/tag_set.h"

// Writing a tag set into a music file, in stages that share one state record:
// opening the file, setting the fields and pictures, TagLib's save, the own
// repairs after it (for MP3, the ID3 repairs and the audio checked; for
// MPEG-4, the fragments moved along and the audio checked), and reading the
// file back. A write reports success only when the file then reads back as
// the tags asked for.
namespace orv::TagWriting {

// Called with the file's path while the rewrite of an MP3 file is under way:
// its new bytes are written, but neither in place nor on the device yet.
using RewriteObserver = std::function<void(const std::string& path)>;

// Writes the normalised `tags`, with `date` as the release-date text to
// store, into the file at `to`. Raises tagEngineFailure.
void write(const TagSet& tags, const std::optional<std::string>& date, const std::string& to,
           const RewriteObserver& observer);

}  // namespace orv::TagWriting

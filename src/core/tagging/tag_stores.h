#pragma once

#include <optional>
#include <string>

#include "model/tag_set.h"
#include "tagging/tag_file.h"

// Puts the fields of a tag set into the tags of an opened file, one kind of
// tag (a store) at a time: the ID3v2 tag of MP3, WAV and AIFF files, the
// Vorbis comment of FLAC files, the MP4 tag, and the ID3v1, APE and RIFF INFO
// tags an MP3 or WAV file already has. Each store is compared with what is
// asked, and only the fields it does not already hold as asked are changed:
// every other field keeps its stored form, and frames, atoms and fields
// outside the tag set are never touched. Pictures are not handled here.
namespace orv::TagStores {

// `tags` is normalised; `date` is the release-date text to store.
void apply(const TagFile& file, const TagSet& tags, const std::optional<std::string>& date);

}  // namespace orv::TagStores

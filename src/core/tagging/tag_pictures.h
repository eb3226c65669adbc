#pragma once

#include <optional>
#include <vector>

#include "model/artwork.h"
#include "support/bytes.h"
#include "tagging/tag_file.h"

// The pictures of a file's tag as TagLib holds them: reading them, and
// replacing them without losing what the pictures that stay carry besides
// their bytes.
namespace orv::TagPictures {

// One picture as stored: its bytes and its picture-type number (none for MP4
// covers, which carry no type).
struct Stored {
  Bytes data;
  std::optional<int> type;
};

// The pictures of the file's tag, in stored order.
std::vector<Stored> stored(const TagFile& file);

// Makes the file's pictures exactly `artworks`, in their order. A picture the
// tag already holds (the same bytes and type) keeps its stored form,
// description included; in an ID3 tag a new picture gets a description no
// other picture of the tag has, as ID3 allows one picture per description.
// When the tag holds these pictures already, in any order, nothing changes.
void replace(const TagFile& file, const std::vector<Artwork>& artworks);

}  // namespace orv::TagPictures

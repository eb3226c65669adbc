#pragma once

#include <taglib/tpropertymap.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "model/tag_set.h"

// The fields of a TagSet as TagLib's property maps hold them, shared by the
// reading of a file and by the write, which compares what each tag of the
// file holds with what is asked before it changes anything.
namespace orv::TagFields {

// The text of a property: its values joined by "; "; none when it has none.
std::optional<std::string> text(const TagLib::PropertyMap& map, const char* key);

// The first value only, for fields that hold one number or flag.
std::optional<std::string> first(const TagLib::PropertyMap& map, const char* key);

// "3/12", "3" or "/12": a number and a total, each when readable.
std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>> numberAndTotal(
    const std::optional<std::string>& text);

// The fields of a property map as a read gives them, without pictures: texts
// trimmed and blank ones absent, numbers and the flag as stored. With
// `vorbis`, the totals of their own fields count and DESCRIPTION is the
// comment when COMMENT is missing.
TagSet read(const TagLib::PropertyMap& map, bool vorbis);

// TagLib's text of a UTF-8 text, and back.
TagLib::String taglibText(const std::string& s);
std::string utf8(const TagLib::String& s);

}  // namespace orv::TagFields

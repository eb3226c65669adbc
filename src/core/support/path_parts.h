#pragma once

#include <string>
#include <string_view>

// Pieces of a file path, taken lexically (nothing on disk is asked).
namespace orv::PathParts {

// The last component ("Song.mp3" of "/a/Song.mp3").
std::string fileName(std::string_view path);
// The folder holding the last component; "." for a bare name.
std::string parentFolder(std::string_view path);
// The text after the last "." of a name; empty when there is none, when the
// name starts with its only dot (".hidden") or ends with the dot.
std::string pathExtension(std::string_view name);
// "." and ".." components resolved and repeated slashes collapsed, as text.
std::string standardized(std::string_view path);
// `folder` + "/" + `name`.
std::string join(std::string_view folder, std::string_view name);

}  // namespace orv::PathParts

#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// Extended attributes of one file: name (its bytes, as the system gives them)
// to value. An attribute with an empty value is present with no bytes.
using Xattrs = std::map<std::string, std::vector<std::uint8_t>>;

namespace ExtendedAttributes {

// True for the names that travel with a file: the "user." namespace. The
// others belong to the system (security labels, access lists, trusted data)
// and are the file system's own business.
bool isCopied(std::string_view name);

// The file's "user." attributes. A file system without attributes gives none.
// Raises OrvellionError::ioFailure ("listxattr failed for PATH: TEXT") when the
// names cannot be listed. An attribute that vanishes while it is read is left out.
Xattrs list(const std::string& path);

// Sets every "user." attribute of `attributes` on the file (create or replace),
// in the map's order. Raises OrvellionError::ioFailure ("setxattr(NAME) failed
// for PATH: TEXT") at the first one that cannot be set; those set before stay.
void set(const Xattrs& attributes, const std::string& path);

// Removes one attribute; a failure is ignored.
void remove(const std::string& name, const std::string& path) noexcept;

}  // namespace ExtendedAttributes
}  // namespace orv

#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "safety/extended_attributes.h"

// Extended attributes stored as a binary property list: a dictionary of
// attribute name to data.
namespace orv::XattrPlist {

// Raises OrvellionError::journalUnavailable for a name that is not UTF-8 text
// (a property-list key must be text; a lossy key would restore the wrong name).
std::vector<std::uint8_t> encode(const Xattrs& attributes);

// Empty bytes, bytes that do not decode, or anything but a dictionary of data
// values read as no attributes.
Xattrs decode(std::span<const std::uint8_t> bytes);

}  // namespace orv::XattrPlist

#pragma once

#include <string>
#include <string_view>

namespace orv::Uuid {

// A fresh random (version 4) UUID in its 36-character text form, upper-case
// hexadecimal groups of 8, 4, 4, 4 and 12 digits joined by hyphens.
std::string random();

// True when `text` is a UUID text: 36 characters, hyphens after the 8th,
// 13th, 18th and 23rd, hexadecimal digits of either case elsewhere.
bool isValid(std::string_view text);

}  // namespace orv::Uuid

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/text.h"

// Small text helpers shared by the recognition rules.
namespace orv::ShazamPrimaryRules {

// The text split at U+0020, empty pieces dropped.
inline std::vector<std::string> spaceSeparated(std::string_view s) {
  std::vector<std::string> pieces = text::split(s, " ");
  std::erase(pieces, std::string());
  return pieces;
}

}  // namespace orv::ShazamPrimaryRules

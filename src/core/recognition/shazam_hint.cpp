/*
 * Both accessors trim the stored field at each call and leave the hint itself unchanged.
 */
#include "recognition/shazam_hint.h"

#include "support/text.h"

namespace orv {

std::optional<std::string> ShazamHint::usableISRC() const {
  return text::trimmedNonEmpty(isrc);
}

std::optional<std::string> ShazamHint::usableTitle() const {
  return text::trimmedNonEmpty(title);
}

}  // namespace orv

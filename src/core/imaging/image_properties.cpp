/*
 * Forwards the header query to the decoding layer and returns its answer unchanged.
 */
#include "imaging/image_properties.h"

#include "imaging/image_decoding.h"

namespace orv::Imaging {

std::optional<ImageProperties> properties(const Bytes& data) {
  return detail::readProperties(data);
}

}  // namespace orv::Imaging

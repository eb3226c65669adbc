#pragma once

#include "support/bytes.h"

namespace orv::Imaging {

// True when the image reader recognises a format in the bytes and finds at
// least one image in them (the header is read, the pixels are not decoded).
bool isReadableImage(const Bytes& data);

}  // namespace orv::Imaging

#pragma once

#include <string>

#include "artwork/chosen_cover.h"

namespace orv {

// Reads a picture file that the user chose or dropped as a cover. Only a
// regular file is read (a pipe, a device or a folder is refused as
// unreadable without waiting on it), and only when it holds at most 25 MB:
// the size is taken from the opened file before any byte is read, and a file
// that grows meanwhile is cut off one byte past the limit and refused. The
// bytes then become the front cover through ChosenCover::artwork, which
// decodes them within the imaging limits.
namespace ChosenPictureFile {

ChosenCover::Outcome read(const std::string& path);

}  // namespace ChosenPictureFile
}  // namespace orv

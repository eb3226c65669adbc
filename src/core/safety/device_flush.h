#pragma once

#include <string>

// Pushing a file's or a folder's content to the device (fsync). A flush that
// cannot be made is a failure: what it guards must be on the device before
// the caller goes on. A folder on a file system that cannot flush folders
// counts as flushed (FileIO::flushToDevice holds that rule for every caller).
namespace orv::DeviceFlush {

// Opens `path` read-only and flushes it. Raises OrvellionError::ioFailure
// when the open or the flush fails.
void flush(const std::string& path);

// The same, answering false instead of raising.
bool flushQuietly(const std::string& path) noexcept;

}  // namespace orv::DeviceFlush

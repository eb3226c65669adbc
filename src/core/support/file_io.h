#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/bytes.h"

// Whole-file reads and writes shared by the components that handle raw file
// bytes themselves.
namespace orv::FileIO {

// The regular file at `path` as a read-only memory map (an empty file gives
// empty bytes); absent when it cannot be opened or mapped, or is no regular
// file. With `followLinks` false a symbolic link is not opened.
std::optional<Bytes> mapFile(const std::string& path, bool followLinks = true);

// The whole file read into memory; absent when it cannot be read.
std::optional<std::vector<std::uint8_t>> readFile(const std::string& path);

// True when something (a file, a folder, a link) has this name; links are
// not followed.
bool entryExists(const std::string& path);

// open(2), retried while it is interrupted by a signal.
int openRetrying(const char* path, int flags, unsigned mode = 0);

// Writes every byte, retrying interrupted and short writes; false (errno set)
// on failure.
bool writeAll(int fd, const void* data, std::size_t size);

// Replaces the file's content in one step: a temporary file in the same
// folder gets the bytes, the file's mode (and owner and group, where allowed)
// and a flush, then takes the file's place, and the folder is flushed.
// Through a symbolic link, the file it names is replaced. Throws
// std::system_error with the errno of the failed step; the file is then
// unchanged and no temporary file is left.
void replaceContents(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace orv::FileIO

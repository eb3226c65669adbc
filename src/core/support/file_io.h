#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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
// file (which is never waited for: a FIFO is not read). With `followLinks`
// false a symbolic link is not opened.
std::optional<Bytes> mapFile(const std::string& path, bool followLinks = true);
// The same for a file already open for reading.
std::optional<Bytes> mapDescriptor(int fd);

// The whole regular file read into memory; absent when it cannot be read, or
// when it holds more than `maxBytes` bytes (of which no more than that are
// read).
std::optional<std::vector<std::uint8_t>> readFile(const std::string& path,
                                                  std::size_t maxBytes = SIZE_MAX);
// The whole content of a file open for reading, from its start; absent as
// for readFile().
std::optional<std::vector<std::uint8_t>> readDescriptor(int fd, std::size_t maxBytes = SIZE_MAX);

// True when something (a file, a folder, a link) has this name; links are
// not followed.
bool entryExists(const std::string& path);

// open(2), retried while it is interrupted by a signal.
int openRetrying(const char* path, int flags, unsigned mode = 0);

// Writes every byte, retrying interrupted and short writes; false (errno set)
// on failure.
bool writeAll(int fd, const void* data, std::size_t size);

// Opens `path` read-only and flushes it to the device. Answers 0, or the
// error number of the failed step, named in `step` ("open for fsync" or
// "fsync"). A folder on a file system that cannot flush folders (EINVAL)
// counts as flushed: such a system keeps no folder data of its own that a
// flush could write, so a rename made in it stands as it is.
int flushToDevice(const std::string& path, const char*& step);

// The bytes an unprivileged writer may still use on the volume holding
// `path`; absent when the system does not say.
std::optional<std::uint64_t> availableBytes(const std::string& path);

// The longest file name, in bytes, that ext4, XFS, btrfs and tmpfs take.
inline constexpr std::size_t kUsualNameLimit = 255;

// The longest file name, in bytes, that the file system holding `folder`
// takes; kUsualNameLimit when the system does not say.
std::size_t nameLimit(const std::string& folder);

// Called with the temporary file's path once it holds all the new bytes,
// before it takes the file's place; what it raises cancels the replacement.
using BeforeReplace = std::function<void(const std::string& temporary)>;

// Replaces the file's content in one step: a temporary file in the same
// folder, named as a hidden copy of the file (fitted to the folder's name
// limit, so that the clean-up after a crash finds it), gets the bytes, the
// file's mode (and owner and group, where allowed) and a flush, then takes the
// file's place, and the folder is flushed. Through a symbolic link, the file it
// names is replaced. Throws std::system_error with the errno of the failed
// step, or what `beforeReplace` raised; the file is then unchanged and no
// temporary file is left.
void replaceContents(const std::string& path, std::span<const std::uint8_t> bytes,
                     const BeforeReplace& beforeReplace = {});

// Overwrites the file's content in place with `bytes` (cutting it to their
// length), calls `beforeFlush`, then flushes the file. For a file that no
// one else sees yet, such as a hidden copy: a failure leaves it half
// written. Throws std::system_error with the errno of the failed step.
void rewriteInPlace(const std::string& path, std::span<const std::uint8_t> bytes,
                    const std::function<void()>& beforeFlush = {});

}  // namespace orv::FileIO

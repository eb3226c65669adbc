#pragma once

#include <cstdint>
#include <string>

#include "safety/extended_attributes.h"
#include "safety/file_identity.h"

// Stateless questions about one file, asked before and after a safe write.
namespace orv::FileIdentityReader {

// The text a volume is recorded by: its device's major and minor numbers,
// as "8:17" (as the system's mount table writes them).
std::string volumeID(std::uint64_t major, std::uint64_t minor);

// The file's identity, without following a final symbolic link. Raises the
// platform's error (std::system_error) when its attributes cannot be read.
FileIdentity identity(const std::string& path);

// SHA-256 of the whole content, 64 lower-case hexadecimal digits, read in
// blocks of 1 MiB. Raises the platform's error when the file cannot be read.
std::string sha256Hex(const std::string& path);

// Number of hard links; 1 when the file cannot be examined.
std::int64_t linkCount(const std::string& path) noexcept;

// The file's copied ("user.") extended attributes; see ExtendedAttributes.
Xattrs listXattrs(const std::string& path);
void setXattrs(const Xattrs& attributes, const std::string& path);

}  // namespace orv::FileIdentityReader

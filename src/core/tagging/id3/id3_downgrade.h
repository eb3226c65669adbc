#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Rewrites the ID3v2.4 tag at the start of an MP3 file as an ID3v2.3 tag.
namespace orv::ID3Downgrade {

// The whole contents with the tag rewritten, or none when the file does not
// start with a version 2.4 tag or the tag cannot be converted faithfully
// (flags, chapter frames, texts that cannot be re-encoded, ...).
std::optional<std::vector<std::uint8_t>> toV23(std::span<const std::uint8_t> file);

}  // namespace orv::ID3Downgrade

// Re-encoding of version 2.4 texts (UTF-8, UTF-16 big-endian without a
// byte-order mark) as ISO-8859-1 or UTF-16 with a byte-order mark.
namespace orv::ID3V23Text {

// The frame data re-encoded, or none when it needs no re-encoding (or cannot
// be re-encoded).
std::optional<std::vector<std::uint8_t>> body(const std::string& id,
                                              std::span<const std::uint8_t> data);

}  // namespace orv::ID3V23Text

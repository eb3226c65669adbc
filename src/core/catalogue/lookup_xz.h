#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The container of a catalogue file: one xz stream (LZMA2) holding UTF-8 text.
namespace orv::LookupXZ {

// The most memory the decoder may take (the dictionary of the strongest xz
// preset needs 65 MiB).
inline constexpr std::uint64_t memoryLimit = 128ull << 20;
// The most text one catalogue file may unpack to.
inline constexpr std::size_t unpackedLimit = 256u << 20;

// The text of one catalogue file. Throws OrvellionError::ioFailure when the
// bytes are not a whole xz stream (concatenated streams and stream padding
// are read as xz reads them), when the stream asks for more memory than
// memoryLimit, when it unpacks to more than `limit` bytes (decoding stops
// there), and when the unpacked bytes are not UTF-8.
std::string decode(std::span<const std::uint8_t> bytes, std::size_t limit = unpackedLimit);

}  // namespace orv::LookupXZ

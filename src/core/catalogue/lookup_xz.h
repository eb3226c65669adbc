#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

// The container of a catalogue file: one xz stream (LZMA2) holding UTF-8 text.
namespace orv::LookupXZ {

// The most memory the decoder may take (the dictionary of the strongest xz
// preset needs 65 MiB).
inline constexpr std::uint64_t memoryLimit = 128ull << 20;
// The most text one catalogue file may unpack to.
inline constexpr std::size_t unpackedLimit = 256u << 20;
// The most text unpack() hands over at a time.
inline constexpr std::size_t pieceSize = 1u << 18;

// Unpacks the text of one catalogue file piece by piece, without ever holding
// all of it: `take` gets each piece as soon as it is unpacked, and a piece
// always ends where a character's bytes end. Throws OrvellionError::ioFailure
// when the bytes are not a whole xz stream (concatenated streams and stream
// padding are read as xz reads them), when the stream asks for more memory
// than memoryLimit, when it unpacks to more than `limit` bytes (decoding
// stops there), and when the unpacked bytes are not UTF-8; by then `take` may
// have had the pieces before the fault. What `take` throws passes through.
void unpack(std::span<const std::uint8_t> bytes, std::size_t limit,
            const std::function<void(std::string_view)>& take);

// The whole text of one catalogue file, failing as unpack() does.
std::string decode(std::span<const std::uint8_t> bytes, std::size_t limit = unpackedLimit);

// "256 MiB", or "1000 bytes" for a size that is no whole number of MiB: the
// catalogue's limits as its problem texts name them.
std::string sizeText(std::uint64_t bytes);

}  // namespace orv::LookupXZ

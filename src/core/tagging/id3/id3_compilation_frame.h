#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/tag_set.h"

// The compilation frame of a raw ID3v2 tag (TCMP, or TCP in version 2.2).
namespace orv::ID3CompilationFrame {

// The tag's bytes, header included, from a file's whole contents: the start of
// an MP3 file, the ID3 chunk of a WAV or AIFF file. None for M4A and FLAC and
// when there is no complete tag.
std::optional<std::vector<std::uint8_t>> tagBytes(std::span<const std::uint8_t> in,
                                                  AudioFormat format);

// True when the tag's compilation frame holds a number other than 0, false for
// an explicit 0, none when there is no such frame or it cannot be read.
std::optional<bool> value(std::span<const std::uint8_t> inTag);

}  // namespace orv::ID3CompilationFrame

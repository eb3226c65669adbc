#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "recognition/song_length.h"

// The sources of a song's playing time: the container's header, the sound
// decoded, the decoder's frame count and the container's estimate. Each
// answers absent when it cannot tell; none throws.
namespace orv::SongLengthReader {

// Seconds from the container's header (MP3 frames and tags, the MP4 "moov"
// box, or the decoder's frame count for FLAC, WAV, AIFF and Ogg), rounded to
// two decimals; absent when no header gives a length above 0.00 that the
// file's size can hold.
std::optional<double> seconds(const std::string& path);

// Seconds of sound decoded from the start, until the end of the file, a read
// error or `limit` (which it may pass by up to one buffer).
std::optional<double> soundSeconds(const std::string& path, double limit);

// The container's estimate of the playing time, without decoding.
std::optional<double> audioSeconds(const std::string& path);

// The decoder's frame count as whole milliseconds.
std::optional<std::int64_t> sampleCountMilliseconds(const std::string& path);

// The payload of the first top-level "moov" box, walking the top-level boxes
// 16 bytes at a time; absent without one or when it exceeds 256 MiB.
std::optional<std::vector<std::uint8_t>> moov(const SongLength::ByteRead& read,
                                              std::int64_t fileSize);

// The decode buffer, in frames.
inline constexpr std::int64_t decodeBufferFrames = 32768;

}  // namespace orv::SongLengthReader

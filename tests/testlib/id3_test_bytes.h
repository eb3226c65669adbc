#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Hand-built ID3v2 tags and RIFF/FORM containers, and the independent tools
// (ffmpeg, python3-mutagen) that make and check real files.
namespace orv::test::id3 {

using ByteVec = std::vector<std::uint8_t>;

ByteVec bytes(std::string_view text);
// A literal with every byte up to its end, NUL bytes included.
template <std::size_t N>
ByteVec bytes(const char (&literal)[N]) {
  return ByteVec(literal, literal + N - 1);
}
ByteVec cat(std::initializer_list<ByteVec> parts);

// One frame: id, size (24-bit for version 2, synchsafe for 4, plain 32-bit for 3),
// the two flag bytes (not for version 2), the data.
ByteVec frame(int version, std::string_view id, const ByteVec& data, std::uint8_t status = 0,
              std::uint8_t format = 0);
// A text frame whose data is the encoding byte followed by `text` as given
// (up to its first NUL: build frames holding NUL bytes with `frame`).
ByteVec textFrame(int version, std::string_view id, std::string_view text,
                  std::uint8_t encoding = 0);
// A whole tag: header (synchsafe size), `body` (frames), `padding` zero bytes.
ByteVec tag(int version, const ByteVec& body, std::size_t padding = 0, std::uint8_t flags = 0);

struct Chunk {
  std::string id;
  ByteVec data;
};
// A RIFF/WAVE (`riff` true, little-endian sizes) or FORM/AIFF container. With
// `padOdd` false the pad byte after odd-sized chunks is left out.
ByteVec container(bool riff, const std::vector<Chunk>& chunks, bool padOdd = true);

// A small JPEG / PNG signature followed by filler bytes (enough for a sniff).
ByteVec fakeJpeg(std::uint8_t filler, std::size_t length = 40);
ByteVec fakePng(std::uint8_t filler, std::size_t length = 40);

// The tools. Tests that need them skip when they are missing.
bool toolsAvailable();
// A short sine tone made by ffmpeg; `args` are the output options (codec,
// metadata, muxer flags) placed before the output path.
bool makeAudio(const std::string& path, const std::vector<std::string>& args);
// md5 of the audio stream, copied without decoding.
std::string audioMd5(const std::string& path);
// Runs a python3-mutagen script with the given arguments; returns its output,
// or "ERROR" when it failed.
std::string mutagen(const std::string& script, const std::vector<std::string>& args);
// Unsynchronises the version 2.3 tag at the start of an MP3 file with
// mutagen's own encoder (mutagen never writes it by itself) and checks that
// mutagen still reads the tag; false when that fails.
bool unsynchroniseWithMutagen(const std::string& path);
// The ID3v2 frames as mutagen reads them without translating versions:
// "version=2.N" then one "ID=text" line per frame in file order.
std::string mutagenFrames(const std::string& path);

}  // namespace orv::test::id3

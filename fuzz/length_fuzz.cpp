// One libFuzzer entry over the header-length readers: the ID3v2 and APE tag
// bounds, the MPEG frame header, the MP3 Xing/VBRI/LAME and bit-rate readers,
// the top-level MP4 box walk and the "moov" reader. The first input byte
// moves the file size the MP3 reader is told (a file cut short or joined to
// another); the rest is the file. Besides crashes and sanitizer reports it
// checks the promises the song-length measurement relies on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "recognition/m4a_length.h"
#include "recognition/mp3_length.h"
#include "tagging/mpeg_frame_header.h"
#include "recognition/song_length.h"
#include "recognition/song_length_reader.h"
#include "tagging/mp4_box.h"

namespace {

using namespace orv;
using Span = std::span<const std::uint8_t>;

void require(bool condition) {
  if (!condition) std::abort();
}

void checkBoxes(Span bytes) {
  for (const MP4Box::Child& child : MP4Box::children(bytes)) {
    require(child.payloadBegin <= child.payloadEnd && child.payloadEnd <= bytes.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::int64_t sizeShift = static_cast<std::int8_t>(data[0]) * std::int64_t{4096};
  const Span file(data + 1, size - 1);
  const auto fileSize = static_cast<std::int64_t>(file.size());
  const SongLength::ByteRead read = [&](std::int64_t offset, std::int64_t count) {
    if (offset < 0 || count <= 0 || offset >= fileSize) return std::vector<std::uint8_t>{};
    const std::int64_t end = std::min(fileSize, offset + std::min(count, fileSize));
    return std::vector<std::uint8_t>(file.begin() + offset, file.begin() + end);
  };

  if (const auto word = MPEGFrameHeader::at(file, 0)) {
    if (const auto h = MPEGFrameHeader::parse(*word)) {
      require(h->frameLength > 0 && h->sampleRate > 0 && h->bitrate > 0);
    }
  }

  // The MP3 path as the measurement takes it.
  const std::int64_t start = SongLength::id3v2End(read);
  require(start >= 0);
  const Span tail = file.last(std::min<std::size_t>(file.size(), 160));
  const std::int64_t ape = SongLength::trailingAPEBytes(tail);
  require(ape >= 0);
  const std::vector<std::uint8_t> audio = read(start, MP3Length::bytesToRead);
  const std::int64_t told = fileSize + sizeShift - (ape < fileSize - start ? ape : 0);
  (void)MP3Length::milliseconds(audio, start, told);
  (void)MP3Length::milliseconds(file, 0, fileSize + sizeShift);

  // The MP4 path.
  checkBoxes(file);
  if (const auto moov = SongLengthReader::moov(read, fileSize)) {
    require(static_cast<std::int64_t>(moov->size()) <= fileSize);
    checkBoxes(*moov);
    (void)M4ALength::milliseconds(*moov);
  }
  (void)M4ALength::milliseconds(file);
  return 0;
}

#include "catalogue/lookup_xz.h"

#include <lzma.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "support/numbers.h"
#include "support/orvellion_error.h"

namespace orv::LookupXZ {
namespace {

// Ends the decoder on every path.
struct Decoder {
  lzma_stream stream = LZMA_STREAM_INIT;
  ~Decoder() { lzma_end(&stream); }
};

// "256 MiB", or "1000 bytes" for a size that is no whole number of MiB.
std::string sizeText(std::uint64_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) {
    return numbers::format(static_cast<std::int64_t>(bytes >> 20)) + " MiB";
  }
  return numbers::format(static_cast<std::int64_t>(bytes)) + " bytes";
}

[[noreturn]] void fail(lzma_ret code) {
  switch (code) {
    case LZMA_MEM_ERROR:
      throw OrvellionError::ioFailure("the catalogue file could not be unpacked: out of memory");
    case LZMA_MEMLIMIT_ERROR:
      throw OrvellionError::ioFailure("the catalogue file needs more than " +
                                      sizeText(memoryLimit) + " of memory to unpack");
    case LZMA_FORMAT_ERROR:
      throw OrvellionError::ioFailure("the catalogue file is not an xz stream");
    case LZMA_OPTIONS_ERROR:
      throw OrvellionError::ioFailure("the catalogue file uses xz options that are not supported");
    case LZMA_DATA_ERROR:
    case LZMA_BUF_ERROR:
      throw OrvellionError::ioFailure(
          "the catalogue file is damaged (its xz stream is corrupt or cut short)");
    default:
      throw OrvellionError::ioFailure("the catalogue file could not be unpacked (xz error " +
                                      numbers::format(static_cast<std::int64_t>(code)) + ")");
  }
}

std::string tooLarge(std::size_t limit) {
  return "the catalogue file unpacks to more than " + sizeText(limit);
}

bool isUtf8(const std::string& text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int64_t>(text.size());
  for (std::int64_t i = 0; i < length;) {
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

}  // namespace

std::string decode(std::span<const std::uint8_t> bytes, std::size_t limit) {
  Decoder decoder;
  lzma_ret code = lzma_stream_decoder(&decoder.stream, memoryLimit, LZMA_CONCATENATED);
  if (code != LZMA_OK) fail(code);

  // The text is gathered in pieces that are never cleared or moved, so that
  // a stream that overruns the limit costs no more than its decoding.
  constexpr std::size_t kPiece = 1u << 20;
  std::vector<std::unique_ptr<std::uint8_t[]>> pieces;
  std::size_t total = 0;
  decoder.stream.next_in = bytes.data();
  decoder.stream.avail_in = bytes.size();
  while (true) {
    if (decoder.stream.avail_out == 0) {
      // One byte beyond the limit tells an overlong stream from one that
      // ends exactly at it.
      if (total > limit) throw OrvellionError::ioFailure(tooLarge(limit));
      pieces.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(kPiece));
      decoder.stream.next_out = pieces.back().get();
      decoder.stream.avail_out = std::min(kPiece, limit + 1 - total);
    }
    const std::size_t room = decoder.stream.avail_out;
    code = lzma_code(&decoder.stream, LZMA_FINISH);
    total += room - decoder.stream.avail_out;
    if (code == LZMA_STREAM_END) break;
    if (code != LZMA_OK) fail(code);
  }
  if (total > limit) throw OrvellionError::ioFailure(tooLarge(limit));

  std::string text;
  text.reserve(total);
  for (const auto& piece : pieces) {
    const std::size_t size = std::min(kPiece, total - text.size());
    text.append(reinterpret_cast<const char*>(piece.get()), size);
  }
  if (!isUtf8(text)) throw OrvellionError::ioFailure("the catalogue file is not UTF-8 text");
  return text;
}

}  // namespace orv::LookupXZ

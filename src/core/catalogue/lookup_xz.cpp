/*
 * Compressed bytes already in memory are run through liblzma and come out as checked UTF-8 text.
 * Each round of unpack decodes behind the bytes carried over, checks the size limit, holds back a
 * split character, validates the rest and passes it to the callback, then moves the held bytes to
 * the front. The buffer is reused, so a view given to the callback holds only during that call.
 * decode is the same path with a callback that appends.
 */
#include "catalogue/lookup_xz.h"

#include <lzma.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "support/numbers.h"
#include "support/orvellion_error.h"

namespace orv::LookupXZ {
namespace {

// Ends the decoder on every path.
struct Decoder {
  // The initializer lets lzma_end run even when setting up the decoder failed.
  lzma_stream stream = LZMA_STREAM_INIT;
  ~Decoder() { lzma_end(&stream); }
};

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
    // All input is offered from the start, so a decoder that can make no more progress has met a
    // stream that ends too early.
    case LZMA_BUF_ERROR:
      throw OrvellionError::ioFailure(
          "the catalogue file is damaged (its xz stream is corrupt or cut short)");
    default:
      throw OrvellionError::ioFailure("the catalogue file could not be unpacked (xz error " +
                                      numbers::format(static_cast<std::int64_t>(code)) + ")");
  }
}

[[noreturn]] void failTooLarge(std::size_t limit) {
  throw OrvellionError::ioFailure("the catalogue file unpacks to more than " + sizeText(limit));
}

bool isUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int64_t>(text.size());
  for (std::int64_t i = 0; i < length;) {
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    UChar32 c = 0;
    // U8_NEXT moves i past the sequence and sets c negative when it is ill-formed.
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

// How many bytes at the end begin a character whose other bytes are still to
// be unpacked: they wait for the next piece.
std::size_t unfinishedTail(const std::uint8_t* bytes, std::size_t size) {
  // Three bytes back suffice, as a longest character has three trailing bytes. A piece ending in
  // E2 82 finds the lead E2 at back 2, needs 3 bytes and returns 2; with AC added it returns 0.
  // Malformed endings also return 0 and are left for isUtf8 to reject.
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const std::uint8_t byte = bytes[size - back];
    if ((byte & 0xC0) == 0x80) continue;  // a trailing byte
    if (byte < 0xC0) return 0;
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    return length > back ? back : 0;
  }
  return 0;
}

}  // namespace

void unpack(std::span<const std::uint8_t> bytes, std::size_t limit,
            const std::function<void(std::string_view)>& take) {
  Decoder decoder;
  lzma_ret code = lzma_stream_decoder(&decoder.stream, memoryLimit, LZMA_CONCATENATED);
  if (code != LZMA_OK) fail(code);

  // One buffer, handed on each time it fills: the text is never held whole.
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(pieceSize);
  std::size_t kept = 0;  // an unfinished character carried to the buffer's start
  std::size_t total = 0;
  decoder.stream.next_in = bytes.data();
  decoder.stream.avail_in = bytes.size();
  for (bool ended = false; !ended;) {
    // One byte beyond the limit tells an overlong stream from one that ends
    // exactly at it.
    const std::size_t room = std::min(pieceSize - kept, limit + 1 - total);
    decoder.stream.next_out = buffer.get() + kept;
    decoder.stream.avail_out = room;
    // With LZMA_CONCATENATED the decoder reports the stream's end only when told by LZMA_FINISH
    // that no more input will come.
    code = lzma_code(&decoder.stream, LZMA_FINISH);
    const std::size_t produced = room - decoder.stream.avail_out;
    total += produced;
    // This comes before the status check and the callback, so text past the limit is never handed
    // on.
    if (total > limit) failTooLarge(limit);
    ended = code == LZMA_STREAM_END;
    if (!ended && code != LZMA_OK) fail(code);
    const std::size_t filled = kept + produced;
    // After the end no bytes can complete a character, so nothing is held back and a cut one fails
    // the UTF-8 check.
    const std::size_t tail = ended ? 0 : unfinishedTail(buffer.get(), filled);
    const std::string_view piece(reinterpret_cast<const char*>(buffer.get()), filled - tail);
    if (!isUtf8(piece)) throw OrvellionError::ioFailure("the catalogue file is not UTF-8 text");
    if (!piece.empty()) take(piece);
    // Source and target can overlap when little was produced, which memcpy does not allow.
    std::memmove(buffer.get(), buffer.get() + filled - tail, tail);
    kept = tail;
  }
}

std::string sizeText(std::uint64_t bytes) {
  // 268435456 gives "256 MiB", but 1572864, one and a half MiB, gives "1572864 bytes".
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) {
    return numbers::format(static_cast<std::int64_t>(bytes >> 20)) + " MiB";
  }
  return numbers::format(static_cast<std::int64_t>(bytes)) + " bytes";
}

std::string decode(std::span<const std::uint8_t> bytes, std::size_t limit) {
  std::string text;
  unpack(bytes, limit, [&](std::string_view piece) { text.append(piece); });
  return text;
}

}  // namespace orv::LookupXZ

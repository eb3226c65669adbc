/*
 * Works out a song's playing time from its header, from a count of decoded frames or from the
 * container's estimate. The header path looks at the leading bytes to choose between the MP4 box
 * walk, the decoder's frame count and the MP3 frames, then holds the result against the file's
 * size before rounding it. Its byte reads go through one callback bound to an open descriptor,
 * which must outlive the callback. Failures along the way come back as an absent value, which lets
 * a caller turn to another source.
 */
#include "recognition/song_length_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "recognition/audio_file.h"
#include "recognition/m4a_length.h"
#include "recognition/mp3_length.h"
#include "support/file_io.h"
#include "support/numbers.h"
#include "tagging/mp4_box.h"

namespace orv::SongLengthReader {

namespace {

constexpr std::int64_t kMaxMoov = 268435456;  // 256 MiB
// Room for a 32-byte APE footer followed by a 128-byte ID3v1 tag.
constexpr std::int64_t kTailBytes = 160;

// A file opened for reading, closed on every way out.
class Descriptor {
 public:
  explicit Descriptor(const std::string& path)
      : fd_(FileIO::openRetrying(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Up to `count` bytes at `offset`; fewer at the end, none on failure.
std::vector<std::uint8_t> readAt(int fd, std::int64_t offset, std::int64_t count) {
  std::vector<std::uint8_t> out;
  if (offset < 0 || count <= 0) return out;
  out.resize(static_cast<std::size_t>(count));
  std::size_t got = 0;
  // pread may deliver less than asked, so reading goes on until the count is met or the file ends.
  // An interrupted call is repeated; any other error discards what was already read.
  while (got < out.size()) {
    const ssize_t n = ::pread(fd, out.data() + got, out.size() - got,
                              static_cast<off_t>(offset) + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {};
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return out;
}

bool hasMagic(const std::vector<std::uint8_t>& bytes, const char* magic) {
  return bytes.size() >= 4 && std::memcmp(bytes.data(), magic, 4) == 0;
}

// Milliseconds from the MP3 frames after the ID3v2 tags at `start`, or from
// the decoder's frame count when the frames tell nothing.
std::optional<std::int64_t> mp3Milliseconds(const std::string& path,
                                            const SongLength::ByteRead& read, std::int64_t start,
                                            std::int64_t size) {
  const std::vector<std::uint8_t> tail =
      read(size - std::min(size, kTailBytes), std::min(size, kTailBytes));
  std::int64_t ape = SongLength::trailingAPEBytes(tail);
  // A tag size that would leave no audio between the leading tags and the end is disbelieved, and
  // the whole rest of the file counts as audio.
  if (ape >= size - start) ape = 0;
  const std::vector<std::uint8_t> audio = read(start, MP3Length::bytesToRead);
  if (const auto ms = MP3Length::milliseconds(audio, start, size - ape)) return ms;
  return sampleCountMilliseconds(path);
}

// Seconds rounded to two decimals, the way lengths are shown and compared.
std::optional<double> twoDecimals(double seconds) {
  return numbers::parseDouble(numbers::formatFixed(seconds, 2));
}

}  // namespace

std::optional<double> seconds(const std::string& path) {
  const Descriptor file(path);
  if (file.get() < 0) return std::nullopt;
  const off_t end = ::lseek(file.get(), 0, SEEK_END);
  if (end <= 0) return std::nullopt;
  const std::int64_t size = end;
  const SongLength::ByteRead read = [fd = file.get()](std::int64_t offset, std::int64_t count) {
    return readAt(fd, offset, count);
  };

  std::optional<std::int64_t> ms;
  // An MP4 file starts with a box whose four-byte size comes before its type, hence the offset of
  // 4.
  if (hasMagic(read(4, 4), "ftyp")) {
    const auto payload = moov(read, size);
    if (!payload) return std::nullopt;
    ms = M4ALength::milliseconds(*payload);
  } else {
    // Leading ID3v2 tags are skipped before the type is tested, so a FLAC file with such a tag in
    // front is still recognised as FLAC.
    const std::int64_t start = SongLength::id3v2End(read);
    const std::vector<std::uint8_t> magic = read(start, 4);
    if (hasMagic(magic, "fLaC") || hasMagic(magic, "RIFF") || hasMagic(magic, "FORM") ||
        hasMagic(magic, "OggS")) {
      ms = sampleCountMilliseconds(path);
    } else {
      ms = mp3Milliseconds(path, read, start, size);
    }
  }
  // The size test uses the exact milliseconds, before rounding can change them.
  if (!ms || *ms <= 0 || !SongLength::plausible(*ms, size)) return std::nullopt;
  const auto rounded = twoDecimals(static_cast<double>(*ms) / 1000.0);
  // A length that rounds to 0.00 is no length: the caller measures otherwise.
  if (!rounded || !(*rounded > 0)) return std::nullopt;
  return rounded;
}

std::optional<double> soundSeconds(const std::string& path, double limit) {
  const auto file = AudioFile::open(path);
  if (!file) return std::nullopt;
  const double rate = file->sampleRate();
  if (!(rate > 0)) return std::nullopt;
  PcmBuffer buffer;
  std::int64_t frames = 0;
  for (;;) {
    const double seconds = static_cast<double>(frames) / rate;
    // The limit is tested before each read, so an infinite limit decodes the whole file. With a
    // limit of 2.7239 s at 44,100 Hz, three full buffers give 2.229 s and a fourth is read, which
    // answers 2.972 s. A file that opens but yields no frames answers 0, not absent.
    if (!(seconds < limit)) return seconds;
    if (!file->read(buffer, decodeBufferFrames) || buffer.frameLength == 0) return seconds;
    frames += buffer.frameLength;
  }
}

std::optional<double> audioSeconds(const std::string& path) {
  return AudioFile::estimatedSeconds(path);
}

std::optional<std::int64_t> sampleCountMilliseconds(const std::string& path) {
  const auto file = AudioFile::open(path);
  if (!file) return std::nullopt;
  const std::int64_t rate = file->fileSampleRate();
  const std::int64_t length = file->length();
  if (rate <= 0 || length <= 0) return std::nullopt;
  // Multiplying before dividing keeps the milliseconds: 120,124 frames at 44,100 Hz give 2,723 ms,
  // with the fraction dropped.
  const auto ms = SongLength::product(length, 1000);
  if (!ms) return std::nullopt;
  return *ms / rate;
}

std::optional<std::vector<std::uint8_t>> moov(const SongLength::ByteRead& read,
                                              std::int64_t fileSize) {
  if (fileSize < 8) return std::nullopt;
  std::int64_t p = 0;
  do {
    const std::vector<std::uint8_t> head = read(p, 16);
    if (head.size() < 8) return std::nullopt;
    std::int64_t size = *MP4Box::u32(head, 0);
    std::int64_t header = 8;
    // A size of 0 means the box runs to the end of the file; a size of 1 means the real size
    // follows the type as a 64-bit number, which makes the header 16 bytes long.
    if (size == 0) {
      size = fileSize - p;
    } else if (size == 1) {
      const auto large = MP4Box::u64(head, 8);
      if (!large || *large > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
      size = static_cast<std::int64_t>(*large);
      header = 16;
    }
    // A box smaller than its own header is refused. This also guarantees that each step moves
    // forward by at least 8 bytes, so the walk ends.
    if (size < header) return std::nullopt;
    if (std::memcmp(head.data() + 4, "moov", 4) == 0) {
      // A box that claims more than the file holds is cut at the file's end, so a truncated file
      // still gives the part that is there.
      const std::int64_t n = std::min(fileSize - p, size) - header;
      if (n < 1 || n > kMaxMoov) return std::nullopt;
      return read(p + header, n);
    }
    const auto next = SongLength::sum(p, size);
    if (!next) return std::nullopt;
    p = *next;
  } while (p <= fileSize - 8);
  return std::nullopt;
}

}  // namespace orv::SongLengthReader

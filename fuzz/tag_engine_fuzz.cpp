// One libFuzzer entry over FileTagEngine on whole files: the input becomes a
// music file (its format told by its first bytes), which is read and, when it
// reads, written with changed tags, read again, and written a second time;
// every write goes to a copy of the input, now under a plain name, now under
// a hidden-copy name (which the engine rewrites in place). Besides crashes,
// hangs and sanitizer reports it checks the engine's promises: a write that
// returns leaves a file that reads back with the title written and plays as
// the input did (FFmpeg's demuxer gives the same audio packets, where it finds
// audio in the input); a file written once is written again, or refused with
// nothing changed; a write refused when the file is opened, or a failed write
// of an MP3 file under its own name, leaves the file byte for byte as it was.
// The work folder goes when the run ends, also when it ends on a finding.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/hidden_copy_name.h"
#include "support/orvellion_error.h"
#include "tagging/artwork_spill.h"
#include "tagging/file_tag_engine.h"

namespace {

using namespace orv;

std::string& madeFolder() {
  static std::string folder;
  return folder;
}

void removeWorkFolder() {
  std::error_code ignored;
  if (!madeFolder().empty()) std::filesystem::remove_all(madeFolder(), ignored);
}

// A broken promise is a finding: libFuzzer saves the input on the abort.
void require(bool condition) {
  if (condition) return;
  removeWorkFolder();
  std::abort();
}

// A process of its own removes the folder once this one has ended, however
// it ends: libFuzzer ends a run on a sanitizer's report, a timeout or an
// interrupt without running exit handlers. It waits for the end of a pipe
// that only this process holds open, in a session of its own so that an
// interrupt of the run's terminal leaves it be.
void removeWhenEnded(const std::string& folder) {
  int ends[2];
  require(::pipe2(ends, O_CLOEXEC) == 0);
  const pid_t watcher = ::fork();
  require(watcher >= 0);
  if (watcher == 0) {
    ::setsid();
    ::close(ends[1]);
    char byte;
    while (::read(ends[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::execl("/bin/rm", "rm", "-rf", "--", folder.c_str(), static_cast<char*>(nullptr));
    ::_exit(1);
  }
  ::close(ends[0]);
}

// A folder of its own on a memory file system where there is one (the engine
// flushes every file it writes), removed when the process ends.
const std::string& workFolder() {
  static const std::string folder = [] {
    std::string pattern = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    pattern += "/orv-fuzz-tag-engine-XXXXXX";
    require(::mkdtemp(pattern.data()) != nullptr);
    madeFolder() = pattern;
    removeWhenEnded(pattern);
    std::atexit(removeWorkFolder);
    ArtworkSpill::setCacheFolder(pattern + "/cache");
    return pattern;
  }();
  return folder;
}

bool startsWith(const std::uint8_t* data, std::size_t size, const char* magic, std::size_t at = 0) {
  const std::size_t n = std::strlen(magic);
  return size >= at + n && std::memcmp(data + at, magic, n) == 0;
}

const char* extensionFor(const std::uint8_t* data, std::size_t size) {
  if (startsWith(data, size, "fLaC")) return "flac";
  if (startsWith(data, size, "RIFF")) return "wav";
  if (startsWith(data, size, "FORM")) return "aiff";
  if (startsWith(data, size, "ftyp", 4)) return "m4a";
  if (startsWith(data, size, "ID3") || (size >= 2 && data[0] == 0xFF && (data[1] & 0xE0) == 0xE0)) {
    return "mp3";
  }
  static const char* const kAny[] = {"mp3", "m4a", "flac", "wav", "aiff"};
  return kAny[size % 5];
}

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  require(static_cast<bool>(out));
}

std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Changes to the tags read, chosen by bytes of the input.
TagSet changed(TagSet tags, const std::uint8_t* data, std::size_t size) {
  static const char* const kDates[] = {"2001-02-03", "1999", "2000-02", "Oct 3, 1995", ""};
  const std::uint8_t pick = size > 0 ? data[size - 1] : 0;
  tags.title = "Fuzzed title " + std::to_string(size);
  if (pick & 0x01) tags.releaseDate = kDates[pick % 5];
  if (pick & 0x02) tags.comment.reset();
  if (pick & 0x04) tags.trackNumber = pick;
  if (pick & 0x08) tags.compilation = !tags.compilation.value_or(false);
  if (pick & 0x10) {
    static const std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    tags.artworks.emplace_back(Bytes(kPng, sizeof kPng), Artwork::PictureType::backCover);
  }
  if ((pick & 0x20) && !tags.artworks.empty()) tags.artworks.erase(tags.artworks.begin());
  return tags;
}

// One packet of audio as FFmpeg's demuxer hands it to a player's decoder.
struct Packet {
  std::vector<std::uint8_t> data;
  std::int64_t pts = 0;
  std::int64_t dts = 0;
  std::int64_t duration = 0;
  friend bool operator==(const Packet&, const Packet&) = default;
};

// More packets than a file of the largest input size can hold in earnest:
// tables that claim millions of samples are read this far and no further.
constexpr std::size_t kMostPackets = 1 << 16;

struct Demuxer {
  AVFormatContext* context = nullptr;
  ~Demuxer() { avformat_close_input(&context); }
};

std::uint32_t littleEndian32(const std::uint8_t* b) {
  return std::uint32_t{b[3]} << 24 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[1]} << 8 | b[0];
}

// Where the bytes that can be audio end, before the tags at the end of an
// MP3 or FLAC file whose audio starts at `audio`: an ID3v1 block (the last
// 128 bytes, when they begin with "TAG") and, in an MP3 file, an APE tag
// whose footer ends the rest. An APE tag starts at the first header after
// the start of the audio, whatever size its footer states: a write that
// trusts a size too large cuts audio, one too small leaves the tag's first
// bytes where they were. A tag without a header takes the bytes its footer
// says.
std::int64_t audioEnd(const std::string& path, const std::string& extension, std::int64_t audio) {
  const std::vector<std::uint8_t> file = readFile(path);
  std::int64_t end = static_cast<std::int64_t>(file.size());
  auto holds = [&](std::int64_t at, const char* text) {
    const auto n = static_cast<std::int64_t>(std::strlen(text));
    return at >= 0 && at + n <= end && std::memcmp(file.data() + at, text, n) == 0;
  };
  if (extension != "mp3" && extension != "flac") return end;
  // An APE tag that ends the file comes first: the "TAG" in its header may
  // lie 128 bytes before the end.
  const bool apeEnds = extension == "mp3" && holds(end - 32, "APETAGEX");
  if (!apeEnds && holds(end - 128, "TAG")) end -= 128;
  if (extension != "mp3" || !holds(end - 32, "APETAGEX")) return end;
  const std::int64_t footer = end - 32;
  for (std::int64_t at = std::max<std::int64_t>(audio, 0); at < footer; ++at) {
    if (holds(at, "APETAGEX")) return at;
  }
  return std::max<std::int64_t>(0, end - littleEndian32(file.data() + footer + 12));
}

// The packets of the file's first audio stream, read by FFmpeg's demuxer of
// the format its name says (as the engine takes the format from the name);
// none when that demuxer cannot open the file or finds no audio stream.
std::optional<std::vector<Packet>> audioPackets(const std::string& path,
                                                const std::string& extension) {
  static const bool quiet = [] {
    av_log_set_level(AV_LOG_QUIET);
    // A table that claims more samples than the file could hold would have
    // FFmpeg index them all; what it cannot allocate it does not read.
    av_max_alloc(64 << 20);
    return true;
  }();
  (void)quiet;
  const char* demuxer = extension == "m4a" ? "mov" : extension.c_str();
  Demuxer d;
  if (avformat_open_input(&d.context, path.c_str(), av_find_input_format(demuxer), nullptr) < 0) {
    return std::nullopt;
  }
  int audio = -1;
  for (unsigned i = 0; i < d.context->nb_streams && audio < 0; ++i) {
    if (d.context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      audio = static_cast<int>(i);
    }
  }
  if (audio < 0) return std::nullopt;
  const std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(
      av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
  require(packet != nullptr);
  std::vector<Packet> packets;
  std::vector<std::int64_t> ends;  // where each packet's bytes end in the file
  while (packets.size() < kMostPackets && av_read_frame(d.context, packet.get()) >= 0) {
    if (packet->stream_index == audio) {
      packets.push_back({std::vector<std::uint8_t>(packet->data, packet->data + packet->size),
                         packet->pts, packet->dts, packet->duration});
      ends.push_back(packet->pos < 0 ? -1 : packet->pos + packet->size);
    }
    av_packet_unref(packet.get());
  }
  // FFmpeg hands a last frame cut short by the tags to the decoder with
  // their bytes, and reads the tags after it as frames: only the packets
  // that end before the tags are audio.
  const std::int64_t first = ends.empty() ? 0 : ends.front() - std::ssize(packets.front().data);
  const std::int64_t end = audioEnd(path, extension, first);
  std::vector<Packet> audioOnly;
  for (std::size_t i = 0; i < packets.size(); ++i) {
    if (ends[i] <= end) audioOnly.push_back(std::move(packets[i]));
  }
  return audioOnly;
}

// The length of the ID3v2 tag that starts `data` as FFmpeg skips it (header,
// body and footer); 0 for none.
std::size_t leadingId3v2(const std::uint8_t* data, std::size_t size) {
  if (size < 10 || std::memcmp(data, "ID3", 3) != 0 || data[3] == 0xFF || data[4] == 0xFF) return 0;
  std::size_t body = 0;
  for (std::size_t i = 6; i < 10; ++i) {
    if (data[i] & 0x80) return 0;
    body = body << 7 | data[i];
  }
  return 10 + body + ((data[5] & 0x10) ? 10 : 0);
}

// TagLib and FFmpeg take different bytes for tags, so the audio of such a
// file is not told apart here. TagLib takes an MP3 file's ID3v2 tag where
// FFmpeg reads frames: one that follows other bytes (where no MPEG frame
// comes first), which TagLib rewrites where it lies, and one at the start
// whose header FFmpeg refuses (a version or revision of 255, a size byte with
// its top bit set). TagLib finds a FLAC file's "fLaC" after other bytes and
// rewrites the metadata blocks that follow it, which FFmpeg, finding no
// "fLaC" at the start, hands out as part of its first packet.
bool taggedWhereFFmpegReadsAudio(const std::uint8_t* data, std::size_t size,
                                 const std::string& extension) {
  if (extension == "flac") {
    const std::size_t at = leadingId3v2(data, size);
    return at > size || size - at < 4 || std::memcmp(data + at, "fLaC", 4) != 0;
  }
  if (extension != "mp3") return false;
  for (std::size_t at = 1; at + 3 <= size; ++at) {
    if (std::memcmp(data + at, "ID3", 3) == 0) return true;
  }
  if (size < 3 || std::memcmp(data, "ID3", 3) != 0) return false;
  if (size < 10 || data[3] == 0xFF || data[4] == 0xFF) return true;
  return std::any_of(data + 6, data + 10, [](std::uint8_t b) { return b & 0x80; });
}

// The written file gives a player the audio the input gave it: where FFmpeg
// found audio in the input, it finds the same packets in the file.
void requireSameAudio(const std::optional<std::vector<Packet>>& input, const std::string& path,
                      const std::string& extension) {
  if (input) require(audioPackets(path, extension) == input);
}

// A write of `tags` to the file at `path` that the engine may refuse: a
// refusal must leave the file byte for byte as it was.
bool writtenOrRefused(const TagSet& tags, const std::string& path) {
  const std::vector<std::uint8_t> before = readFile(path);
  try {
    FileTagEngine().write(tags, path);
    return true;
  } catch (const OrvellionError&) {
    require(readFile(path) == before);
    return false;
  }
}

// One input: its promises above, checked on a file in the work folder.
void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string extension = extensionFor(data, size);
  const bool hidden = size > 0 && (data[0] & 1);
  const std::string name =
      hidden ? HiddenCopyName::fresh("song." + extension) : "song." + extension;
  const std::string path = workFolder() + "/" + name;
  writeFile(path, data, size);
  const auto audio = taggedWhereFFmpegReadsAudio(data, size, extension)
                         ? std::nullopt
                         : audioPackets(path, extension);

  FileTagEngine engine;
  TagSet tags;
  bool readable = true;
  try {
    tags = engine.read(path);
  } catch (const OrvellionError&) {
    readable = false;
  }
  const TagSet asked = changed(tags, data, size);
  try {
    engine.write(asked, path);
  } catch (const OrvellionError& e) {
    const bool refusedAtOpen = e.text().rfind("open ", 0) == 0;
    if (refusedAtOpen || (extension == "mp3" && !hidden)) {
      require(readFile(path) == std::vector<std::uint8_t>(data, data + size));
    }
    ::unlink(path.c_str());
    return;
  }
  require(readable);  // what cannot be read is never written
  require(engine.read(path).title == asked.title);
  requireSameAudio(audio, path, extension);

  // What was written once is written again, or refused as it stands.
  TagSet again = asked;
  again.title = *asked.title + " again";
  again.comment = "Written twice";
  if (writtenOrRefused(again, path)) {
    require(engine.read(path).title == again.title);
    requireSameAudio(audio, path, extension);
  }
  ::unlink(path.c_str());
}

}  // namespace

// Every read and write allocates a few hundred KB (TagLib's copies, picture
// decoding); a smaller quarantine keeps the memory of long runs in bounds.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=32";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    fuzzOne(data, size);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "uncaught exception: %s\n", e.what());
    require(false);
  }
  return 0;
}

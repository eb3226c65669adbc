// One libFuzzer entry over FileTagEngine on whole files: the input becomes a
// music file (its format told by its first bytes), which is read and, when it
// reads, written with changed tags, read again, and written a second time;
// every write goes to a copy of the input, now under a plain name, now under
// a hidden-copy name (which the engine rewrites in place). Besides crashes,
// hangs and sanitizer reports it checks the engine's promises: a write that
// returns leaves a file that reads back with the title written and holds the
// audio the input held, and a file written once can be written again; a
// write refused when the file is opened, or a failed write of an MP3 file
// under its own name, leaves the file byte for byte as it was. The work
// folder goes when the run ends.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/hidden_copy_name.h"
#include "support/orvellion_error.h"
#include "tagging/artwork_spill.h"
#include "tagging/file_tag_engine.h"
#include "tagging/mp4_audio_check.h"

namespace {

using namespace orv;

void require(bool condition) {
  if (!condition) std::abort();
}

std::string& madeFolder() {
  static std::string folder;
  return folder;
}

void removeWorkFolder() {
  std::error_code ignored;
  if (!madeFolder().empty()) std::filesystem::remove_all(madeFolder(), ignored);
}

// A folder of its own on a memory file system where there is one (the engine
// flushes every file it writes), removed when the process ends.
const std::string& workFolder() {
  static const std::string folder = [] {
    std::string pattern = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    pattern += "/orv-fuzz-tag-engine-XXXXXX";
    require(::mkdtemp(pattern.data()) != nullptr);
    madeFolder() = pattern;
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

using Span = std::span<const std::uint8_t>;

std::uint32_t bigEndian32(Span b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
         std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

std::uint32_t littleEndian32(Span b, std::size_t at) {
  return std::uint32_t{b[at + 3]} << 24 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 1]} << 8 | b[at];
}

bool holds(Span b, std::size_t at, const char* text) {
  const std::size_t n = std::strlen(text);
  return at <= b.size() && b.size() - at >= n && std::memcmp(b.data() + at, text, n) == 0;
}

// An ID3v2 tag at `at`, as TagLib takes it: its whole length (header, body,
// footer), as far as the file goes; a header whose size is not synchsafe
// makes a tag of its own 10 bytes. 0 for no tag.
std::size_t id3v2Length(Span b, std::size_t at) {
  if (!holds(b, at, "ID3") || b.size() - at < 10) return 0;
  std::size_t body = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    if (b[at + 6 + i] & 0x80) return 10;
    body = body << 7 | b[at + 6 + i];
  }
  const std::size_t length = 10 + body + ((b[at + 5] & 0x10) ? 10 : 0);
  return std::min(length, b.size() - at);
}

// The length of an APE tag whose footer starts at `footer` (header included
// when it has one), when that footer is one (version 1.0 or 2.0) and the tag
// lies after `begin`; else 0.
std::size_t apeLength(Span b, std::size_t begin, std::size_t footer) {
  if (footer < begin || !holds(b, footer, "APETAGEX")) return 0;
  const std::uint32_t version = littleEndian32(b, footer + 8);
  if (version != 1000 && version != 2000) return 0;
  const std::uint64_t length =
      littleEndian32(b, footer + 12) + ((littleEndian32(b, footer + 20) & 0x80000000u) ? 32u : 0u);
  return length >= 32 && length <= footer + 32 - begin ? static_cast<std::size_t>(length) : 0;
}

// The audio of an MP3 file: what lies between an ID3v2 tag at its start and
// an APE and an ID3v1 tag at its end. TagLib also takes a tag that follows
// other bytes (where no MPEG frame comes first) and rewrites it where it
// lies; a file with "ID3" after its start is not told apart here (none).
std::optional<Span> mp3Audio(Span b) {
  for (std::size_t at = 1; at + 3 <= b.size(); ++at) {
    if (holds(b, at, "ID3")) return std::nullopt;
  }
  const std::size_t begin = id3v2Length(b, 0);
  std::size_t end = b.size();
  // An APE tag that ends the file comes first: its header holds "TAG", which
  // may lie 128 bytes before the end.
  const bool apeEnds = end - begin >= 32 && apeLength(b, begin, end - 32) > 0;
  if (!apeEnds && end - begin >= 128 && holds(b, end - 128, "TAG")) end -= 128;
  if (end - begin >= 32) end -= apeLength(b, begin, end - 32);
  return b.subspan(begin, end - begin);
}

// The audio of a FLAC file: its frames, after the metadata blocks (and an
// ID3v2 tag before them), without an ID3v1 tag at the end.
std::optional<Span> flacAudio(Span b) {
  std::size_t at = id3v2Length(b, 0);
  if (!holds(b, at, "fLaC")) return std::nullopt;
  at += 4;
  for (bool last = false; !last;) {
    if (b.size() - at < 4) return std::nullopt;
    last = b[at] & 0x80;
    at += 4 + (bigEndian32(b, at) & 0xFFFFFF);
    if (at > b.size()) return std::nullopt;
  }
  std::size_t end = b.size();
  if (end - at >= 128 && holds(b, end - 128, "TAG")) end -= 128;
  return b.subspan(at, end - at);
}

// The audio of a WAV or AIFF file: its "data" or "SSND" chunks, one after
// the other.
std::vector<std::uint8_t> chunkAudio(Span b, bool riff) {
  std::vector<std::uint8_t> out;
  for (std::size_t at = 12; b.size() >= at && b.size() - at >= 8;) {
    const std::uint64_t size = riff ? littleEndian32(b, at + 4) : bigEndian32(b, at + 4);
    const std::uint64_t left = b.size() - at - 8;
    if (holds(b, at, riff ? "data" : "SSND")) {
      const auto data = b.subspan(at + 8, static_cast<std::size_t>(std::min(size, left)));
      out.insert(out.end(), data.begin(), data.end());
    }
    if (size >= left) break;
    at += 8 + static_cast<std::size_t>(size) + (size & 1);
  }
  return out;
}

// The audio of a file, as bytes; none where it is not told apart.
std::optional<std::vector<std::uint8_t>> audioOf(const std::string& extension, Span b) {
  if (extension == "wav" || extension == "aiff") return chunkAudio(b, extension == "wav");
  const auto audio = extension == "mp3" ? mp3Audio(b) : flacAudio(b);
  if (!audio) return std::nullopt;
  return std::vector<std::uint8_t>(audio->begin(), audio->end());
}

// The written file holds the input's audio: for MPEG-4 every table's
// positions point at the same sample bytes, elsewhere the audio bytes are
// the same.
bool holdsTheAudio(const std::string& extension, Span input, const std::string& path) {
  const std::vector<std::uint8_t> written = readFile(path);
  if (extension == "m4a") return Mp4AudioCheck::kept(Mp4AudioCheck::take(input), written);
  const auto before = audioOf(extension, input);
  return !before || before == audioOf(extension, written);
}

}  // namespace

// Every read and write allocates a few hundred KB (TagLib's copies, picture
// decoding); a smaller quarantine keeps the memory of long runs in bounds.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=32";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string extension = extensionFor(data, size);
  const bool hidden = size > 0 && (data[0] & 1);
  const std::string name =
      hidden ? HiddenCopyName::fresh("song." + extension) : "song." + extension;
  const std::string path = workFolder() + "/" + name;
  writeFile(path, data, size);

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
    return 0;
  }
  require(readable);  // what cannot be read is never written
  require(engine.read(path).title == asked.title);
  const Span input(data, size);
  require(holdsTheAudio(extension, input, path));
  // What was written once is written again.
  TagSet again = asked;
  again.title = *asked.title + " again";
  again.comment = "Written twice";
  try {
    engine.write(again, path);
  } catch (const OrvellionError&) {
    require(false);
  }
  require(engine.read(path).title == again.title);
  require(holdsTheAudio(extension, input, path));
  ::unlink(path.c_str());
  return 0;
}

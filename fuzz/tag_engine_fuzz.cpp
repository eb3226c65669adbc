// One libFuzzer entry over FileTagEngine on whole files: the input becomes a
// music file (its format told by its first bytes), which is read and, when it
// reads, written with changed tags and read again; every write goes to a copy
// of the input, now under a plain name, now under a hidden-copy name (which
// the engine rewrites in place). Besides crashes, hangs and sanitizer reports
// it checks the engine's promises: a write that returns leaves a file that
// reads back with the title written, and a write refused when the file is
// opened, or a failed write of an MP3 file under its own name, leaves the file
// byte for byte as it was.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/hidden_copy_name.h"
#include "support/orvellion_error.h"
#include "tagging/artwork_spill.h"
#include "tagging/file_tag_engine.h"

namespace {

using namespace orv;

void require(bool condition) {
  if (!condition) std::abort();
}

// A folder of its own on a memory file system where there is one: the engine
// flushes every file it writes.
const std::string& workFolder() {
  static const std::string folder = [] {
    std::string pattern = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    pattern += "/orv-fuzz-tag-engine-XXXXXX";
    require(::mkdtemp(pattern.data()) != nullptr);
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
    require(readable);  // what cannot be read is never written
    require(engine.read(path).title == asked.title);
  } catch (const OrvellionError& e) {
    const bool refusedAtOpen = e.text().rfind("open ", 0) == 0;
    if (refusedAtOpen || (extension == "mp3" && !hidden)) {
      require(readFile(path) == std::vector<std::uint8_t>(data, data + size));
    }
  }
  ::unlink(path.c_str());
  return 0;
}

/*
 * Builds ID3v2 tags and RIFF or FORM containers byte by byte, and runs ffmpeg and Python's mutagen
 * as separate programs to make and inspect files. The builders nest: frames are joined with cat,
 * wrapped by tag and placed as chunk data in a container, and each layer derives its size field
 * from the finished bytes inside it. They don't check whether the parts fit together, so malformed
 * input can be built on purpose. The tool functions report failure by return value, either false
 * or the text "ERROR".
 */
#include "testlib/id3_test_bytes.h"

#include <unistd.h>

#include "testlib/temp_dir.h"

namespace orv::test::id3 {

namespace {

void put32(ByteVec& out, std::uint32_t v, bool bigEndian) {
  if (bigEndian) {
    out.insert(out.end(), {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                           static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
  } else {
    out.insert(out.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                           static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)});
  }
}

// Seven bits go in each byte and the top bit stays clear: 300 is 2 * 128 + 44 and becomes 00 00 02
// 2C. Bits from 2^28 upwards are dropped.
void putSynchsafe(ByteVec& out, std::uint32_t v) {
  out.insert(
      out.end(),
      {static_cast<std::uint8_t>((v >> 21) & 0x7F), static_cast<std::uint8_t>((v >> 14) & 0x7F),
       static_cast<std::uint8_t>((v >> 7) & 0x7F), static_cast<std::uint8_t>(v & 0x7F)});
}

// The reader is chosen by the path's ending, in lower case only. Pictures are reduced to type,
// description and the first 16 hex digits of a SHA-256, and several text values are joined with
// "/".
constexpr const char* kFramesScript = R"(
import sys, hashlib
from mutagen.id3 import ID3
p = sys.argv[1]
if p.endswith('.wav'):
    from mutagen.wave import _WaveID3 as Reader
elif p.endswith('.aiff') or p.endswith('.aif'):
    from mutagen.aiff import _IFFID3 as Reader
else:
    Reader = ID3
t = Reader(p, translate=False)
print('version=%d.%d' % t.version[:2])
for f in t.values():
    if f.FrameID == 'APIC':
        print('APIC=%d:%s:%s' % (f.type, f.desc, hashlib.sha256(f.data).hexdigest()[:16]))
    elif hasattr(f, 'text'):
        print('%s=%s' % (f.FrameID, '/'.join(str(x) for x in f.text)))
    else:
        print('%s=?' % f.FrameID)
)";

// The size assert fails when encoding added no byte, so the tag must contain something to
// unsynchronise. The checks before the write leave the file as it was; the last one runs after it
// is rewritten.
constexpr const char* kUnsynchroniseScript = R"(
import sys
from mutagen.id3 import ID3
from mutagen.id3._util import unsynch, BitPaddedInt
p = sys.argv[1]
data = open(p, 'rb').read()
assert data[:4] == b'ID3\x03' and data[5] == 0
size = BitPaddedInt(data[6:10])
body = unsynch.encode(data[10:10 + size])
assert len(body) > size
header = data[:5] + b'\x80' + BitPaddedInt.to_str(len(body), width=4)
open(p, 'wb').write(header + body + data[10 + size:])
before = [f.HashKey for f in ID3(p).values()]
assert before, 'no frames read back'
)";

}  // namespace

ByteVec bytes(std::string_view text) {
  return ByteVec(text.begin(), text.end());
}

ByteVec cat(std::initializer_list<ByteVec> parts) {
  ByteVec out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The size counts the data alone. For 200 bytes, version 2 writes 00 00 C8, version 3 writes 00 00
// 00 C8 and version 4 writes 00 00 01 48. The id is copied unchecked, so its length must suit the
// version.
ByteVec frame(int version, std::string_view id, const ByteVec& data, std::uint8_t status,
              std::uint8_t format) {
  ByteVec out = bytes(id);
  const auto size = static_cast<std::uint32_t>(data.size());
  if (version == 2) {
    out.insert(out.end(), {static_cast<std::uint8_t>(size >> 16),
                           static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)});
  } else {
    if (version == 4) {
      putSynchsafe(out, size);
    } else {
      put32(out, size, true);
    }
    out.push_back(status);
    out.push_back(format);
  }
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

ByteVec textFrame(int version, std::string_view id, std::string_view text, std::uint8_t encoding) {
  return frame(version, id, cat({{encoding}, bytes(text)}));
}

ByteVec tag(int version, const ByteVec& body, std::size_t padding, std::uint8_t flags) {
  ByteVec out = bytes("ID3");
  out.push_back(static_cast<std::uint8_t>(version));
  out.push_back(0);
  out.push_back(flags);
  // Padding counts towards the size but the ten header bytes don't: a body of 30 with padding of
  // 100 gives 130, written 00 00 01 02.
  putSynchsafe(out, static_cast<std::uint32_t>(body.size() + padding));
  out.insert(out.end(), body.begin(), body.end());
  out.insert(out.end(), padding, 0);
  return out;
}

ByteVec container(bool riff, const std::vector<Chunk>& chunks, bool padOdd) {
  ByteVec body = bytes(riff ? "WAVE" : "AIFF");
  for (const auto& c : chunks) {
    body.insert(body.end(), c.id.begin(), c.id.end());
    put32(body, static_cast<std::uint32_t>(c.data.size()), !riff);
    body.insert(body.end(), c.data.begin(), c.data.end());
    // The pad byte is missing from the chunk's own size but counted in the outer one: a single
    // 5-byte chunk gives 4 + 8 + 5 + 1 = 18.
    if (padOdd && c.data.size() % 2 == 1) body.push_back(0);
  }
  ByteVec out = bytes(riff ? "RIFF" : "FORM");
  put32(out, static_cast<std::uint32_t>(body.size()), !riff);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// `length` is the total size, signature included; below four it cuts the signature short.
ByteVec fakeJpeg(std::uint8_t filler, std::size_t length) {
  ByteVec out = {0xFF, 0xD8, 0xFF, 0xE0};
  out.resize(length, filler);
  return out;
}

ByteVec fakePng(std::uint8_t filler, std::size_t length) {
  ByteVec out = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  out.resize(length, filler);
  return out;
}

bool toolsAvailable() {
  // Probed once per process, on the first call.
  static const bool available =
      ::access("/usr/bin/python3", X_OK) == 0 &&
      runProgram({"/usr/bin/python3", "-c", "import mutagen"}) == 0 &&
      runProgram({"ffmpeg", "-hide_banner", "-loglevel", "quiet", "-version"}) == 0;
  return available;
}

bool makeAudio(const std::string& path, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-loglevel",
                                   "error",  "-y",       "-f",
                                   "lavfi",  "-i",       "sine=frequency=440:duration=0.3",
                                   "-ar",    "8000",     "-ac",
                                   "1"};
  // Placed after the input, so ffmpeg applies them to the output.
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(path);
  return runProgram(argv) == 0;
}

std::string audioMd5(const std::string& path) {
  std::string out;
  if (runProgram({"ffmpeg", "-nostdin", "-loglevel", "quiet", "-i", path, "-map", "0:a", "-c",
                  "copy", "-f", "md5", "-"},
                 &out) != 0) {
    return "ERROR";
  }
  return out;
}

std::string mutagen(const std::string& script, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string out;
  if (runProgram(argv, &out) != 0) return "ERROR";
  return out;
}

bool unsynchroniseWithMutagen(const std::string& path) {
  // The script prints nothing on success, so an empty output counts as true.
  return mutagen(kUnsynchroniseScript, {path}) != "ERROR";
}

std::string mutagenFrames(const std::string& path) {
  return mutagen(kFramesScript, {path});
}

}  // namespace orv::test::id3

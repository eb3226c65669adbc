/*
 * Makes audio files and pictures for tests and reads their tags, length and sound back, by running
 * ffmpeg, ffprobe and small Python scripts as child processes. Each function builds an argument
 * list, hands it to runProgram and takes exit code 0 as success. Scripts receive their input as
 * text arguments, and those that report do so in lines on standard output, which the C++ side
 * splits again. The output format of a script and the parser that reads it must therefore change
 * together.
 */
#include "testlib/audio_tools.h"

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <sstream>

#include "support/numbers.h"
#include "testlib/temp_dir.h"

namespace orv::test {
namespace {

// The full path pins one interpreter, and the modules the scripts import, mutagen and PIL, must be
// installed for it.
constexpr const char* kPython = "/usr/bin/python3";

// Prints one "key<TAB>value" line per value for mutagenTags, with newlines inside a value written
// as \n so that they cannot split a line. The raw literal passes backslashes on for Python to
// interpret. Each tag type is mapped to the same key names: a Vorbis tracknumber 3 with tracktotal
// 12 becomes "3/12", as does the MP4 pair (3, 12), while (3, 0) gives "3". MP4 covers store no
// picture type, so they are printed as type 3. Only ID3 comments with an empty description are
// reported.
const char* kMutagenScript = R"PY(
import sys, hashlib, mutagen
from mutagen.id3 import ID3
from mutagen.mp4 import MP4Tags
from mutagen._vorbis import VCommentDict
path, raw = sys.argv[1], sys.argv[2] == "1"
out = []
def put(k, v): out.append(k + "\t" + str(v).replace("\n", "\\n"))
f = mutagen.File(path)
tags = f.tags if f is not None else None
if raw and isinstance(tags, ID3) and path.endswith(".mp3"):
    tags = ID3(path, translate=False)
if isinstance(tags, ID3):
    put("id3version", "%d.%d" % tags.version[:2])
    names = {"TIT2": "title", "TPE1": "artist", "TALB": "album", "TPE2": "albumartist",
             "TCOM": "composer", "TCON": "genre", "TDRC": "date", "TRCK": "track",
             "TPOS": "disc", "TCMP": "compilation"}
    for fid, key in names.items():
        if fid in tags:
            put(key, "; ".join(str(x) for x in tags[fid].text))
    for c in tags.getall("COMM"):
        if c.desc == "":
            put("comment", "; ".join(c.text))
    for p in tags.getall("APIC"):
        put("picture", "%d %s" % (int(p.type), hashlib.sha256(p.data).hexdigest()))
    if raw:
        for key in tags.keys():
            put("frame", key.split(":")[0])
elif isinstance(tags, MP4Tags):
    names = {"\xa9nam": "title", "\xa9ART": "artist", "\xa9alb": "album", "aART": "albumartist",
             "\xa9wrt": "composer", "\xa9gen": "genre", "\xa9day": "date", "\xa9cmt": "comment"}
    for k, key in names.items():
        if k in tags:
            put(key, "; ".join(tags[k]))
    for k, key in (("trkn", "track"), ("disk", "disc")):
        if k in tags:
            n, t = tags[k][0]
            put(key, "%d/%d" % (n, t) if t else "%d" % n)
    if "cpil" in tags:
        put("compilation", "1" if tags["cpil"] else "0")
    for c in tags.get("covr", []):
        put("picture", "3 " + hashlib.sha256(bytes(c)).hexdigest())
elif isinstance(tags, VCommentDict):
    for key in ("title", "artist", "album", "albumartist", "composer", "genre", "date",
                "comment", "compilation"):
        if key in tags:
            put(key, "; ".join(tags[key]))
    for key, total in (("tracknumber", "tracktotal"), ("discnumber", "disctotal")):
        if key in tags:
            v = tags[key][0]
            if total in tags:
                v += "/" + tags[total][0]
            put("track" if key == "tracknumber" else "disc", v)
    for p in getattr(f, "pictures", []):
        put("picture", "%d %s" % (int(p.type), hashlib.sha256(p.data).hexdigest()))
sys.stdout.write("\n".join(out) + "\n")
)PY";

// Takes frame ids and values in alternation. Deleting the id before adding it replaces the old
// frame, so if an id is given twice the last value stays. The id is looked up as a class in
// mutagen.id3, which limits it to frames built from an encoding and a text. Only an .mp3 is saved
// as ID3v2.3.
const char* kSetFramesScript = R"PY(
import sys, mutagen
from mutagen import id3
f = mutagen.File(sys.argv[1])
if f.tags is None:
    f.add_tags()
args = sys.argv[2:]
for i in range(0, len(args), 2):
    fid, value = args[i], args[i + 1]
    f.tags.delall(fid)
    f.tags.add(getattr(id3, fid)(encoding=3, text=[value]))
f.save(v2_version=3) if sys.argv[1].endswith(".mp3") else f.save()
)PY";

// The bulk comes from padding, not from data. A size of 1,064 asks for 1,000 bytes of padding;
// anything below 64 asks for 0, since padding cannot be negative.
const char* kLargeID3Script = R"PY(
import sys
from mutagen.id3 import ID3, TIT2
path, size = sys.argv[1], int(sys.argv[2])
tags = ID3()
tags.add(TIT2(encoding=3, text=["A title"]))
tags.save(path, v2_version=3, padding=lambda info: max(size - 64, 0))
)PY";

// The ID3v1 tag is written by hand after the APEv2 tag is saved, so it ends the file. It must be
// exactly 128 bytes: 3 for "TAG", 30 for the title, 94 zeros and 1 last byte.
const char* kAPEScript = R"PY(
import sys
from mutagen.apev2 import APEv2
path, size, v1 = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "1"
tag = APEv2()
tag["Title"] = "A title"
tag["Comment"] = "x" * size
tag.save(path)
if v1:
    with open(path, "ab") as f:
        f.write(b"TAG" + b"A title".ljust(30, b"\0") + b"\0" * 94 + b"\xff")
)PY";

// Both images are read before the tag type is known, so both files must exist even though only the
// ID3 branch uses the PNG. The two ID3 comments differ in language alone, which is enough for
// mutagen to keep both. A tag type outside the three branches exits with 1, and addForeignFields
// then returns false.
const char* kForeignFieldsScript = R"PY(
import sys, mutagen
from mutagen import id3
from mutagen.flac import Picture
from mutagen.mp4 import MP4Cover, MP4FreeForm, MP4Tags
from mutagen._vorbis import VCommentDict
path = sys.argv[1]
jpeg, png = open(sys.argv[2], "rb").read(), open(sys.argv[3], "rb").read()
f = mutagen.File(path)
if f.tags is None:
    f.add_tags()
t = f.tags
if isinstance(t, id3.ID3):
    t.add(id3.TIT2(encoding=3, text=["Old"]))
    t.add(id3.TXXX(encoding=3, desc="MOOD", text=["calm"]))
    t.add(id3.USLT(encoding=3, lang="eng", desc="", text="la la la"))
    t.add(id3.PRIV(owner="orvellion.test", data=b"\x01\x02\x03"))
    t.add(id3.COMM(encoding=3, lang="eng", desc="", text=["first"]))
    t.add(id3.COMM(encoding=3, lang="deu", desc="", text=["zweite"]))
    t.add(id3.APIC(encoding=3, mime="image/jpeg", type=3, desc="Front", data=jpeg))
    t.add(id3.APIC(encoding=3, mime="image/png", type=4, desc="Back", data=png))
    f.save(v2_version=3) if path.endswith(".mp3") else f.save()
elif isinstance(t, VCommentDict):
    t["TITLE"] = "Old"
    t["MOOD"] = "calm"
    t["COMMENT"] = "short"
    t["DESCRIPTION"] = "Long liner notes"
    p = Picture()
    p.type, p.mime, p.desc, p.data = 3, "image/jpeg", "Front", jpeg
    f.add_picture(p)
    f.save()
elif isinstance(t, MP4Tags):
    t["\xa9nam"] = ["Old"]
    t["----:com.apple.iTunes:MOOD"] = [MP4FreeForm(b"calm")]
    t["\xa9lyr"] = ["la la la"]
    t["covr"] = [MP4Cover(jpeg, imageformat=MP4Cover.FORMAT_JPEG)]
    f.save()
else:
    sys.exit(1)
)PY";

// Sorting makes two listings comparable whatever order the fields are stored in. The order of the
// ID3 tests matters: a picture frame also has data, so it is tested first to keep its type and
// MIME type in the line. A frame's text may be a plain string instead of a list and is wrapped, or
// join would split it into characters. Hashes are cut to 16 hex digits.
const char* kAllFieldsScript = R"PY(
import sys, hashlib, mutagen
from mutagen.id3 import ID3
from mutagen.mp4 import MP4Tags
from mutagen._vorbis import VCommentDict
def h(b): return hashlib.sha256(bytes(b)).hexdigest()[:16]
f = mutagen.File(sys.argv[1])
t = f.tags if f is not None else None
out = []
if isinstance(t, ID3):
    for key, frame in t.items():
        if frame.FrameID == "APIC":
            out.append("%s\t%d %s %s" % (key, frame.type, frame.mime, h(frame.data)))
        elif hasattr(frame, "data"):
            out.append("%s\t%s" % (key, h(frame.data)))
        elif hasattr(frame, "text"):
            text = frame.text if isinstance(frame.text, list) else [frame.text]
            out.append("%s\t%s" % (key, "; ".join(str(x) for x in text)))
        else:
            out.append("%s\t%s" % (key, frame._pprint()))
elif isinstance(t, VCommentDict):
    for key, value in t:
        out.append("%s\t%s" % (key.upper(), value))
    for p in getattr(f, "pictures", []):
        out.append("picture:%s\t%d %s %s" % (p.desc, p.type, p.mime, h(p.data)))
elif isinstance(t, MP4Tags):
    for key, values in t.items():
        for v in values:
            if key == "covr" or key.startswith("----"):
                out.append("%s\t%s" % (key, h(v)))
            else:
                out.append("%s\t%s" % (key, v))
for line in sorted(out):
    print(line.replace("\n", "\\n"))
)PY";

// The length of the mode name is also the number of bytes per pixel: a 10 by 10 PNG in RGBA needs
// 400 random bytes, a JPEG in RGB 300. Any format name other than "jpeg" is saved as a PNG.
const char* kPictureScript = R"PY(
import sys, os
from PIL import Image
fmt, w, h, path = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
mode = "RGBA" if fmt == "png" else "RGB"
im = Image.frombytes(mode, (w, h), os.urandom(w * h * len(mode)))
im.save(path, "JPEG" if fmt == "jpeg" else "PNG", quality=95)
)PY";

// Splits program output into lines and drops the empty ones, so a script that prints nothing but a
// newline yields an empty list.
std::vector<std::string> lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

}  // namespace

bool makeAudioFile(const std::string& path) {
  return makeTone(path, 1);
}

bool makeTone(const std::string& path, double seconds,
              const std::vector<std::string>& encoderArgs) {
  // The comparison below is case-sensitive: "MP3" would get no codec arguments and leave the
  // choice to ffmpeg.
  const std::string ext = path.substr(path.find_last_of('.') + 1);
  // -nostdin keeps ffmpeg from reading the test's input and -y lets it overwrite an existing file.
  // Dropping metadata and asking for bit-exact output keep ffmpeg's own encoder tag out of a file
  // meant to have no tags.
  std::vector<std::string> argv{"ffmpeg",
                                "-v",
                                "error",
                                "-nostdin",
                                "-y",
                                "-f",
                                "lavfi",
                                "-i",
                                "sine=frequency=440:duration=" + std::to_string(seconds),
                                "-ac",
                                "1",
                                "-ar",
                                "22050",
                                "-map_metadata",
                                "-1",
                                "-fflags",
                                "+bitexact"};
  if (ext == "mp3") argv.insert(argv.end(), {"-c:a", "libmp3lame", "-b:a", "32k"});
  if (ext == "m4a") argv.insert(argv.end(), {"-c:a", "aac", "-b:a", "32k"});
  if (ext == "ogg") argv.insert(argv.end(), {"-c:a", "libvorbis", "-q:a", "0"});
  if (ext == "aiff") argv.insert(argv.end(), {"-write_id3v2", "0"});
  argv.insert(argv.end(), encoderArgs.begin(), encoderArgs.end());
  // The output path goes last because ffmpeg applies options to the file named after them.
  argv.push_back(path);
  return runProgram(argv) == 0;
}

bool makeTune(const std::string& path, double seconds, int tune) {
  const std::string ext = path.substr(path.find_last_of('.') + 1);
  // The note at time t: a pitch from a pseudo-random walk over the quarter
  // seconds, different for each tune.
  const std::string step = "floor(t*4)";
  // Commas inside a filter's argument are escaped.
  const std::string pitch = "220*pow(2\\,mod(" + step + "*" + std::to_string(3 + 2 * tune) + "+" +
                            std::to_string(tune) + "*floor(" + step + "/7)\\,12)/12)";
  // The pitch is a number of semitones above 220 Hz, wrapped at 12 so that it stays below 440. For
  // tune 0 the quarters 0 to 4 give 0, 3, 6, 9, 0, so the second note is about 262 Hz; for tune 1
  // they start 0, 5, 10. The second sine is a steady low tone, 110 Hz for tune 0 and 130 for tune
  // 1. The amplitudes add up to 0.65, below full scale, so nothing clips.
  const std::string expression =
      "0.5*sin(2*PI*t*" + pitch + ")+0.15*sin(2*PI*t*" + std::to_string(110 + 20 * tune) + ")";
  // The expression is given twice, separated by a bar, because aevalsrc makes one channel from
  // each.
  std::vector<std::string> argv{
      "ffmpeg",
      "-v",
      "error",
      "-nostdin",
      "-y",
      "-f",
      "lavfi",
      "-i",
      "aevalsrc=" + expression + "|" + expression + ":s=44100:d=" + std::to_string(seconds),
      "-map_metadata",
      "-1",
      "-fflags",
      "+bitexact"};
  if (ext == "mp3") argv.insert(argv.end(), {"-c:a", "libmp3lame", "-b:a", "128k"});
  if (ext == "m4a") argv.insert(argv.end(), {"-c:a", "aac", "-b:a", "128k"});
  if (ext == "ogg") argv.insert(argv.end(), {"-c:a", "libvorbis"});
  argv.push_back(path);
  return runProgram(argv) == 0;
}

bool makeLongTone(const std::string& path, double seconds, const std::string& segment) {
  const bool haveSegment = std::filesystem::exists(segment);
  // An existing segment is used as it is, without checking its length or content.
  if (!haveSegment && !makeTone(segment, 10)) return false;
  // -stream_loop -1 repeats the input without end, so -t is what stops ffmpeg. The loop option
  // must stand before -i because it applies to the input.
  return runProgram({"ffmpeg", "-v", "error", "-nostdin", "-y", "-stream_loop", "-1", "-i", segment,
                     "-t", std::to_string(seconds), "-c", "copy", "-map_metadata", "-1", "-fflags",
                     "+bitexact", path}) == 0;
}

bool makeRamp(const std::string& path, double seconds, int sampleRate) {
  // In 16 bits the ramp climbs 128 steps a second, so a sample two seconds in is about 256. It
  // reaches full scale at 256 seconds, which bounds the useful length.
  return runProgram(
             {"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
              "aevalsrc=t/256:s=" + std::to_string(sampleRate) + ":d=" + std::to_string(seconds),
              "-map_metadata", "-1", "-fflags", "+bitexact", "-c:a", "pcm_s16le", path}) == 0;
}

std::optional<double> ffprobeSeconds(const std::string& path) {
  std::string out;
  if (runProgram({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                  "default=noprint_wrappers=1:nokey=1", path},
                 &out) != 0) {
    return std::nullopt;
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return numbers::parseDouble(out);
}

std::optional<double> ffprobeDecodedSeconds(const std::string& path) {
  std::string out;
  if (runProgram({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                  "stream=sample_rate:frame=nb_samples", "-of", "default=noprint_wrappers=1", path},
                 &out) != 0) {
    return std::nullopt;
  }
  // Samples are summed and the rate is only remembered, so the order in which ffprobe prints
  // frames and stream does not matter.
  std::int64_t samples = 0;
  std::optional<std::int64_t> rate;
  for (const std::string& line : lines(out)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const auto value = numbers::parseInt(line.substr(eq + 1));
    // A value that does not parse as an integer is skipped and does not fail the whole reading.
    if (!value) continue;
    // The comparison covers the entire text before the equals sign, so a longer key that merely
    // starts with this name does not match.
    if (line.compare(0, eq, "nb_samples") == 0) samples += *value;
    if (line.compare(0, eq, "sample_rate") == 0) rate = *value;
  }
  // Rules out a zero divisor. With a rate present, 88,200 samples at 44,100 Hz give 2.0, and no
  // frames at all give 0 seconds, not an absent value.
  if (!rate || *rate <= 0) return std::nullopt;
  return static_cast<double>(samples) / static_cast<double>(*rate);
}

bool addLargeID3v2(const std::string& path, int bytes) {
  return runProgram({kPython, "-c", kLargeID3Script, path, std::to_string(bytes)}) == 0;
}

bool addAPETag(const std::string& path, int valueBytes, bool thenID3v1) {
  return runProgram({kPython, "-c", kAPEScript, path, std::to_string(valueBytes),
                     thenID3v1 ? "1" : "0"}) == 0;
}

std::string audioStreamMd5(const std::string& path) {
  std::string out;
  // Stream copy hashes the encoded packets without decoding them, so re-encoding changes the
  // result even if it sounds the same. Mapping only 0:a leaves out cover pictures, which ffmpeg
  // presents as video streams.
  if (runProgram({"ffmpeg", "-v", "error", "-nostdin", "-i", path, "-map", "0:a", "-c", "copy",
                  "-f", "md5", "-"},
                 &out) != 0) {
    return {};
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string decodedMd5(const std::string& path) {
  std::string out;
  // -xerror makes ffmpeg stop with a failure at an error; without it, ffmpeg may carry on past a
  // damaged frame and still give a hash.
  if (runProgram({"ffmpeg", "-v", "quiet", "-xerror", "-nostdin", "-i", path, "-map", "0:a", "-f",
                  "md5", "-"},
                 &out) != 0) {
    return {};
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::map<std::string, std::vector<std::string>> mutagenTags(const std::string& path, bool rawID3) {
  std::string out;
  std::map<std::string, std::vector<std::string>> tags;
  if (runProgram({kPython, "-c", kMutagenScript, path, rawID3 ? "1" : "0"}, &out) != 0) {
    // The extra key keeps a failed read from looking like a file without tags.
    tags["error"].push_back("mutagen failed");
    return tags;
  }
  for (const std::string& line : lines(out)) {
    // Only the first tab separates key from value; later tabs stay in the value. Repeated keys,
    // such as several pictures, collect in printed order.
    const auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    tags[line.substr(0, tab)].push_back(line.substr(tab + 1));
  }
  return tags;
}

std::map<std::string, std::string> ffprobeTags(const std::string& path) {
  std::string out;
  std::map<std::string, std::string> tags;
  if (runProgram({"ffprobe", "-v", "error", "-show_entries", "format_tags", "-of",
                  "default=noprint_wrappers=1", path},
                 &out) != 0) {
    // A failed run gives the same empty map as a file without tags.
    return tags;
  }
  for (const std::string& line : lines(out)) {
    // Each tag is printed as "TAG:key=value". "TAG:TITLE=A=B" becomes "title" with the value
    // "A=B", because the split is at the first equals sign and the four prefix characters are cut
    // off.
    if (line.rfind("TAG:", 0) != 0) continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(4, eq - 4);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes outside ASCII can have.
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    tags[key] = line.substr(eq + 1);
  }
  return tags;
}

bool setID3Frames(const std::string& path,
                  const std::vector<std::pair<std::string, std::string>>& frames) {
  std::vector<std::string> argv{kPython, "-c", kSetFramesScript, path};
  // The pairs are laid out flat, id then value, since the script reads its arguments two at a
  // time.
  for (const auto& [id, value] : frames) {
    argv.push_back(id);
    argv.push_back(value);
  }
  return runProgram(argv) == 0;
}

bool addForeignFields(const std::string& path, const std::string& jpegFile,
                      const std::string& pngFile) {
  return runProgram({kPython, "-c", kForeignFieldsScript, path, jpegFile, pngFile}) == 0;
}

std::vector<std::string> allFields(const std::string& path) {
  std::string out;
  // A file without tags also gives an empty list, so an empty result alone does not prove that the
  // script failed.
  if (runProgram({kPython, "-c", kAllFieldsScript, path}, &out) != 0) return {};
  return lines(out);
}

std::vector<std::uint8_t> makeNoisePicture(const std::string& format, int width, int height,
                                           const std::string& workFolder) {
  // The name is built from size and format, as in "noise-640x480.png", so a second call with the
  // same values and folder overwrites the first picture. The file stays in the folder after its
  // bytes are read.
  const std::string path =
      workFolder + "/noise-" + std::to_string(width) + "x" + std::to_string(height) + "." + format;
  if (runProgram({kPython, "-c", kPictureScript, format, std::to_string(width),
                  std::to_string(height), path}) != 0) {
    return {};
  }
  return readFile(path);
}

}  // namespace orv::test

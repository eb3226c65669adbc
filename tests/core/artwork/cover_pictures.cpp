#include "cover_pictures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "testlib/temp_dir.h"

namespace orv::test::CoverPictures {
namespace {

const char* const kConvert = "/usr/bin/convert";

// Each picture: its name and the ImageMagick arguments that make it in the
// folder (names are replaced by their paths).
struct Recipe {
  std::string name;
  std::vector<std::string> arguments;
};

const std::vector<Recipe>& recipes() {
  static const std::vector<Recipe> list{
      {"a.png",
       {"-size", "600x600", "gradient:firebrick-navy", "-fill", "gold", "-draw",
        "circle 300,300 300,140", "-fill", "white", "-draw", "rectangle 60,480 540,540"}},
      {"b.png",
       {"-size", "600x600", "gradient:lime-black", "-fill", "magenta", "-draw",
        "polygon 300,40 560,560 40,560"}},
      {"c.png",
       {"-size", "600x600", "xc:white", "-fill", "black", "-draw", "rectangle 0,0 299,599", "-fill",
        "cyan", "-draw", "circle 420,150 420,60"}},
      {"a.jpg", {"@a.png", "-quality", "92"}},
      {"b.jpg", {"@b.png", "-quality", "92"}},
      {"c.jpg", {"@c.png", "-quality", "92"}},
      // The same cover at another size and quality.
      {"a-300-q40.jpg", {"@a.png", "-resize", "300x300", "-quality", "40"}},
      // A thin black frame around it, and a sticker on it.
      {"a-framed.jpg", {"@a.png", "-bordercolor", "black", "-border", "8", "-quality", "90"}},
      {"a-sticker.jpg",
       {"@a.png", "-fill", "red", "-draw", "rectangle 430,30 570,110", "-quality", "90"}},
      // Colours gone, shapes kept.
      {"a-grey.jpg", {"@a.png", "-colorspace", "Gray", "-quality", "90"}},
      // Printings of A at the archive's sizes, and a progressive one.
      {"a-1200.jpg", {"@a.png", "-resize", "1200x1200", "-quality", "90"}},
      {"a-1400x1000.jpg", {"@a.png", "-resize", "1400x1000!", "-quality", "90"}},
      {"a-450.jpg", {"@a.png", "-resize", "450x450", "-quality", "90"}},
      {"a-250.jpg", {"@a.png", "-resize", "250x250", "-quality", "90"}},
      {"a-150.png", {"@a.png", "-resize", "150x150"}},
      {"a-progressive.jpg", {"@a.png", "-interlace", "Plane", "-quality", "90"}},
      {"a-300x120.png", {"@a.png", "-resize", "300x120!"}},
      // A portrait printing, and its top square.
      {"a-portrait.jpg", {"@a.png", "-resize", "300x600!", "-quality", "90"}},
      {"a-portrait-top.jpg", {"@a-portrait.jpg", "-crop", "300x300+0+0", "+repage"}},
      {"a.gif", {"@a.png"}},
      {"a.webp", {"@a.png"}},
      {"b-1200.jpg", {"@b.png", "-resize", "1200x1200", "-quality", "90"}},
      {"b-250.jpg", {"@b.png", "-resize", "250x250", "-quality", "90"}},
      {"c-250.jpg", {"@c.png", "-resize", "250x250", "-quality", "90"}},
      {"icon.png", {"-size", "64x64", "gradient:orange-purple"}},
      {"icon-2.png", {"-size", "64x64", "gradient:purple-orange"}},
      // A navy disc on a transparent ground, and the same laid on black and on white.
      {"t.png",
       {"-size", "600x600", "xc:none", "-fill", "navy", "-draw", "circle 300,300 300,120"}},
      {"t-black.jpg", {"@t.png", "-background", "black", "-flatten", "-quality", "92"}},
      {"t-white.jpg", {"@t.png", "-background", "white", "-flatten", "-quality", "92"}},
      // Large pictures for the shrinking.
      {"big-3000.jpg", {"-size", "3000x3000", "gradient:firebrick-navy", "-quality", "92"}},
      {"wide-3000x2000.jpg", {"-size", "3000x2000", "gradient:gold-navy", "-quality", "92"}},
      {"tall-1000x4000.jpg", {"-size", "1000x4000", "gradient:gold-navy", "-quality", "92"}},
      {"plain-1500x1000.jpg", {"-size", "1500x1000", "gradient:gold-navy", "-quality", "92"}},
      {"noise-1400.png", {"-size", "1400x1400", "xc:", "+noise", "Random"}},
      // Noise in the middle, transparent around it.
      {"alpha-2000.png",
       {"-size", "1000x1000", "xc:", "+noise", "Random", "-bordercolor", "none", "-border", "500"}},
  };
  return list;
}

// A 2000 x 1000 gradient stored turned, with EXIF orientation 6 (shown
// rotated by 90 degrees: 1000 x 2000 upright).
const char* kTurned = R"PY(
import sys
from PIL import Image
im = Image.linear_gradient("L").resize((2000, 1000)).convert("RGB")
ex = Image.Exif(); ex[0x0112] = 6
im.save(sys.argv[1], quality=90, exif=ex.tobytes())
)PY";

// The folder, and the pictures made so far. Pictures are made on first use,
// each after the pictures it is made from.
struct Folder {
  TempDir dir;
  std::mutex mutex;
  std::map<std::string, bool> made;  // name -> whether the tool succeeded
};

Folder& folder() {
  static Folder f;
  return f;
}

// Caller holds the folder's lock.
bool makeLocked(Folder& f, const std::string& name) {
  auto known = f.made.find(name);
  if (known != f.made.end()) return known->second;
  bool ok = false;
  if (name == "turned-2000x1000.jpg") {
    ok = runProgram({"/usr/bin/python3", "-c", kTurned, f.dir.file(name)}) == 0;
  } else {
    for (const Recipe& recipe : recipes()) {
      if (recipe.name != name) continue;
      ok = true;
      std::vector<std::string> argv{kConvert};
      for (const std::string& argument : recipe.arguments) {
        if (argument.starts_with("@")) {
          ok = ok && makeLocked(f, argument.substr(1));
          argv.push_back(f.dir.file(argument.substr(1)));
        } else {
          argv.push_back(argument);
        }
      }
      argv.push_back(f.dir.file(name));
      ok = ok && runProgram(argv) == 0;
    }
  }
  f.made[name] = ok;
  return ok;
}

void appendUInt32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void appendChunk(std::vector<std::uint8_t>& out, const char* type,
                 const std::vector<std::uint8_t>& data) {
  appendUInt32(out, static_cast<std::uint32_t>(data.size()));
  std::vector<std::uint8_t> typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  appendUInt32(out,
               static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

}  // namespace

bool ready() {
  Folder& f = folder();
  std::lock_guard lock(f.mutex);
  return makeLocked(f, "a.png");
}

std::string path(const std::string& name) {
  Folder& f = folder();
  std::lock_guard lock(f.mutex);
  if (!makeLocked(f, name)) ADD_FAILURE() << "could not make the picture " << name;
  return f.dir.file(name);
}

Bytes bytes(const std::string& name) {
  return Bytes(readFile(path(name)));
}

Artwork artwork(const std::string& name, Artwork::PictureType type) {
  return Artwork(bytes(name), type);
}

Bytes hugeClaimPNG(int width, int height) {
  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<std::uint8_t> header;
  appendUInt32(header, static_cast<std::uint32_t>(width));
  appendUInt32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
  appendChunk(png, "IHDR", header);
  // Four rows of grey pixels, filter byte 0 each.
  std::vector<std::uint8_t> rows;
  for (int y = 0; y < 4; ++y) {
    rows.push_back(0);
    rows.insert(rows.end(), static_cast<std::size_t>(width) * 3, 0x80);
  }
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::vector<std::uint8_t> packed(size);
  compress(packed.data(), &size, rows.data(), static_cast<uLong>(rows.size()));
  packed.resize(size);
  appendChunk(png, "IDAT", packed);
  appendChunk(png, "IEND", {});
  return Bytes(std::move(png));
}

}  // namespace orv::test::CoverPictures

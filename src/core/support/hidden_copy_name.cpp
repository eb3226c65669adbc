#include "support/hidden_copy_name.h"

#include <algorithm>

#include "support/path_parts.h"
#include "support/uuid.h"

namespace orv::HiddenCopyName {

namespace {

constexpr std::string_view kMarker = ".orvellion-";
constexpr std::size_t kUuidLength = 36;
// The longest UTF-8 character.
constexpr std::size_t kLongestCharacter = 4;

bool continuesCharacter(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The largest cut of `name` at or below `most` bytes that does not fall
// inside a character. In a name that is not UTF-8, a cut backs up no further
// than a character could reach.
std::size_t cutAt(std::string_view name, std::size_t most) {
  if (most >= name.size()) return name.size();
  std::size_t cut = most;
  for (std::size_t back = 1; back < kLongestCharacter && cut > 0 && continuesCharacter(name[cut]);
       ++back) {
    --cut;
  }
  return cut;
}

// How much of `fileName` a copy's name holds under `nameLimit`, and whether
// the extension follows the UUID.
struct Shape {
  std::size_t kept = 0;
  bool withExtension = false;
};

Shape shapeFor(std::string_view fileName, std::string_view extension, std::size_t nameLimit) {
  const std::size_t fixed = 1 + kMarker.size() + kUuidLength;
  const std::size_t suffix = extension.empty() ? 0 : 1 + extension.size();
  if (fixed + fileName.size() + suffix <= nameLimit) return {fileName.size(), suffix != 0};
  auto room = [&](std::size_t after) {
    return nameLimit > fixed + after ? nameLimit - fixed - after : 0;
  };
  Shape shape{cutAt(fileName, room(suffix)), suffix != 0};
  if (shape.kept == 0) shape = {cutAt(fileName, room(0)), false};
  // A limit too small for one character: the name stays over it.
  if (shape.kept == 0 && !fileName.empty()) {
    shape.kept = 1;
    while (shape.kept < std::min(fileName.size(), kLongestCharacter) &&
           continuesCharacter(fileName[shape.kept])) {
      ++shape.kept;
    }
  }
  return shape;
}

// True when `name`, whose marker starts at `at`, has the shape of a copy cut
// under `nameLimit`: a UUID, then nothing or "." and an extension, and a
// length that one more character of the file's name would have taken over
// the limit.
bool isCutCopy(std::string_view name, std::size_t at, std::size_t nameLimit) {
  if (name.size() > nameLimit || name.size() + kLongestCharacter <= nameLimit) return false;
  std::string_view rest = name.substr(at + kMarker.size());
  if (!Uuid::isValid(rest.substr(0, kUuidLength))) return false;
  std::string_view tail = rest.substr(std::min(rest.size(), kUuidLength));
  if (tail.empty()) return true;
  return tail.size() > 1 && tail.front() == '.' && tail.find('.', 1) == std::string_view::npos;
}

}  // namespace

std::string make(std::string_view fileName, std::string_view uuid, std::size_t nameLimit) {
  const std::string extension = PathParts::pathExtension(fileName);
  const Shape shape = shapeFor(fileName, extension, nameLimit);
  std::string name = ".";
  name += fileName.substr(0, shape.kept);
  name += kMarker;
  name += uuid;
  if (shape.withExtension) name += "." + extension;
  return name;
}

std::string fresh(std::string_view fileName, std::size_t nameLimit) {
  return make(fileName, Uuid::random(), nameLimit);
}

bool isCopyOf(std::string_view candidate, std::string_view fileName, std::size_t nameLimit) {
  const std::string extension = PathParts::pathExtension(fileName);
  std::string prefix = ".";
  prefix += fileName.substr(0, shapeFor(fileName, extension, nameLimit).kept);
  prefix += kMarker;
  if (candidate.substr(0, prefix.size()) != prefix) return false;
  std::string_view rest = candidate.substr(prefix.size());
  if (!extension.empty()) {
    std::string suffix = "." + extension;
    if (rest.size() >= suffix.size() && rest.substr(rest.size() - suffix.size()) == suffix) {
      rest.remove_suffix(suffix.size());
    }
  }
  return Uuid::isValid(rest);
}

bool isCopy(std::string_view name, std::size_t nameLimit) {
  if (name.empty() || name.front() != '.') return false;
  // The file's own name may hold the marker too: try every place it occurs.
  for (auto at = name.find(kMarker, 1); at != std::string_view::npos;
       at = name.find(kMarker, at + 1)) {
    if (at <= 1) continue;
    if (isCopyOf(name, name.substr(1, at - 1), nameLimit) || isCutCopy(name, at, nameLimit)) {
      return true;
    }
  }
  return false;
}

}  // namespace orv::HiddenCopyName

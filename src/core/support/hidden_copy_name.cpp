#include "support/hidden_copy_name.h"

#include "support/path_parts.h"
#include "support/uuid.h"

namespace orv::HiddenCopyName {

namespace {

constexpr std::string_view kMarker = ".orvellion-";

}  // namespace

std::string make(std::string_view fileName, std::string_view uuid) {
  std::string name = ".";
  name += fileName;
  name += kMarker;
  name += uuid;
  std::string extension = PathParts::pathExtension(fileName);
  if (!extension.empty()) name += "." + extension;
  return name;
}

std::string fresh(std::string_view fileName) {
  return make(fileName, Uuid::random());
}

bool isCopyOf(std::string_view candidate, std::string_view fileName) {
  std::string prefix = ".";
  prefix += fileName;
  prefix += kMarker;
  if (candidate.substr(0, prefix.size()) != prefix) return false;
  std::string_view rest = candidate.substr(prefix.size());
  std::string extension = PathParts::pathExtension(fileName);
  if (!extension.empty()) {
    std::string suffix = "." + extension;
    if (rest.size() >= suffix.size() && rest.substr(rest.size() - suffix.size()) == suffix) {
      rest.remove_suffix(suffix.size());
    }
  }
  return Uuid::isValid(rest);
}

bool isCopy(std::string_view name) {
  if (name.empty() || name.front() != '.') return false;
  // The file's own name may hold the marker too: try every place it occurs.
  for (auto at = name.find(kMarker, 1); at != std::string_view::npos;
       at = name.find(kMarker, at + 1)) {
    if (at > 1 && isCopyOf(name, name.substr(1, at - 1))) return true;
  }
  return false;
}

}  // namespace orv::HiddenCopyName

/*
 * Cuts and joins paths purely as text with "/" as the separator, so the results hold for paths
 * that do not exist.
 */
#include "support/path_parts.h"

#include <filesystem>

namespace orv::PathParts {

// Trailing slashes go first: "/a/b/" gives "b". The root alone gives an empty name.
std::string fileName(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string parentFolder(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // A slash at index 0 is the root itself; cutting there would leave an empty folder for "/a".
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string pathExtension(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
  return std::string(name.substr(dot + 1));
}

std::string standardized(std::string_view path) {
  if (path.empty()) return {};
  std::string out = std::filesystem::path(path).lexically_normal().string();
  // Normalising keeps a trailing slash, so "/a/b/" and "/a/b" would differ without this.
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string join(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

}  // namespace orv::PathParts

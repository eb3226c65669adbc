/*
 * Lists, sets and removes extended attributes by path. Listing and setting share one name test, so
 * both keep to the same namespace. They differ on failure: setting raises, listing raises only
 * when the names cannot be read and skips a value it cannot get, and removing reports nothing.
 */
#include "safety/extended_attributes.h"

#include <sys/xattr.h>

#include <cerrno>

#include "safety/platform_error.h"
#include "support/orvellion_error.h"

namespace orv::ExtendedAttributes {

namespace {

constexpr std::string_view kCopiedNamespace = "user.";

// A file system without attribute support then reads as a file with no attributes, not as a
// failure.
bool meansNoAttributes(int error) {
  return error == ENOTSUP || error == EOPNOTSUPP;
}

OrvellionError listFailure(const std::string& path, int error) {
  return OrvellionError::ioFailure("listxattr failed for " + path + ": " + errnoText(error));
}

// The raw list of names, NUL-separated. Retries when the list grew between
// asking its size and reading it.
std::vector<char> nameList(const std::string& path) {
  for (;;) {
    ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
    if (size < 0) {
      if (meansNoAttributes(errno)) return {};
      throw listFailure(path, errno);
    }
    if (size == 0) return {};
    std::vector<char> buffer(static_cast<std::size_t>(size), '\0');
    ssize_t filled = ::listxattr(path.c_str(), buffer.data(), buffer.size());
    if (filled < 0) {
      if (errno == ERANGE) continue;
      if (meansNoAttributes(errno)) return {};
      throw listFailure(path, errno);
    }
    // The list may have shrunk since its size was asked, so the unused tail is cut off.
    buffer.resize(static_cast<std::size_t>(filled));
    return buffer;
  }
}

}  // namespace

bool isCopied(std::string_view name) {
  // The name must be longer than the prefix: "user." alone is refused, "user.a" passes.
  return name.size() > kCopiedNamespace.size() &&
         name.substr(0, kCopiedNamespace.size()) == kCopiedNamespace;
}

Xattrs list(const std::string& path) {
  Xattrs out;
  std::vector<char> names = nameList(path);
  std::size_t start = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Each name ends at its NUL: in "user.a" followed by "user.b" the first NUL is at 6, so the
    // next name starts at 7.
    if (names[i] != '\0') continue;
    std::string name(names.data() + start, i - start);
    start = i + 1;
    if (name.empty() || !isCopied(name)) continue;
    // The value may change size between the two calls; ERANGE means ask again.
    for (;;) {
      ssize_t size = ::getxattr(path.c_str(), name.c_str(), nullptr, 0);
      // An attribute that has vanished or cannot be read is left out, and the rest are still
      // listed.
      if (size < 0) break;
      if (size == 0) {
        // An empty value is still an entry, so the attribute is not lost when the result is passed
        // to set.
        out[name] = {};
        break;
      }
      std::vector<std::uint8_t> value(static_cast<std::size_t>(size), 0);
      ssize_t got = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
      if (got < 0) {
        if (errno == ERANGE) continue;
        break;
      }
      value.resize(std::min(value.size(), static_cast<std::size_t>(got)));
      out[name] = std::move(value);
      break;
    }
  }
  return out;
}

void set(const Xattrs& attributes, const std::string& path) {
  for (const auto& [name, value] : attributes) {
    if (!isCopied(name)) continue;
    const void* data = value.empty() ? nullptr : value.data();
    // Flag 0 creates the attribute or replaces an existing one. Those set before a failure stay on
    // the file.
    if (::setxattr(path.c_str(), name.c_str(), data, value.size(), 0) != 0) {
      int error = errno;
      throw OrvellionError::ioFailure("setxattr(" + name + ") failed for " + path + ": " +
                                      errnoText(error));
    }
  }
}

// Takes the name as given, without the namespace test, and a missing attribute passes silently.
void remove(const std::string& name, const std::string& path) noexcept {
  (void)::removexattr(path.c_str(), name.c_str());
}

}  // namespace orv::ExtendedAttributes

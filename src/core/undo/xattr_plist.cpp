/*
 * Turns a map of extended attributes into binary property-list bytes and back, using libplist.
 * encode throws on a name that is not UTF-8 or on a failed conversion, while decode has no error
 * path and falls back to an empty map. Both hold the root node in a PlistPtr, so an early return
 * or a throw frees the whole tree.
 */
#include "undo/xattr_plist.h"

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <string_view>

#include "support/hashing.h"
#include "support/orvellion_error.h"

namespace orv::XattrPlist {

namespace {

struct PlistFree {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// The lead byte gives the number of continuation bytes and the first bits of the code point; each
// continuation byte adds six more. E2 82 AC starts from 0x2, ends at 0x20AC and passes.
bool isUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t extra;
    char32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // Checked before s[i + k] is read: E2 as the last byte needs two more, so i + 2 is past the
    // end.
    if (i + extra >= s.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Indexed by extra, this refuses overlong forms: C0 80 decodes to 0, below the 0x80 where two
    // bytes begin.
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

std::vector<std::uint8_t> encode(const Xattrs& attributes) {
  PlistPtr dict(plist_new_dict());
  for (const auto& [name, value] : attributes) {
    if (!isUtf8(name)) {
      throw OrvellionError::journalUnavailable(
          "an extended attribute name is not UTF-8 text and cannot be recorded (" +
          Hashing::hex(std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size())) +
          ")");
    }
    // The dictionary takes over the new data node, so freeing dict is enough.
    plist_dict_set_item(dict.get(), name.c_str(),
                        plist_new_data(reinterpret_cast<const char*>(value.data()), value.size()));
  }
  char* buffer = nullptr;
  uint32_t length = 0;
  plist_to_bin(dict.get(), &buffer, &length);
  if (!buffer || length == 0) {
    if (buffer) plist_to_bin_free(buffer);
    throw OrvellionError::journalUnavailable("the extended attributes could not be encoded");
  }
  std::vector<std::uint8_t> out(reinterpret_cast<std::uint8_t*>(buffer),
                                reinterpret_cast<std::uint8_t*>(buffer) + length);
  plist_to_bin_free(buffer);
  return out;
}

Xattrs decode(std::span<const std::uint8_t> bytes) {
  // plist_from_bin takes a 32-bit length, so the cast below would cut a larger one.
  if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return {};
  plist_t root = nullptr;
  plist_from_bin(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                 &root);
  PlistPtr owner(root);
  if (!root || plist_get_node_type(root) != PLIST_DICT) return {};
  Xattrs out;
  plist_dict_iter iter = nullptr;
  plist_dict_new_iter(root, &iter);
  if (!iter) return {};
  for (;;) {
    char* key = nullptr;
    plist_t value = nullptr;
    plist_dict_next_item(root, iter, &key, &value);
    if (!value) {
      std::free(key);
      break;
    }
    // The key is a copy to be freed here, while value still belongs to root.
    std::unique_ptr<char, decltype(&std::free)> keyOwner(key, &std::free);
    // One value of another type also discards the attributes read so far, so the caller gets no
    // partial set.
    if (!key || plist_get_node_type(value) != PLIST_DATA) {
      std::free(iter);
      return {};
    }
    char* data = nullptr;
    uint64_t length = 0;
    plist_get_data_val(value, &data, &length);
    std::unique_ptr<char, decltype(&std::free)> dataOwner(data, &std::free);
    const auto* begin = reinterpret_cast<const std::uint8_t*>(data);
    out[key] =
        data ? std::vector<std::uint8_t>(begin, begin + length) : std::vector<std::uint8_t>{};
  }
  std::free(iter);
  return out;
}

}  // namespace orv::XattrPlist

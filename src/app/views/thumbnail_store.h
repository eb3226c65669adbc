#pragma once

#include <QImage>
#include <QString>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "support/bytes.h"

namespace orv {

// The small cover pictures of the review rows, keyed by picture identity
// (the SHA-256 of the bytes that the row carries). The list model registers
// the bytes of the rows it shows; the image provider decodes them on its
// loader thread, once per key, into a picture whose short side is 88 pixels
// (twice the 44 of the row), and keeps it.
//
// Pictures without a key are registered under a name of their storage and
// decoded again at every request, never kept. Used from the interface thread
// (registering) and the loader threads (decoding): every member locks.
class ThumbnailStore {
 public:
  // The decoded pictures kept; at this many, the next new one empties the
  // whole cache first.
  static constexpr std::size_t capacity = 600;
  static constexpr int shortSide = 88;

  // The image source of the picture ("image://thumb/<name>"), empty without
  // bytes. Registers the bytes under the name.
  QString sourceFor(const std::optional<Bytes>& bytes, const std::optional<std::string>& key);
  // Drops every registered picture whose name is not in `keep`.
  void retainOnly(const std::unordered_set<std::string>& keep);
  // The name under which `sourceFor` registers these bytes.
  static std::string nameFor(const Bytes& bytes, const std::optional<std::string>& key);

  // The picture registered under `name`, decoded and reduced; a null image
  // when nothing is registered or the bytes do not decode.
  QImage image(const std::string& name);
  std::size_t cachedCount() const;

  // The reduced picture of the bytes: its short side 88 pixels (a smaller
  // picture keeps its size), upright; none when the bytes are no picture.
  static std::optional<QImage> small(const Bytes& bytes);

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Bytes> registered_;
  std::unordered_map<std::string, QImage> made_;
};

}  // namespace orv

/*
 * Pairs a pointer and a size with a shared owner that keeps the storage alive. The public
 * constructors put the bytes in a vector of their own, while adopt takes the storage as it is.
 */
#include "support/bytes.h"

#include <cstring>

namespace orv {

Bytes::Bytes(std::vector<std::uint8_t> bytes) {
  auto owned = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  data_ = owned->data();
  size_ = owned->size();
  // Moving the shared pointer leaves the vector where it is, so data_ stays valid.
  owner_ = std::move(owned);
}

Bytes::Bytes(const void* data, std::size_t size)
    : Bytes(std::vector<std::uint8_t>(static_cast<const std::uint8_t*>(data),
                                      static_cast<const std::uint8_t*>(data) + size)) {}

Bytes Bytes::fromString(std::string_view text) {
  return Bytes(text.data(), text.size());
}

Bytes Bytes::adopt(std::shared_ptr<const void> owner, const std::uint8_t* data, std::size_t size) {
  Bytes b;
  b.owner_ = std::move(owner);
  b.data_ = data;
  b.size_ = size;
  return b;
}

bool operator==(const Bytes& a, const Bytes& b) {
  if (a.size_ != b.size_) return false;
  // Also keeps the null pointer of an empty buffer away from memcmp.
  if (a.data_ == b.data_ || a.size_ == 0) return true;
  return std::memcmp(a.data_, b.data_, a.size_) == 0;
}

}  // namespace orv

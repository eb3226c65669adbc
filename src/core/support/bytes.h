#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// An immutable, cheaply copied byte buffer. The storage is shared between
// copies and may be owned by anything (a vector, a memory map): the owner is
// kept alive as long as one copy of the buffer exists.
class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::vector<std::uint8_t> bytes);
  Bytes(const void* data, std::size_t size);
  static Bytes fromString(std::string_view text);
  // Wraps storage owned by `owner` without copying it.
  static Bytes adopt(std::shared_ptr<const void> owner, const std::uint8_t* data, std::size_t size);

  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::span<const std::uint8_t> span() const { return {data_, size_}; }
  std::uint8_t operator[](std::size_t i) const { return data_[i]; }
  const std::uint8_t* begin() const { return data_; }
  const std::uint8_t* end() const { return data_ + size_; }
  std::string_view view() const { return {reinterpret_cast<const char*>(data_), size_}; }
  std::vector<std::uint8_t> toVector() const { return {begin(), end()}; }
  // True when both buffers share the same storage (not only equal content).
  bool sharesStorageWith(const Bytes& other) const { return data_ == other.data_; }

  friend bool operator==(const Bytes& a, const Bytes& b);

 private:
  std::shared_ptr<const void> owner_;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace orv

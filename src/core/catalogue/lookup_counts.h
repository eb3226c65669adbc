#pragma once

#include <cstdint>
#include <limits>

// Arithmetic on the counts read from catalogue rows. A row may hold any
// number up to 2^63 - 1, so sums and products stop at the largest value
// instead of wrapping round to a negative one.
namespace orv::LookupCounts {

inline constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
inline constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();

inline std::int64_t plus(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? most : least;
  return sum;
}

inline std::int64_t times(std::int64_t a, std::int64_t b) {
  std::int64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) return (a < 0) != (b < 0) ? least : most;
  return product;
}

}  // namespace orv::LookupCounts

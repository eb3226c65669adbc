/*
 * Reduces a cover to a tiny colour grid and a tiny grey grid and compares covers by them. Looks
 * are cached by SHA-256 in one locked table shared by all callers, so the same image is not
 * decoded for each comparison. look and warm consult the table and fill it through
 * computeAndStore; looksDifferent combines colourGap and shapeMatch.
 */
#include "artwork/cover_look.h"

#include <cmath>
#include <map>
#include <mutex>
#include <string>

#include "imaging/image_bitmap.h"

namespace orv::CoverLook {
namespace {

constexpr std::int64_t thumbnailSide = 128;

struct Table {
  std::mutex lock;
  // An entry without a look records that the picture gave none, which saves decoding it again.
  std::map<std::string, std::optional<Look>> looks;
};

Table& table() {
  static Table t;
  return t;
}

// The outer optional says whether the digest is in the table, the inner one whether it has a look.
std::optional<std::optional<Look>> stored(const std::string& sha256Hex) {
  Table& t = table();
  std::lock_guard guard(t.lock);
  auto found = t.looks.find(sha256Hex);
  if (found == t.looks.end()) return std::nullopt;
  return found->second;
}

std::optional<Look> computeAndStore(const Artwork& artwork) {
  std::optional<Look> result;
  // Decoding happens before the lock is taken, so other threads can use the table meanwhile. Two
  // threads may compute the same look, and the later one simply overwrites it.
  if (artwork.isUsableCover()) result = look(artwork.data);
  Table& t = table();
  std::lock_guard guard(t.lock);
  // Tested before the insert, so the table can reach tableLimit + 1 entries before it is emptied
  // as a whole.
  if (t.looks.size() > tableLimit) t.looks.clear();
  t.looks[artwork.sha256Hex] = result;
  return result;
}

}  // namespace

std::optional<Look> look(const Bytes& data) {
  if (data.empty()) return std::nullopt;
  const auto bitmap = Imaging::uprightBitmap(data, thumbnailSide);
  if (!bitmap) return std::nullopt;
  Look l;
  l.colour = Imaging::stretched(*bitmap, 8, 8, Imaging::Bitmap::Layout::rgb).pixels;
  l.grey = Imaging::stretched(*bitmap, 32, 32, Imaging::Bitmap::Layout::grey).pixels;
  // Full grids are 192 and 1024 bytes; the comparisons rely on equal sizes.
  if (l.colour.size() != 8 * 8 * 3 || l.grey.size() != 32 * 32) return std::nullopt;
  return l;
}

std::optional<Look> look(const Artwork& artwork) {
  if (auto known = stored(artwork.sha256Hex)) return *known;
  return computeAndStore(artwork);
}

// The mean difference per colour byte, from 0 to 255: grids filled with 100 and 130 give 30.
double colourGap(const Look& a, const Look& b) {
  const std::size_t n = std::min(a.colour.size(), b.colour.size());
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sum += std::abs(static_cast<double>(a.colour[i]) - static_cast<double>(b.colour[i]));
  }
  return sum / static_cast<double>(a.colour.size());
}

// The correlation of the grey grids, from -1 to 1. Subtracting the means cancels an even change in
// brightness: 10, 20 against 110, 120 gives 1.
double shapeMatch(const Look& a, const Look& b) {
  auto mean = [](const std::vector<std::uint8_t>& values) {
    double sum = 0;
    for (auto v : values) sum += v;
    return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
  };
  const double meanA = mean(a.grey);
  const double meanB = mean(b.grey);
  const std::size_t n = std::min(a.grey.size(), b.grey.size());
  double products = 0, squaresA = 0, squaresB = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double da = a.grey[i] - meanA;
    const double db = b.grey[i] - meanB;
    products += da * db;
    squaresA += da * da;
    squaresB += db * db;
  }
  const double denominator = squaresA * squaresB;
  // A grid of one even grey has no deviations, and this avoids dividing by zero.
  if (denominator == 0) return 0;
  return products / std::sqrt(denominator);
}

// Both tests must agree: colours at least the limit apart and shapes below theirs. Equal digests
// or a missing look count as not different.
bool looksDifferent(const Artwork& a, const Artwork& b) {
  if (a.sha256Hex == b.sha256Hex) return false;
  const auto lookA = look(a);
  if (!lookA) return false;
  const auto lookB = look(b);
  if (!lookB) return false;
  if (colourGap(*lookA, *lookB) < colourGapLimit) return false;
  return shapeMatch(*lookA, *lookB) < shapeMatchLimit;
}

void warm(const std::vector<Artwork>& artworks) {
  for (const Artwork& artwork : artworks) {
    if (stored(artwork.sha256Hex)) continue;
    computeAndStore(artwork);
  }
}

std::size_t tableCount() {
  Table& t = table();
  std::lock_guard guard(t.lock);
  return t.looks.size();
}

}  // namespace orv::CoverLook

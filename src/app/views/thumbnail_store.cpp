#include "views/thumbnail_store.h"

#include <algorithm>
#include <cmath>

#include "imaging/image_properties.h"
#include "imaging/image_render.h"
#include "support/numbers.h"

namespace orv {
namespace {

constexpr std::string_view kRawPrefix = "raw-";

bool isRaw(const std::string& name) {
  return name.starts_with(kRawPrefix);
}

std::optional<QImage> decoded(const Bytes& bytes, std::optional<std::int64_t> maxPixelSize) {
  Imaging::EncodeOptions png;
  png.format = Imaging::ImageFormat::png;
  const auto rendered = Imaging::renderUpright(bytes, maxPixelSize, png);
  if (!rendered) return std::nullopt;
  QImage image;
  if (!image.loadFromData(rendered->data.data(), static_cast<int>(rendered->data.size()), "PNG")) {
    return std::nullopt;
  }
  return image;
}

}  // namespace

std::string ThumbnailStore::nameFor(const Bytes& bytes, const std::optional<std::string>& key) {
  if (key && !key->empty()) return *key;
  // The storage address names the bytes while a row holds them.
  return std::string(kRawPrefix) +
         numbers::format(
             static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(bytes.data()))) +
         "-" + numbers::format(static_cast<std::int64_t>(bytes.size()));
}

QString ThumbnailStore::sourceFor(const std::optional<Bytes>& bytes,
                                  const std::optional<std::string>& key) {
  if (!bytes) return {};
  const std::string name = nameFor(*bytes, key);
  {
    std::lock_guard lock(mutex_);
    registered_.try_emplace(name, *bytes);
  }
  return QStringLiteral("image://thumb/") + QString::fromStdString(name);
}

void ThumbnailStore::retainOnly(const std::unordered_set<std::string>& keep) {
  std::lock_guard lock(mutex_);
  std::erase_if(registered_, [&keep](const auto& entry) { return !keep.contains(entry.first); });
}

std::optional<QImage> ThumbnailStore::small(const Bytes& bytes) {
  const auto properties = Imaging::properties(bytes);
  if (!properties || properties->pixelWidth <= 0 || properties->pixelHeight <= 0) {
    return std::nullopt;
  }
  const std::int64_t longest = std::max(properties->pixelWidth, properties->pixelHeight);
  const std::int64_t shortest = std::min(properties->pixelWidth, properties->pixelHeight);
  const auto scaled = static_cast<std::int64_t>(
      std::ceil(static_cast<double>(longest) * shortSide / static_cast<double>(shortest)));
  return decoded(bytes, std::min(longest, scaled));
}

QImage ThumbnailStore::image(const std::string& name) {
  Bytes bytes;
  {
    std::lock_guard lock(mutex_);
    if (auto made = made_.find(name); made != made_.end()) return made->second;
    auto found = registered_.find(name);
    if (found == registered_.end()) return {};
    bytes = found->second;
  }
  // Decoding runs unlocked: other rows keep loading meanwhile.
  std::optional<QImage> picture = small(bytes);
  if (!picture) picture = decoded(bytes, std::nullopt);
  if (!picture) return {};
  if (!isRaw(name)) {
    std::lock_guard lock(mutex_);
    if (made_.size() >= capacity) made_.clear();
    made_.try_emplace(name, *picture);
  }
  return *picture;
}

std::size_t ThumbnailStore::cachedCount() const {
  std::lock_guard lock(mutex_);
  return made_.size();
}

}  // namespace orv

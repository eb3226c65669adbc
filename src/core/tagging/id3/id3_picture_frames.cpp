/*
 * Reads the images of APIC frames straight from the tag's bytes and uses them to repair a picture
 * list with one missing image. `pictures` undoes unsynchronisation where needed, walks the frames
 * and parses each APIC with `picture`. `recovered` then pairs the good pictures with their raw
 * copies and takes the one left over. The result of `pictures` has to keep its empty entries,
 * because `recovered` compares the two counts.
 */
#include "tagging/id3/id3_picture_frames.h"

#include <algorithm>

#include "tagging/id3/id3v2_tag.h"

namespace orv::ID3PictureFrames {

namespace {

std::optional<Picture> picture(std::span<const std::uint8_t> data) {
  if (data.size() < 2 || data[0] >= 4) return std::nullopt;
  const std::uint8_t enc = data[0];
  const auto mimeEnd = std::find(data.begin() + 1, data.end(), 0);
  if (mimeEnd == data.end() || mimeEnd + 1 == data.end()) return std::nullopt;
  const auto typeAt = static_cast<std::size_t>(mimeEnd - data.begin()) + 1;
  const std::size_t descStart = typeAt + 1;
  std::optional<std::size_t> imageStart;
  if (enc == 1 || enc == 2) {
    if (data.size() - descStart < 2) return std::nullopt;
    // A UTF-16 description ends with a zero pair on a unit boundary, hence steps of two from its
    // start.
    for (std::size_t i = descStart; i + 1 < data.size(); i += 2) {
      if (data[i] == 0 && data[i + 1] == 0) {
        imageStart = i + 2;
        break;
      }
    }
  } else {
    for (std::size_t i = descStart; i < data.size(); ++i) {
      if (data[i] == 0) {
        imageStart = i + 1;
        break;
      }
    }
  }
  if (!imageStart || *imageStart >= data.size()) return std::nullopt;
  const auto image = data.subspan(*imageStart);
  // The first bytes of the image decide, not the MIME type the frame declares; a wrong declaration
  // does no harm.
  const Bytes probe(image.data(), std::min<std::size_t>(image.size(), 16));
  const auto mime = Artwork::sniffMIME(probe);
  if (mime != Artwork::MIME::jpeg && mime != Artwork::MIME::png && mime != Artwork::MIME::gif) {
    return std::nullopt;
  }
  return Picture{data[typeAt], std::vector<std::uint8_t>(image.begin(), image.end())};
}

}  // namespace

std::optional<std::vector<std::optional<Picture>>> pictures(std::span<const std::uint8_t> inTag) {
  const auto header = ID3v2::header(inTag);
  if (!header || header->majorVersion < 3) return std::nullopt;
  const int version = header->majorVersion;
  const bool unsynchronised = header->flags & ID3v2::tagFlagUnsynchronisation;
  const auto stored = inTag.subspan(10, header->size);
  std::vector<std::uint8_t> resynced;
  std::span<const std::uint8_t> body = stored;
  // In version 2.3 unsynchronisation covers the whole tag and must be undone before the walk, or
  // the frame sizes would not match. Version 2.4 applies it frame by frame, so `unwrapped` gets
  // the flag instead. `resynced` has to outlive `body`, which views it.
  if (version == 3 && unsynchronised) {
    resynced = ID3v2::resynchronised(stored);
    body = resynced;
  }
  const auto start = ID3v2::firstFrameOffset(*header, body);
  if (!start) return std::nullopt;
  const auto walk = ID3v2::frames(body, version, *start);
  if (!walk.complete) return std::nullopt;
  std::vector<std::optional<Picture>> entries;
  for (const auto& frame : walk.frames) {
    if (frame.id != "APIC") continue;
    std::optional<Picture> entry;
    if (const auto data = ID3v2::unwrapped(frame, version, unsynchronised && version == 4)) {
      entry = picture(*data);
    }
    // Second try on the stored bytes, for a frame whose flags do not match its data.
    if (!entry) entry = picture(frame.data);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<Artwork> recovered(const std::vector<Artwork>& pictures,
                               const std::vector<std::optional<Picture>>& frames) {
  if (pictures.size() != frames.size()) return pictures;
  const auto broken =
      std::count_if(pictures.begin(), pictures.end(), [](const Artwork& a) { return !a.hasImage; });
  if (broken != 1) return pictures;
  std::vector<const Picture*> raw;
  for (const auto& f : frames) {
    if (f) raw.push_back(&*f);
  }
  for (const auto& artwork : pictures) {
    if (!artwork.hasImage) continue;
    const auto match = std::find_if(raw.begin(), raw.end(), [&](const Picture* p) {
      return std::equal(p->image.begin(), p->image.end(), artwork.data.begin(), artwork.data.end());
    });
    // Removes one raw copy per good picture, so duplicates are used up one by one. Pictures A,
    // broken, A against frames A, B, A leave just B.
    if (match != raw.end()) raw.erase(match);
  }
  // None or several left over would mean guessing which image is missing.
  if (raw.size() != 1) return pictures;
  std::vector<Artwork> out = pictures;
  const auto type =
      pictureTypeFromRaw(raw.front()->pictureType).value_or(Artwork::PictureType::other);
  for (auto& artwork : out) {
    if (!artwork.hasImage) {
      // Replaces the entry in its place, so the order of the pictures stays. A type byte without a
      // matching picture type becomes `other`.
      artwork = Artwork(Bytes(raw.front()->image), type);
      break;
    }
  }
  return out;
}

}  // namespace orv::ID3PictureFrames

/*
 * Checks a chosen picture and turns it into a front cover, or names the failure. artwork runs its
 * tests from cheap to costly: byte count, header, then a small trial decode. After that it either
 * keeps the bytes or renders them again. songCover sends a song's first shown picture down the
 * same path.
 */
#include "artwork/chosen_cover.h"

#include <algorithm>

#include "artwork/artwork_merge.h"
#include "imaging/image_bitmap.h"
#include "imaging/image_properties.h"
#include "imaging/image_render.h"

namespace orv::ChosenCover {

const std::set<std::string>& pictureExtensions() {
  // Entries are lower-case, so an extension has to be lowered before it is looked up.
  static const std::set<std::string> extensions{"jpg", "jpeg", "png", "heic", "heif",
                                                "tif", "tiff", "gif", "bmp",  "webp"};
  return extensions;
}

std::string_view alertText(Failure failure) {
  switch (failure) {
    case Failure::unreadable:
      return "Orvellion couldn't open that file.";
    case Failure::tooLarge:
      return "That picture is over 25 MB.  Choose a smaller copy of it.";
    case Failure::notAPicture:
      return "That file isn't a picture Orvellion can read.  Choose a JPEG, PNG or HEIC "
             "picture, or a song.";
    case Failure::songHasNoCover:
      return "That song has no cover.  Choose a picture, or a song that has one.";
    case Failure::songCoverUnusable:
      return "That song's cover can't be used.  Choose a picture, or another song.";
  }
  return {};
}

Outcome artwork(const Bytes& from) {
  // Exactly 26,214,400 bytes still pass.
  if (from.size() > maximumBytes) return Failure::tooLarge;
  const auto properties = Imaging::properties(from);
  if (!properties || properties->imageCount < 1 || properties->pixelWidth <= 0 ||
      properties->pixelHeight <= 0) {
    return Failure::notAPicture;
  }
  // The header alone can claim any size: a picture is taken only once its
  // pixels decode within the imaging limits, as every later thumbnail and
  // comparison will have to decode them.
  if (!Imaging::uprightBitmap(from, decodeCheckSize)) return Failure::notAPicture;
  Artwork asChosen(from, Artwork::PictureType::frontCover);
  // A JPEG or PNG that needs turning is rendered again too, so the written cover does not depend
  // on an orientation tag.
  if ((asChosen.mime == Artwork::MIME::jpeg || asChosen.mime == Artwork::MIME::png) &&
      properties->isUpright()) {
    return asChosen;
  }
  Imaging::EncodeOptions options;
  // JPEG has no alpha channel, so pictures with one become PNG.
  options.format = properties->hasAlpha ? Imaging::ImageFormat::png : Imaging::ImageFormat::jpeg;
  options.quality = jpegQuality;
  // The larger side, 3000 for 3000 by 2000, stays the same when a quarter turn swaps width and
  // height.
  const auto rendered = Imaging::renderUpright(
      from, std::max(properties->pixelWidth, properties->pixelHeight), options);
  if (!rendered) return Failure::notAPicture;
  return Artwork(rendered->data, Artwork::PictureType::frontCover);
}

Outcome songCover(const std::vector<Artwork>& in) {
  const auto shown = ArtworkMerge::shownCovers(in);
  if (shown.empty()) return Failure::songHasNoCover;
  // Later shown pictures are not tried if the first fails, and its exact failure is replaced by
  // the song's own.
  Outcome cover = artwork(shown.front().data);
  if (!succeeded(cover)) return Failure::songCoverUnusable;
  return cover;
}

}  // namespace orv::ChosenCover

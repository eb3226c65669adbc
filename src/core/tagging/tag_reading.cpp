#include "tagging/tag_reading.h"

#include <algorithm>
#include <vector>

#include "support/file_io.h"
#include "tagging/id3/id3_compilation_frame.h"
#include "tagging/id3/id3_picture_frames.h"
#include "tagging/tag_fields.h"
#include "tagging/tag_file.h"
#include "tagging/tag_pictures.h"

namespace orv::TagReading {
namespace {

void sortByPictureType(std::vector<Artwork>& pictures) {
  std::stable_sort(pictures.begin(), pictures.end(), [](const Artwork& a, const Artwork& b) {
    return rawValue(a.pictureType) < rawValue(b.pictureType);
  });
}

}  // namespace

TagSet read(const std::string& path, std::optional<AudioFormat> format, const char* verb) {
  TagSet t;
  std::optional<Bytes> raw;  // the file's bytes, mapped only when a repair needs them
  {
    const auto file = openTagFile(path, format, TagFileMode::read, verb);
    t = TagFields::read(file->file->properties(), file->flac != nullptr);
    auto pictures = TagPictures::stored(*file);
    // MP4 covers carry no type: they are front covers.
    std::stable_sort(pictures.begin(), pictures.end(), [](const auto& a, const auto& b) {
      return a.type.value_or(3) < b.type.value_or(3);
    });
    for (const auto& p : pictures) {
      const auto type = p.type ? pictureTypeFromRaw(*p.type) : Artwork::PictureType::frontCover;
      t.artworks.emplace_back(p.data, type.value_or(Artwork::PictureType::other));
    }
    const bool broken = std::any_of(t.artworks.begin(), t.artworks.end(),
                                    [](const Artwork& a) { return !a.hasImage; });
    if (isID3Format(format) && (t.compilation == true || broken)) {
      raw = FileIO::mapFile(path);
    }
  }
  const auto tag = raw ? ID3CompilationFrame::tagBytes(raw->span(), *format) : std::nullopt;

  // An explicit 0 in the raw compilation frame reads as false; TagLib may
  // report such a frame as set.
  if (t.compilation == true && tag && ID3CompilationFrame::value(*tag) == false) {
    t.compilation = false;
  }

  // Pictures that TagLib returned without an image are rebuilt from the raw
  // picture frames.
  const bool broken = std::any_of(t.artworks.begin(), t.artworks.end(),
                                  [](const Artwork& a) { return !a.hasImage; });
  if (broken && tag) {
    if (auto frames = ID3PictureFrames::pictures(*tag)) {
      t.artworks = ID3PictureFrames::recovered(t.artworks, *frames);
      sortByPictureType(t.artworks);
    }
  }
  return t;
}

}  // namespace orv::TagReading

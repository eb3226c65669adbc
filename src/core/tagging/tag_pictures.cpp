/*
 * Reads and replaces embedded pictures in three kinds of tag: ID3v2 APIC frames, FLAC pictures and
 * the MP4 covr item. Reading and replacing choose the container in the same order, so they work on
 * the same pictures. Each replacement first pairs the artworks asked with stored pictures of equal
 * content. A complete pairing leaves the tag untouched; otherwise the whole picture list is
 * rebuilt in the order asked, reusing what the paired pictures carry. Changes stay in the TagLib
 * objects until the caller saves the file.
 */
#include "tagging/tag_pictures.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/flacpicture.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4item.h>
#include <taglib/mp4tag.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <set>
#include <string>

namespace orv::TagPictures {
namespace {

using TagLib::ID3v2::AttachedPictureFrame;

Bytes bytesOf(const TagLib::ByteVector& v) {
  return Bytes(v.data(), static_cast<std::size_t>(v.size()));
}

TagLib::ByteVector byteVector(const Bytes& b) {
  return TagLib::ByteVector(reinterpret_cast<const char*>(b.data()),
                            static_cast<unsigned int>(b.size()));
}

bool sameBytes(const TagLib::ByteVector& stored, const Bytes& data) {
  // The sizes are compared first, so memcmp never reads past the shorter buffer, and empty data
  // matches without a call on pointers that may be null.
  return static_cast<std::size_t>(stored.size()) == data.size() &&
         (data.empty() || std::memcmp(stored.data(), data.data(), data.size()) == 0);
}

// The type a read gives a stored type number.
Artwork::PictureType typeRead(int raw) {
  // A number with no known type counts as `other`, so such a picture can still pair with an
  // artwork of type `other`.
  return pictureTypeFromRaw(raw).value_or(Artwork::PictureType::other);
}

const char* mimeText(Artwork::MIME mime) {
  switch (mime) {
    case Artwork::MIME::jpeg:
      return "image/jpeg";
    case Artwork::MIME::png:
      return "image/png";
    case Artwork::MIME::gif:
      return "image/gif";
    case Artwork::MIME::unknown:
      return "application/octet-stream";
  }
  return "application/octet-stream";
}

// For each picture asked, the index of a stored picture equal to it (each
// used once), or none.
template <typename Equal>
std::vector<std::optional<std::size_t>> matches(const std::vector<Artwork>& artworks,
                                                std::size_t storedCount, Equal equal) {
  std::vector<std::optional<std::size_t>> out(artworks.size());
  std::vector<bool> used(storedCount, false);
  // The first free equal picture wins. With X and Y stored and Y, X, X asked, the result is 1, 0,
  // none: the second X finds its only equal already used.
  for (std::size_t a = 0; a < artworks.size(); ++a) {
    for (std::size_t s = 0; s < storedCount; ++s) {
      if (!used[s] && equal(artworks[a], s)) {
        used[s] = true;
        out[a] = s;
        break;
      }
    }
  }
  return out;
}

bool allMatched(const std::vector<std::optional<std::size_t>>& found, std::size_t storedCount) {
  // Each stored index is used at most once, so equal counts with no gaps mean a one-to-one
  // pairing. Order is not compared: {1, 0} for two stored pictures passes, while {0} for two fails
  // because one must go. Nothing asked and nothing stored also passes.
  return found.size() == storedCount &&
         std::all_of(found.begin(), found.end(), [](const auto& f) { return f.has_value(); });
}

// A description that none of `taken` holds: empty when free, else "(2)",
// "(3)", ...
TagLib::String freeDescription(std::set<TagLib::String>& taken) {
  TagLib::String description;
  // With "" and "(2)" taken, the loop tries "(2)", then "(3)", and stops there.
  for (int n = 2; taken.count(description); ++n) {
    description = TagLib::String("(" + std::to_string(n) + ")");
  }
  // Recording the result here makes the next call give a different description.
  taken.insert(description);
  return description;
}

void replaceID3(const TagFile& file, const std::vector<Artwork>& artworks) {
  TagLib::ID3v2::Tag* tag = file.id3v2Tag(!artworks.empty());
  if (!tag) return;
  std::vector<AttachedPictureFrame*> frames;
  for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
    if (auto* apic = dynamic_cast<AttachedPictureFrame*>(frame)) frames.push_back(apic);
  }
  const auto found = matches(artworks, frames.size(), [&](const Artwork& a, std::size_t s) {
    // The stored type goes through the same mapping as a read, so a picture that was read and
    // handed back unchanged still matches.
    return typeRead(static_cast<int>(frames[s]->type())) == a.pictureType &&
           sameBytes(frames[s]->picture(), a.data);
  });
  if (allMatched(found, frames.size())) return;

  // The descriptions of all kept frames are collected before any new one is chosen. Otherwise a
  // new picture placed ahead of a kept one could take the description that the kept one still
  // carries.
  std::set<TagLib::String> taken;
  for (const auto& f : found) {
    if (f) taken.insert(frames[*f]->description());
  }
  std::vector<AttachedPictureFrame*> replacements;
  for (std::size_t a = 0; a < artworks.size(); ++a) {
    // Kept pictures are copied into new frames too, because removeFrames deletes the old ones; all
    // copying from them must end before that call.
    auto* frame = new AttachedPictureFrame();
    if (found[a]) {
      const AttachedPictureFrame* old = frames[*found[a]];
      frame->setTextEncoding(old->textEncoding());
      frame->setMimeType(old->mimeType());
      frame->setType(old->type());
      frame->setDescription(old->description());
    } else {
      frame->setTextEncoding(TagLib::String::UTF8);
      frame->setMimeType(mimeText(artworks[a].mime));
      frame->setType(static_cast<AttachedPictureFrame::Type>(rawValue(artworks[a].pictureType)));
      frame->setDescription(freeDescription(taken));
    }
    frame->setPicture(byteVector(artworks[a].data));
    replacements.push_back(frame);
  }
  tag->removeFrames("APIC");  // the old frames are gone from here on
  // The tag takes ownership of each frame, and the order of adding is the order asked.
  for (AttachedPictureFrame* frame : replacements) tag->addFrame(frame);
}

void replaceFLAC(TagLib::FLAC::File& flac, const std::vector<Artwork>& artworks) {
  std::vector<TagLib::FLAC::Picture*> pictures;
  // The pointers are copied out because the removals below change the file's own list.
  for (TagLib::FLAC::Picture* p : flac.pictureList()) pictures.push_back(p);
  const auto found = matches(artworks, pictures.size(), [&](const Artwork& a, std::size_t s) {
    return typeRead(static_cast<int>(pictures[s]->type())) == a.pictureType &&
           sameBytes(pictures[s]->data(), a.data);
  });
  if (allMatched(found, pictures.size())) return;

  std::vector<bool> kept(pictures.size(), false);
  for (const auto& f : found) {
    if (f) kept[*f] = true;
  }
  // The second argument tells TagLib to delete the picture. A kept one is only detached, so its
  // pointer stays valid and it can be added again in its new place, with all its fields.
  for (std::size_t s = 0; s < pictures.size(); ++s) flac.removePicture(pictures[s], !kept[s]);
  for (std::size_t a = 0; a < artworks.size(); ++a) {
    if (found[a]) {
      flac.addPicture(pictures[*found[a]]);
      continue;
    }
    const Artwork& art = artworks[a];
    auto* p = new TagLib::FLAC::Picture();
    p->setType(static_cast<TagLib::FLAC::Picture::Type>(rawValue(art.pictureType)));
    p->setMimeType(mimeText(art.mime));
    p->setData(byteVector(art.data));
    // Dimensions are set only as a pair and only when both fit TagLib's int; otherwise the new
    // picture keeps TagLib's defaults.
    if (art.pixelWidth && art.pixelHeight && *art.pixelWidth <= INT_MAX &&
        *art.pixelHeight <= INT_MAX) {
      p->setWidth(static_cast<int>(*art.pixelWidth));
      p->setHeight(static_cast<int>(*art.pixelHeight));
    }
    flac.addPicture(p);
  }
}

void replaceMP4(TagLib::MP4::File& mp4, const std::vector<Artwork>& artworks) {
  TagLib::MP4::Tag* tag = mp4.tag();
  if (!tag) return;
  std::vector<TagLib::MP4::CoverArt> covers;
  if (tag->contains("covr")) {
    for (const auto& art : tag->item("covr").toCoverArtList()) covers.push_back(art);
  }
  // MP4 covers carry no type: only their bytes count.
  const auto found = matches(artworks, covers.size(), [&](const Artwork& a, std::size_t s) {
    return sameBytes(covers[s].data(), a.data);
  });
  if (allMatched(found, covers.size())) return;
  // With no covers left the whole item is removed, rather than stored with an empty list.
  if (artworks.empty()) {
    tag->removeItem("covr");
    return;
  }
  TagLib::MP4::CoverArtList list;
  for (std::size_t a = 0; a < artworks.size(); ++a) {
    if (found[a]) {
      // The stored cover is reused whole, so it keeps its format even if the artwork's MIME type
      // differs.
      list.append(covers[*found[a]]);
      continue;
    }
    auto format = TagLib::MP4::CoverArt::Unknown;
    if (artworks[a].mime == Artwork::MIME::jpeg) format = TagLib::MP4::CoverArt::JPEG;
    if (artworks[a].mime == Artwork::MIME::png) format = TagLib::MP4::CoverArt::PNG;
    if (artworks[a].mime == Artwork::MIME::gif) format = TagLib::MP4::CoverArt::GIF;
    list.append(TagLib::MP4::CoverArt(format, byteVector(artworks[a].data)));
  }
  tag->setItem("covr", TagLib::MP4::Item(list));
}

}  // namespace

std::vector<Stored> stored(const TagFile& file) {
  std::vector<Stored> out;
  if (file.mp4) {
    TagLib::MP4::Tag* tag = file.mp4->tag();
    if (tag && tag->contains("covr")) {
      for (const auto& art : tag->item("covr").toCoverArtList()) {
        out.push_back({bytesOf(art.data()), std::nullopt});
      }
    }
    return out;
  }
  if (file.flac) {
    for (TagLib::FLAC::Picture* p : file.flac->pictureList()) {
      out.push_back({bytesOf(p->data()), static_cast<int>(p->type())});
    }
    // Returning here means an ID3v2 tag in a FLAC file is not searched for pictures.
    return out;
  }
  if (TagLib::ID3v2::Tag* tag = file.id3v2Tag(false)) {
    for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
      if (auto* apic = dynamic_cast<AttachedPictureFrame*>(frame)) {
        // The type number is passed on raw; mapping it to a known type is left to the caller.
        out.push_back({bytesOf(apic->picture()), static_cast<int>(apic->type())});
      }
    }
  }
  return out;
}

void replace(const TagFile& file, const std::vector<Artwork>& artworks) {
  if (file.mp4) {
    replaceMP4(*file.mp4, artworks);
  } else if (file.flac) {
    replaceFLAC(*file.flac, artworks);
  } else {
    replaceID3(file, artworks);
  }
}

}  // namespace orv::TagPictures

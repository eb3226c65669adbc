// One libFuzzer entry over the ID3 byte layer: the tag locator and chunk walk,
// the frame readers (compilation, pictures, dates), the v2.4 to v2.3
// downgrade, the picture recovery and the ID3v1 restore. Besides crashes and
// sanitizer reports it checks the promises the file tag engine relies on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "tagging/id3/id3_compilation_frame.h"
#include "tagging/id3/id3_date_frames.h"
#include "tagging/id3/id3_downgrade.h"
#include "tagging/id3/id3_picture_frames.h"
#include "tagging/id3/id3v1_tag.h"
#include "tagging/id3/id3v2_tag.h"

namespace {

using namespace orv;
using Span = std::span<const std::uint8_t>;

void require(bool condition) {
  if (!condition) std::abort();
}

const char* const kDates[] = {"2001-02-03", "1999", "2000-02", "0999-12-31", "  ", "12/05/1999"};

void fuzzTag(Span tag) {
  (void)ID3CompilationFrame::value(tag);
  if (const auto entries = ID3PictureFrames::pictures(tag)) {
    // Recovery over the entries: one broken picture among pictures made from them.
    std::vector<Artwork> pictures;
    for (const auto& entry : *entries) {
      pictures.push_back(entry ? Artwork(Bytes(entry->image), Artwork::PictureType::frontCover)
                               : Artwork());
    }
    const auto out = ID3PictureFrames::recovered(pictures, *entries);
    require(out.size() == pictures.size());
  }
}

void fuzzFile(Span file, AudioFormat format, const std::optional<std::string>& date) {
  if (const auto range = ID3v2::locate(file, format)) {
    require(ID3v2::fits(range->offset, range->length, file.size()));
  }
  if (const auto tag = ID3CompilationFrame::tagBytes(file, format)) fuzzTag(*tag);
  if (const auto patch = ID3DateFrames::patch(file, format, date)) {
    // Written in place: the patch must replace the tag exactly.
    const auto range = ID3v2::locate(file, format);
    require(range && range->offset == patch->offset && range->length == patch->bytes.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t selector = data[0];
  const Span input(data + 1, size - 1);
  const std::optional<std::string> date =
      (selector & 0x07) == 7 ? std::nullopt
                             : std::optional<std::string>(kDates[(selector & 0x07) % 6]);

  fuzzTag(input);
  for (const AudioFormat format : {AudioFormat::mp3, AudioFormat::wav, AudioFormat::aiff}) {
    fuzzFile(input, format, date);
  }

  if (const auto downgraded = ID3Downgrade::toV23(input)) {
    const auto header = ID3v2::header(*downgraded);
    require(header && header->majorVersion == 3 && header->flags == 0);
    // The audio after the tag is carried over unchanged.
    const auto oldHeader = ID3v2::header(input);
    require(oldHeader.has_value());
    const std::size_t oldEnd = std::size_t{oldHeader->size} + 10;
    const std::size_t newEnd = std::size_t{header->size} + 10;
    require(downgraded->size() - newEnd == input.size() - oldEnd);
    require(std::equal(input.begin() + oldEnd, input.end(), downgraded->begin() + newEnd));
    require(header->size == oldHeader->size || header->size > oldHeader->size + 1024);
    // The frames it wrote are walkable version 2.3 frames.
    const auto walk = ID3v2::frames(Span(*downgraded).first(newEnd), 3, 10);
    require(walk.complete);
    if (const auto rewritten = ID3DateFrames::rewritten(*downgraded, AudioFormat::mp3, date)) {
      require(rewritten->size() == downgraded->size());
    }
  }

  if (input.size() >= 5) {
    const std::string id(reinterpret_cast<const char*>(input.data()), 4);
    (void)ID3V23Text::body(id, input.subspan(4));
  }

  const ID3v1Tag::Before before = (selector & 0x08)
                                      ? ID3v1Tag::Before::of(input.first(input.size() / 2))
                                      : ID3v1Tag::Before::unknown();
  std::set<ID3v1Tag::Field> changed;
  for (int f = 0; f < 7; ++f) {
    if (selector & (0x10 << (f % 4))) changed.insert(static_cast<ID3v1Tag::Field>(f));
  }
  if (const auto kept = ID3v1Tag::kept(before, input, changed)) {
    require(kept->size() == input.size() || kept->size() + 128 == input.size());
  }
  return 0;
}

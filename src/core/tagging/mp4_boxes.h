#pragma once

#include <cstdint>
#include <optional>
#include <span>

// Whether TagLib can save an MPEG-4 file without harm. TagLib trusts the
// boxes it rewrites: it rewrites every chunk-offset table ("stco", "co64")
// with as many entries as the table's count claims (reading a table that
// stood where it inserts a new tag box from the inserted bytes), and pads the
// tag list with the length a neighbouring "free" box claims, whatever the
// file holds; a damaged count or length has it write or allocate gigabytes.
// The boxes are walked as TagLib walks them, so the check sees what TagLib
// will touch.
namespace orv::Mp4Boxes {

// Every box inside a "moov" or "moof" box (and that box itself) lies inside
// its parent and the file, every chunk-offset table holds the entries its
// count claims, and none opens a "moov" or "udta" box. Boxes elsewhere (the
// audio data of a cut-short download) are not TagLib's to rewrite and are
// not judged.
bool fitForSaving(std::span<const std::uint8_t> file);

// A "moov" box may say that it runs to the end of the file (its size field
// holds 0). TagLib adds what the tags grow by to the size it finds there, so
// such a box gets its real size before TagLib saves: where its size field
// lies, and the size.
struct SizeField {
  std::uint64_t at = 0;
  std::uint32_t size = 0;
};
std::optional<SizeField> openEndedMoov(std::span<const std::uint8_t> file);

}  // namespace orv::Mp4Boxes

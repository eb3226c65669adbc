/*
 * Gathers albums, songs, aliases, splits and raw lines in memory, turns them into tab-separated
 * rows grouped by file name, and packs each file with xz. The adding methods only store their
 * input; texts() joins it at the end, so a song may be added before its album or before its artist
 * is split. write() compresses what texts() returns. The xz functions below also stand alone, for
 * contents that a description cannot express.
 */
#include "testlib/catalogue_folder.h"

#include <lzma.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "catalogue/lookup_keys.h"
#include "support/numbers.h"
#include "support/text.h"
#include "testlib/temp_dir.h"

namespace orv::test {
namespace {

std::string number(std::int64_t value) {
  return numbers::format(value);
}

// Lengths {204, 207} give "204|207".
std::string lengthList(const std::vector<std::int64_t>& lengths) {
  std::vector<std::string> items;
  for (std::int64_t length : lengths) items.push_back(number(length));
  return text::join(items, "|");
}

// Places need two separators of their own, since the row already uses tabs and '|': 0x1F stands
// between the seven fields of a place and 0x1E between places. An unknown length leaves an empty
// field, so the fields after it keep their positions.
std::string placeList(const std::vector<LookupSongPlace>& places) {
  std::vector<std::string> pieces;
  for (const LookupSongPlace& p : places) {
    pieces.push_back(text::join({p.title, p.length ? number(*p.length) : "", number(p.place.disc),
                                 number(p.place.discTotal), number(p.place.track),
                                 number(p.place.trackTotal), p.mainAgrees ? "1" : "0"},
                                "\x1F"));
  }
  return text::join(pieces, "\x1E");
}

void append(std::map<std::string, std::string>& files, const std::string& file,
            const std::string& line) {
  files[file] += line + "\n";
}

}  // namespace

// The caller passes the artist key, while the title key is derived here from the title. The row
// has 13 columns; the three fixed zeros fill columns that CatalogueSong has no field for, and must
// stay so that the date remains the eleventh.
std::string songLine(const std::string& artistKey, const CatalogueSong& song) {
  return text::join({"S", artistKey, LookupKeys::titleKey(song.title), song.group, song.position,
                     lengthList(song.lengths), number(song.releases), "0", "0", "0", song.date,
                     song.title, song.credit.empty() ? song.artist : song.credit},
                    "\t");
}

// Builds both row shapes from the same values; whether the album has places decides which. An A
// line has 20 columns. A G line has 23: a fixed text before the counts, another after them, and
// the places at the end. The flags are therefore column 7 of an A line but column 8 of a G line.
std::string albumLine(const CatalogueAlbum& a) {
  std::vector<std::string> fields = {a.group, a.title, a.credit, a.various ? "1" : "0", a.date};
  std::vector<std::string> counts = {a.flags,
                                     number(a.releases),
                                     number(a.unofficial),
                                     number(a.promo),
                                     number(a.album),
                                     number(a.compilation),
                                     number(a.single),
                                     number(a.ep),
                                     number(a.mixed),
                                     number(a.liveStrong),
                                     number(a.liveTitle),
                                     number(a.soundtrack),
                                     text::join(a.genres, "|")};
  if (a.places.empty()) {
    fields.insert(fields.begin(), "A");
    fields.insert(fields.end(), counts.begin(), counts.end());
    fields.push_back(text::join(a.links, "|"));
  } else {
    fields.insert(fields.begin(), "G");
    fields.push_back("not read");
    fields.insert(fields.end(), counts.begin(), counts.end());
    fields.push_back("not read");
    fields.push_back(text::join(a.links, "|"));
    fields.push_back(placeList(a.places));
  }
  return text::join(fields, "\t");
}

CatalogueFolder& CatalogueFolder::album(CatalogueAlbum album) {
  albums_.push_back(std::move(album));
  return *this;
}

CatalogueFolder& CatalogueFolder::song(CatalogueSong song) {
  songs_.push_back(std::move(song));
  return *this;
}

CatalogueFolder& CatalogueFolder::alias(const std::string& variant, const std::string& canonical,
                                        const std::string& kind) {
  // The file is chosen here from the variant's key alone, so the row goes to the undivided artist
  // file even when that name is split.
  const std::string variantKey = LookupKeys::fullNameKey(variant);
  names_.emplace_back(
      LookupKeys::artistFile(variantKey),
      text::join({"N", variantKey, LookupKeys::fullNameKey(canonical), canonical, kind}, "\t"));
  return *this;
}

CatalogueFolder& CatalogueFolder::split(const std::string& artist, std::int64_t parts) {
  // Keyed by the full-name key, so spellings that share a key share one entry, and a later call
  // replaces the count.
  splits_[LookupKeys::fullNameKey(artist)] = parts;
  return *this;
}

CatalogueFolder& CatalogueFolder::line(const std::string& file, const std::string& text) {
  lines_.emplace_back(file, text);
  return *this;
}

std::string CatalogueFolder::artistFile(const std::string& artist) {
  return LookupKeys::artistFile(LookupKeys::fullNameKey(artist));
}

// Lines of one file come out in the order of the passes below: rows by album file, N, X, album
// rows of songs, S, T and raw lines last. The sorted maps make the result repeatable for the same
// calls.
std::map<std::string, std::string> CatalogueFolder::texts() const {
  std::map<std::string, std::string> files;
  std::map<std::string, const CatalogueAlbum*> albums;
  for (const CatalogueAlbum& a : albums_) {
    // The pointers stay valid because albums_ does not change during this const method. If two
    // albums share a group, both rows reach the album file, but artist files get the later one.
    albums[a.group] = &a;
    append(files, LookupKeys::albumFile(a.group), albumLine(a));
  }
  for (const auto& [file, line] : names_) append(files, file, line);
  // The X line stands in the undivided artist file, where a reader learns how many parts there
  // are.
  for (const auto& [key, parts] : splits_) {
    append(files, LookupKeys::artistFile(key), "X\t" + key + "\t" + number(parts));
  }

  // Songs and the album rows of their groups, file by file.
  std::map<std::string, std::vector<std::string>> albumsIn;  // file -> groups, in order
  std::map<std::string, std::vector<std::string>> songsIn;   // file -> S lines
  std::map<std::string, std::map<std::string, std::int64_t>>
      index;  // title key -> artist key -> releases
  // Rows are collected first and appended afterwards, so that in each file the album rows precede
  // the song rows and a group shared by several songs appears once.
  for (const CatalogueSong& s : songs_) {
    const std::string key = LookupKeys::fullNameKey(s.artist);
    const std::string titleKey = LookupKeys::titleKey(s.title);
    const auto split = splits_.find(key);
    // The part is chosen with the title key as well as the artist key, so rows of one artist with
    // the same title key land in the same part.
    const std::string file = split != splits_.end()
                                 ? LookupKeys::artistPartFile(key, titleKey, split->second)
                                 : LookupKeys::artistFile(key);
    std::vector<std::string>& groups = albumsIn[file];
    // A song whose group was never added as an album keeps its S line but brings no album row. The
    // search, rather than a set, keeps the groups in the order of first use.
    if (albums.contains(s.group) &&
        std::find(groups.begin(), groups.end(), s.group) == groups.end()) {
      groups.push_back(s.group);
    }
    songsIn[file].push_back(songLine(key, s));
    // Releases add up per title and artist: two songs with the same keys and 10 and 3 releases
    // give one T line with 13.
    index[titleKey][key] += s.releases;
  }
  for (const auto& [file, groups] : albumsIn) {
    // Only groups found in `albums` were collected above, so the lookup cannot insert a null
    // pointer here.
    for (const std::string& group : groups) append(files, file, albumLine(*albums[group]));
  }
  for (const auto& [file, lines] : songsIn) {
    for (const std::string& line : lines) append(files, file, line);
  }
  for (const auto& [titleKey, artists] : index) {
    for (const auto& [artistKey, releases] : artists) {
      append(files, LookupKeys::titleIndexFile(titleKey),
             text::join({"T", titleKey, artistKey, number(releases)}, "\t"));
    }
  }
  // A raw line may name a file that has no other rows; append() then creates it.
  for (const auto& [file, line] : lines_) append(files, file, line);
  return files;
}

void CatalogueFolder::write(const std::string& folder) const {
  for (const auto& [name, text] : texts()) writeCatalogueFile(folder, name, xzCompressed(text));
}

std::vector<std::uint8_t> xzCompressed(std::string_view bytes) {
  // Room for the worst case the library names, as incompressible input grows a little; the vector
  // is cut to the bytes written afterwards.
  std::vector<std::uint8_t> out(lzma_stream_buffer_bound(bytes.size()));
  std::size_t written = 0;
  const lzma_ret code = lzma_easy_buffer_encode(1, LZMA_CHECK_CRC64, nullptr,
                                                reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                bytes.size(), out.data(), &written, out.size());
  if (code != LZMA_OK) throw std::runtime_error("xz could not compress a catalogue file");
  out.resize(written);
  return out;
}

// Feeds one prepared block to the streaming encoder again and again, so memory holds that block
// and the packed output, never the whole text.
std::vector<std::uint8_t> xzCompressedCopies(std::string_view piece, std::size_t count) {
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_easy_encoder(&stream, 1, LZMA_CHECK_CRC64) != LZMA_OK) {
    throw std::runtime_error("xz could not start packing");
  }
  // About a mebibyte of copies at a time.
  std::string block;
  // A piece of 1000 bytes gives 1048 copies a block; one larger than a mebibyte gives 0 and is
  // raised to 1. The inner maximum keeps an empty piece from dividing by zero.
  const std::size_t perBlock =
      std::max<std::size_t>(1, (1u << 20) / std::max<std::size_t>(1, piece.size()));
  for (std::size_t i = 0; i < perBlock; ++i) block += piece;
  std::vector<std::uint8_t> out;
  std::uint8_t buffer[1 << 16];
  // Moves the filled part of the buffer to `out` and hands the encoder the whole buffer again; it
  // also works for a partly filled buffer.
  const auto drain = [&] {
    out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
    stream.next_out = buffer;
    stream.avail_out = sizeof buffer;
  };
  stream.next_out = buffer;
  stream.avail_out = sizeof buffer;
  lzma_ret code = LZMA_OK;
  for (std::size_t done = 0; done < count;) {
    // The last round takes only what is left: 2500 copies at 1048 a block go in as 1048, 1048 and
    // 404, the last being a prefix of the block.
    const std::size_t copies = std::min(perBlock, count - done);
    stream.next_in = reinterpret_cast<const std::uint8_t*>(block.data());
    stream.avail_in = copies * piece.size();
    while (stream.avail_in > 0 && code == LZMA_OK) {
      code = lzma_code(&stream, LZMA_RUN);
      // Output that does not fill the buffer stays there and is collected by the finishing loop.
      if (stream.avail_out == 0) drain();
    }
    done += copies;
  }
  // The encoder may still hold data, so finishing repeats until it reports the end of the stream,
  // which also leaves the loop. A count of zero comes straight here and yields a valid empty
  // stream.
  while (code == LZMA_OK) {
    code = lzma_code(&stream, LZMA_FINISH);
    drain();
  }
  // Freed before the check, so that a failure does not leak the encoder's memory.
  lzma_end(&stream);
  if (code != LZMA_STREAM_END) throw std::runtime_error("xz could not pack the copies");
  return out;
}

void writeCatalogueFile(const std::string& folder, const std::string& name,
                        const std::vector<std::uint8_t>& bytes) {
  // The ending is appended as text, so a dot within the name is kept.
  const std::filesystem::path path = std::filesystem::path(folder) / (name + ".xz");
  std::filesystem::create_directories(path.parent_path());
  writeFile(path.string(), bytes);
}

}  // namespace orv::test

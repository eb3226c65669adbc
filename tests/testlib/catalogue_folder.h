#pragma once

// Catalogue folders for the tests and benchmarks of the offline catalogue,
// written from a readable description at run time: albums and the songs of
// artists on them, artist aliases, artists spread over part files, and raw
// lines for what a well-made catalogue never holds. Keys and file names are
// formed with the system's own LookupKeys, as a catalogue producer must.
//
//   CatalogueFolder catalogue;
//   catalogue.album({.group = "rg-feast", .title = "Feast of Wire", .credit = "Calexico",
//                    .date = "2003-02-18", .flags = "A", .releases = 12});
//   catalogue.song({.artist = "Calexico", .title = "Alone Again Or", .group = "rg-feast",
//                   .position = "6", .lengths = {204}, .releases = 10});
//   catalogue.write(dir.path());
//
// A song's rows stand under the full-name key of its `artist`, in the artist
// file (or the part file of a split artist) together with the album rows of
// their groups; every album row also stands in its album file, and every song
// in the title index under its title key.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/lookup_file_contents.h"

namespace orv::test {

struct CatalogueAlbum {
  std::string group{};
  std::string title{};
  std::string credit{};
  bool various = false;
  std::string date{};
  std::string flags{};  // "A", "E", "S", "C", "M", "L", "O"
  std::int64_t releases = 1;
  std::int64_t unofficial = 0;
  std::int64_t promo = 0;
  std::int64_t album = 0;
  std::int64_t compilation = 0;
  std::int64_t single = 0;
  std::int64_t ep = 0;
  std::int64_t mixed = 0;
  std::int64_t liveStrong = 0;
  std::int64_t liveTitle = 0;
  std::int64_t soundtrack = 0;
  std::vector<std::string> genres{};
  std::vector<std::string> links{};
  // Written as a G line carrying these places; an A line when empty.
  std::vector<LookupSongPlace> places{};
};

struct CatalogueSong {
  std::string artist{};  // the rows stand under this name's full-name key
  std::string title{};
  std::string group{};
  std::string position{};
  std::vector<std::int64_t> lengths{};  // whole seconds
  std::int64_t releases = 1;
  std::string date{};
  std::string credit{};  // as shown; the artist when empty
};

class CatalogueFolder {
 public:
  CatalogueFolder& album(CatalogueAlbum album);
  CatalogueFolder& song(CatalogueSong song);
  // A name row in the variant's artist file: `variant` stands for `canonical`.
  CatalogueFolder& alias(const std::string& variant, const std::string& canonical,
                         const std::string& kind = "alias");
  // The artist's songs go to `parts` part files, named by an X line.
  CatalogueFolder& split(const std::string& artist, std::int64_t parts);
  // A raw line added to the file (a name without ".xz"), after its rows.
  CatalogueFolder& line(const std::string& file, const std::string& text);

  // Every file's text, by name (without ".xz").
  std::map<std::string, std::string> texts() const;
  // Writes every file, xz-compressed, under `folder` ("a/", "g/", "t/").
  void write(const std::string& folder) const;

  // The artist file's name of the artist's full-name key.
  static std::string artistFile(const std::string& artist);

 private:
  std::vector<CatalogueAlbum> albums_;
  std::vector<CatalogueSong> songs_;
  std::vector<std::pair<std::string, std::string>> names_;  // file, line
  std::map<std::string, std::int64_t> splits_;              // artist key -> parts
  std::vector<std::pair<std::string, std::string>> lines_;  // file, line
};

// One xz stream of the bytes (fast preset, CRC-64 check).
std::vector<std::uint8_t> xzCompressed(std::string_view bytes);
// One xz stream of `count` copies of `piece`, packed as they are made, so
// that a text of any length costs no more than its packed bytes.
std::vector<std::uint8_t> xzCompressedCopies(std::string_view piece, std::size_t count);
// Writes `bytes` as the catalogue file `name` (".xz" appended) under `folder`,
// making its subfolder.
void writeCatalogueFile(const std::string& folder, const std::string& name,
                        const std::vector<std::uint8_t>& bytes);

// The S, A or G line of a row, as a catalogue holds it.
std::string songLine(const std::string& artistKey, const CatalogueSong& song);
std::string albumLine(const CatalogueAlbum& album);

}  // namespace orv::test

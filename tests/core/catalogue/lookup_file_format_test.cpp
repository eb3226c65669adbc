// One catalogue file: the xz container and the six record kinds, read
// tolerantly: what fits no record is skipped, never an error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/lookup_file_contents.h"
#include "catalogue/lookup_keys.h"
#include "catalogue/lookup_xz.h"
#include "support/orvellion_error.h"
#include "support/text.h"
#include "testlib/catalogue_folder.h"

namespace orv {
namespace {

using test::CatalogueAlbum;
using test::CatalogueSong;

// Joins the fields of one record with tabs. No line feed is added, so a text of several records
// has to put them in itself.
std::string fields(const std::vector<std::string>& f) {
  return text::join(f, "\t");
}

// An S line of the sample song with field `i` replaced.
std::string songWith(std::size_t i, const std::string& value) {
  // Thirteen fields, counted from 0: field 5 holds the lengths and field 6 the releases. Putting
  // "S" into field 0 changes nothing, which is how the tests ask for the plain line.
  std::vector<std::string> f = {"S", "zoe vale", "sommarnatt", "rg-1", "1-03",       "215",     "4",
                                "0", "1",        "0",          "2019", "Sommarnatt", "Zoë Vale"};
  f[i] = value;
  return fields(f);
}

// An A line with field `i` replaced.
std::string albumWith(std::size_t i, const std::string& value) {
  // Twenty fields, counted from 0: field 4 marks an album of various artists, 18 holds the genres
  // and 19 the links. The last two are lists parted by bars.
  std::vector<std::string> f = {
      "A",          "rg-1", "Nordljus", "Zoë Vale",  "0",
      "2019-03-01", "A",    "5",        "0",         "0",
      "5",          "0",    "0",        "0",         "0",
      "0",          "0",    "0",        "pop|indie", "https://musicbrainz.org/release-group/1"};
  f[i] = value;
  return fields(f);
}

LookupFileContents parse(const std::string& text) {
  return LookupFileContents::parse(text);
}

TEST(LookupFileContents, EmptyTextsAndUnknownLinesGiveNothing) {
  for (const char* text : {"", "\n\n\n", "s\tzoe\tx\n", "Q\t1\t2\n"}) {
    // Compared with an empty object as a whole, so no record kind may have picked up an entry.
    EXPECT_EQ(parse(text), LookupFileContents{}) << text;
  }
  // S lines of 12 and 14 fields.
  const std::string thirteen = songWith(0, "S");
  // Cutting at the last tab drops the credit and leaves 12 fields.
  EXPECT_TRUE(parse(thirteen.substr(0, thirteen.rfind('\t'))).songs.empty());
  EXPECT_TRUE(parse(thirteen + "\textra").songs.empty());
  EXPECT_EQ(parse(thirteen).songs.size(), 1u);
  // "S" and twelve tabs make 13 fields, twelve of them empty. The number of fields decides, not
  // what they hold.
  EXPECT_EQ(parse(std::string(12, '\t').insert(0, "S")).songs.size(), 1u);  // empty fields count
}

TEST(LookupFileContents, ASongLineKeepsItsFieldsAndOnlyUsableLengths) {
  // Of the six pieces only 215 and +230 are whole numbers above zero. The empty piece, 0, -3 and
  // "abc" are dropped one by one, without losing the line.
  const auto contents = parse(songWith(5, "215||0|-3|abc|+230") + "\n");
  ASSERT_EQ(contents.songs.size(), 1u);
  const LookupSongRow& row = contents.songs[0];
  EXPECT_EQ(row.artistKey, "zoe vale");
  EXPECT_EQ(row.titleKey, "sommarnatt");
  EXPECT_EQ(row.group, "rg-1");
  EXPECT_EQ(row.position, "1-03");
  EXPECT_EQ(row.lengths, (std::vector<std::int64_t>{215, 230}));
  EXPECT_EQ(row.releases, 4);
  EXPECT_EQ(row.promo, 1);
  EXPECT_EQ(row.date, "2019");
  EXPECT_EQ(row.title, "Sommarnatt");
  EXPECT_EQ(row.credit, "Zoë Vale");
}

TEST(LookupFileContents, NumbersOutsideTheRangeOrWithOtherCharactersReadAsNoNumber) {
  // One sign in front is allowed, but spaces are not trimmed. The largest 64-bit number is still
  // read, while one more, or one less than the smallest, gives 0.
  const struct {
    const char* field;
    std::int64_t releases;
  } cases[] = {
      {"7", 7},
      {"+7", 7},
      {"-7", -7},
      {"x", 0},
      {" 7", 0},
      {"7 ", 0},
      {"+", 0},
      {"+-7", 0},
      {"٧", 0},  // an Arabic-Indic digit is no ASCII digit
      {"9223372036854775807", 9223372036854775807},
      {"9223372036854775808", 0},
      {"99999999999999999999", 0},
      {"-9223372036854775809", 0},
  };
  for (const auto& c : cases) {
    const auto contents = parse(songWith(6, c.field));
    // A bad number costs only its own field: the line still gives a song.
    ASSERT_EQ(contents.songs.size(), 1u) << c.field;
    EXPECT_EQ(contents.songs[0].releases, c.releases) << c.field;
  }
  // A length too large for a number is dropped, not wrapped round.
  EXPECT_EQ(parse(songWith(5, "99999999999999999999|240")).songs[0].lengths,
            std::vector<std::int64_t>{240});
}

TEST(LookupFileContents, AlbumLinesOfBothKindsGiveOneAlbumPerGroup) {
  // The word "true" doesn't set the mark for various artists, whereas "1" does.
  const auto a = parse(albumWith(4, "true"));
  ASSERT_TRUE(a.albums.contains("rg-1"));
  const LookupAlbumRow& row = a.albums.at("rg-1");
  EXPECT_FALSE(row.various);
  EXPECT_EQ(row.title, "Nordljus");
  EXPECT_EQ(row.date, "2019-03-01");
  EXPECT_EQ(row.mainFlags, "A");
  EXPECT_EQ(row.releases, 5);
  EXPECT_EQ(row.album, 5);
  EXPECT_EQ(row.genres, (std::vector<std::string>{"pop", "indie"}));
  EXPECT_EQ(row.musicBrainzLinks.size(), 1u);
  // An A line has no field for song places, so the list stays empty.
  EXPECT_TRUE(row.songPlaces.empty());
  EXPECT_TRUE(parse(albumWith(4, "1")).albums.at("rg-1").various);

  // The same album as a G line of 22 fields: fields 6 and 20 are not read.
  CatalogueAlbum album{.group = "rg-1",
                       .title = "Nordljus",
                       .credit = "Zoë Vale",
                       .date = "2019-03-01",
                       .flags = "A",
                       .releases = 5,
                       .album = 5,
                       .genres = {"pop", "indie"},
                       .links = {"https://musicbrainz.org/release-group/1"}};
  // The place makes the written line carry a 23rd field, which is taken off again below.
  album.places = {LookupSongPlace{"Sommarnatt", 215, {1, 1, 3, 10}, true}};
  std::vector<std::string> g = text::split(test::albumLine(album), "\t");
  ASSERT_EQ(g.size(), 23u);
  // Without the places the G line must give exactly the row of the A line, whose list of places is
  // empty too.
  g.pop_back();
  // Both fields get text that would show up in the row if it were read.
  g[6] = "anything";
  g[20] = "at all";
  EXPECT_EQ(parse(fields(g)).albums.at("rg-1"), row);
}

TEST(LookupFileContents, ALaterAlbumLineReplacesAnEarlierOneWhateverItsKind) {
  CatalogueAlbum album{.group = "rg-1", .title = "Nordljus (Deluxe)", .credit = "Zoë Vale"};
  album.places = {LookupSongPlace{"Sommarnatt", std::nullopt, {1, 1, 1, 12}, true}};
  const std::string song = songWith(0, "S");
  // The A line comes first and the G line for the same group second. The new title and the one
  // song place show that the later line replaces the whole row.
  const auto contents =
      parse(albumWith(0, "A") + "\n" + test::albumLine(album) + "\n" + song + "\n" + song + "\n");
  EXPECT_EQ(contents.albums.size(), 1u);
  EXPECT_EQ(contents.albums.at("rg-1").title, "Nordljus (Deluxe)");
  EXPECT_EQ(contents.albums.at("rg-1").songPlaces.size(), 1u);
  // Albums are held by group, so a second line takes the first one's place. Songs are a plain list
  // and keep duplicates.
  EXPECT_EQ(contents.songs.size(), 2u);  // identical song lines both stay
}

TEST(LookupFileContents, SongPlacesNeedSevenSubfieldsAndSoundNumbers) {
  // Writes an album line, replaces its last field with the given pieces and returns the places
  // read back. Pieces are parted by the character 1E, and the subfields within a piece by 1F.
  const auto placesOf = [](const std::vector<std::string>& pieces) {
    CatalogueAlbum album{.group = "rg-1", .title = "Nordljus"};
    // This place is only there to give the line its field 22, which is overwritten two lines on.
    album.places = {LookupSongPlace{"x", 1, {1, 1, 1, 1}, true}};
    std::vector<std::string> g = text::split(test::albumLine(album), "\t");
    g[22] = text::join(pieces, "\x1E");
    return parse(fields(g)).albums.at("rg-1").songPlaces;
  };
  const auto place = [](std::vector<std::string> sub) { return text::join(sub, "\x1F"); };

  // The subfields are title, length, disc, number of discs, track, number of tracks and a mark. An
  // empty length is allowed and reads as no length.
  EXPECT_EQ(placesOf({place({"Sommarnatt", "", "1", "1", "1", "12", "1"})}),
            (std::vector<LookupSongPlace>{{"Sommarnatt", std::nullopt, {1, 1, 1, 12}, true}}));
  // Empty pieces before and after a sound one are skipped without harm to it.
  EXPECT_EQ(placesOf({"", place({"Vinterljus", "241", "2", "2", "4", "9", "0"}), ""}),
            (std::vector<LookupSongPlace>{{"Vinterljus", 241, {2, 2, 4, 9}, false}}));
  // A disc or track must lie between 1 and its total, and there must be exactly seven subfields.
  // Each case breaks one of these rules.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"a", "", "2", "1", "1", "12", "1"},  // disc 2 of 1
        {"a", "", "1", "1", "0", "12", "1"},                          // track 0
        {"a", "", "1", "1", "13", "12", "1"},                         // track 13 of 12
        {"a", "", "x", "1", "1", "12", "1"},                          // no number
        {"a", "", "1", "1", "1", "12"},                               // six subfields
        {"a", "", "1", "1", "1", "12", "1", "1"}}) {                  // eight
    // The album itself survives a bad place, since at() would throw if its row were gone.
    EXPECT_TRUE(placesOf({place(bad)}).empty()) << place(bad);
  }
}

TEST(LookupFileContents, NamesSplitsAndTheTitleIndex) {
  // The key "vale" comes twice and the later count, 5, wins. The huge count for "bomb" is a valid
  // number but far above the cap of 4096, which "large" just meets and "big" passes by one.
  const auto contents = parse(
      "N\tzoe\tzoe vale\tZoë Vale\talias\n"
      "X\tmira\t0\nX\tmira\t-2\nX\tmira\tmany\n"
      "X\tvale\t3\nX\tvale\t5\n"
      "X\tbomb\t9223372036854775807\nX\tbig\t4097\nX\tlarge\t4096\n"
      "T\tsommarnatt\tzoe vale\t4\nT\tsommarnatt\tmira\tx\nT\tnordljus\tzoe vale\t2\n");
  EXPECT_EQ(contents.names, (std::vector<LookupNameRow>{{"zoe", "zoe vale", "Zoë Vale", "alias"}}));
  // Counts of 0, below 0, not a number, and above the part cap are skipped.
  EXPECT_EQ(contents.splits, (std::map<std::string, std::int64_t>{{"vale", 5}, {"large", 4096}}));
  // A count that can't be read is kept here as 0, so the artist stays listed. A split with such a
  // count is dropped.
  EXPECT_EQ(contents.titleArtists.at("sommarnatt"),
            (std::vector<LookupTitleArtist>{{"zoe vale", 4}, {"mira", 0}}));
  EXPECT_EQ(contents.titleArtists.at("nordljus").size(), 1u);
}

TEST(LookupFileContents, LinesEndingInCarriageReturnAndLineFeedAreNotSeparated) {
  const std::string song = songWith(0, "S");
  // The carriage return and line feed together end no line, so both songs run into one line of 25
  // fields, which fits no record.
  EXPECT_TRUE(parse(song + "\r\n" + song + "\r\n").songs.empty());
  // Up to the next bare line feed it is one line.
  const auto contents = parse(song + "\r\n" + song + "\n" + song + "\n");
  EXPECT_EQ(contents.songs.size(), 1u);
}

TEST(LookupFileContents, ListsSplitOnlyAtBarsThatAreCharactersOfTheirOwn) {
  // A combining accent after "|" makes one character of both.
  EXPECT_EQ(parse(albumWith(18, "pop|\u0301rock|jazz")).albums.at("rg-1").genres,
            (std::vector<std::string>{"pop|\u0301rock", "jazz"}));
  // The empty pieces after the last two bars give no genres.
  EXPECT_EQ(parse(albumWith(18, "J-pop|シティポップ||")).albums.at("rg-1").genres,
            (std::vector<std::string>{"J-pop", "シティポップ"}));
}

TEST(LookupXZ, UnpacksAStreamWrittenByXz) {
  const test::CatalogueFolder catalogue =
      test::CatalogueFolder()
          .album({.group = "rg-1", .title = "夜明け & Nordljus", .credit = "Zoë Vale"})
          .song({.artist = "Zoë Vale", .title = "Sommarnatt", .group = "rg-1", .lengths = {215}});
  // Covers each file the folder writes, with text beyond ASCII among them, and names the file if
  // the round trip changes it.
  for (const auto& [name, text] : catalogue.texts()) {
    EXPECT_EQ(LookupXZ::decode(test::xzCompressed(text)), text) << name;
  }
  // An empty text still packs into a complete stream and unpacks to nothing. No bytes at all is
  // another matter and fails, as a later test shows.
  EXPECT_EQ(LookupXZ::decode(test::xzCompressed("")), "");
}

// Returns the failure's text, or "no failure" when decoding succeeds. It also checks that the
// failure is of the input/output kind. Other exceptions pass through and fail the test.
std::string failureOf(const std::vector<std::uint8_t>& bytes,
                      std::size_t limit = LookupXZ::unpackedLimit) {
  try {
    LookupXZ::decode(bytes, limit);
  } catch (const OrvellionError& e) {
    EXPECT_EQ(e.kind(), OrvellionError::Kind::ioFailure);
    return e.text();
  }
  return "no failure";
}

TEST(LookupXZ, DamagedStreamsAndOtherBytesFailCleanly) {
  const std::vector<std::uint8_t> good = test::xzCompressed(songWith(0, "S") + "\n");
  std::vector<std::uint8_t> flipped = good;
  // Changes a byte in the middle and keeps the length, so only the content can give the damage
  // away.
  flipped[flipped.size() / 2] ^= 0x55;
  // An xz stream ends in a footer of 12 bytes, so cutting off 10 leaves the packed data whole but
  // the stream unfinished.
  const std::vector<std::uint8_t> cut(good.begin(), good.end() - 10);
  std::vector<std::uint8_t> trailing = good;
  // A single byte after a complete stream is enough to fail.
  trailing.push_back('x');

  EXPECT_EQ(failureOf(flipped),
            "the catalogue file is damaged (its xz stream is corrupt or cut short)");
  EXPECT_EQ(failureOf(cut),
            "the catalogue file is damaged (its xz stream is corrupt or cut short)");
  EXPECT_NE(failureOf(trailing), "no failure");
  const std::string plain = songWith(0, "S");
  // Plain text lacks the opening bytes of an xz stream, so it gets a message of its own instead of
  // being called damaged.
  EXPECT_EQ(failureOf({plain.begin(), plain.end()}), "the catalogue file is not an xz stream");
  EXPECT_NE(failureOf({}), "no failure");
}

TEST(LookupXZ, TextThatIsNotUTF8Fails) {
  // In turn: a lead byte with nothing after it, an overlong form of "/", a surrogate, and a value
  // just above U+10FFFF. The streams themselves are sound, so the failure comes from checking the
  // unpacked text.
  for (std::string bad : {std::string("S\tzo\xEB"), std::string("\xC0\xAF"),
                          std::string("\xED\xA0\x80"), std::string("ok\xF4\x90\x80\x80")}) {
    EXPECT_EQ(failureOf(test::xzCompressed(bad)), "the catalogue file is not UTF-8 text");
  }
}

TEST(LookupXZ, UnpackingStopsAtTheCap) {
  const std::string zeros(4096, '0');
  const auto packed = test::xzCompressed(zeros);
  // The cap itself is still allowed: 4096 bytes pass at a limit of 4096 and fail at 4095.
  EXPECT_EQ(LookupXZ::decode(packed, 4096).size(), 4096u);
  EXPECT_EQ(failureOf(packed, 4095), "the catalogue file unpacks to more than 4095 bytes");
  EXPECT_EQ(LookupXZ::unpackedLimit, 256u << 20);
}

TEST(LookupXZ, AnXzBombStopsAtTheCapWithoutUnpackingTheRest) {
  // One stream of 1 MiB packs into a few hundred bytes; 300 of them in a row
  // would unpack to 300 MiB. Unpacking stops one byte past the cap (4 MiB
  // here; the same code stops at 256 MiB for the client).
  const auto stream = test::xzCompressed(std::string(1 << 20, '\0'));
  std::vector<std::uint8_t> bomb;
  // An xz file may hold several streams in a row, which unpack to their joined contents. So the
  // cap has to count the sum and not each stream.
  for (int i = 0; i < 300; ++i) bomb.insert(bomb.end(), stream.begin(), stream.end());
  ASSERT_LT(bomb.size(), 100u * 1024);
  // Four streams fill the 4 MiB exactly, and the fifth goes over. A cap of whole MiB is also named
  // in MiB, while 4095 above is named in bytes.
  EXPECT_EQ(failureOf(bomb, 4u << 20), "the catalogue file unpacks to more than 4 MiB");
  // Two of them make a sound text of 2 MiB.
  std::vector<std::uint8_t> two(stream.begin(), stream.end());
  two.insert(two.end(), stream.begin(), stream.end());
  EXPECT_EQ(LookupXZ::decode(two, 4u << 20).size(), 2u << 20);
}

// The stream with the dictionary of its block header raised to 4 GiB (the
// header's CRC-32 made right again), so that unpacking it would need as much.
std::vector<std::uint8_t> askingForHugeDictionary(std::vector<std::uint8_t> xz) {
  // Steps over a number of variable length: a set high bit means that another byte follows, so the
  // loop ends just after the first byte without it.
  const auto varint = [&](std::size_t& p) {
    while (xz[p++] & 0x80) {
    }
  };
  // The block header follows the 12 bytes of the stream header. Its first byte holds its size in
  // units of four, less one, so a 2 stands for 12 bytes.
  const std::size_t header = 12;
  const std::size_t size = (xz[header] + 1u) * 4u;
  const std::uint8_t flags = xz[header + 1];
  std::size_t p = header + 2;
  // The flags tell whether the packed and unpacked sizes are stored. Each has to be skipped if
  // present, or the filter would be looked for in the wrong place.
  if (flags & 0x40) varint(p);
  if (flags & 0x80) varint(p);
  EXPECT_EQ(xz[p], 0x21);  // LZMA2
  p += 2;                  // its id and the size of its properties
  xz[p] = 40;              // the largest dictionary
  // The checksum covers the header except its own last four bytes.
  const std::uint32_t crc =
      LookupKeys::crc32(std::string_view(reinterpret_cast<const char*>(&xz[header]), size - 4));
  // The checksum is stored lowest byte first. Left as it was, it would no longer match the changed
  // header, and the stream would count as damaged before its memory need mattered.
  for (int i = 0; i < 4; ++i) xz[header + size - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  return xz;
}

TEST(LookupXZ, AStreamAskingForTooMuchMemoryFails) {
  // The text itself is one short line, so the size the header asks for is enough to fail. The
  // message differs from the one for damaged files.
  EXPECT_EQ(failureOf(askingForHugeDictionary(test::xzCompressed(songWith(0, "S")))),
            "the catalogue file needs more than 128 MiB of memory to unpack");
}

}  // namespace
}  // namespace orv

/*
 * Checks the rules that say why a file's tags need work: which titles are placeholders, which
 * reasons a tag set yields and in what order, and how reasons convert to and from text. The reason
 * cases start either from an empty tag set or from goodTags, which yields no reason, so an
 * expected list follows from the fields a case changes.
 */
#include "library/needs_tuning_analyzer.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

using NeedsTuningAnalyzer::Reason;
using Reasons = std::vector<Reason>;

Artwork picture(Artwork::PictureType type) {
  // The smallest PNG signature with an IHDR chunk is enough to count as an image.
  static const std::uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0,
                                     13,   'I', 'H', 'D', 'R',  0,    0,    0,    1, 0, 0,
                                     0,    1,   8,   2,   0,    0,    0,    0,    0, 0, 0};
  return Artwork(Bytes(std::vector<std::uint8_t>(std::begin(png), std::end(png))), type);
}

// The album artist equals the artist, and a front cover is present, so neither the various-artists
// rule nor the artwork rule applies until a case changes them.
TagSet goodTags() {
  TagSet tags;
  tags.title = "Skyline Drive";
  tags.artist = "Nova Lark";
  tags.album = "Skylines";
  tags.albumArtist = "Nova Lark";
  tags.artworks = {picture(Artwork::PictureType::frontCover)};
  return tags;
}

TEST(NeedsTuningAnalyzer, PlaceholderTitles) {
  // Case is ignored, tabs and no-break spaces separate as spaces do, and digits of other scripts
  // or a single Roman numeral character count as numbers. A bare number and an empty title are
  // placeholders too.
  const char* placeholders[] = {
      "Track 07",    "AUDIO TRACK 3", "track",        "Untitled", "01", "unknown title", "UNKNOWN",
      "Audio Track", "Track\t 12 ",   "track\u00A0٣", "Ⅻ",        "",   "Audio Track 5"};
  for (const char* title : placeholders) {
    EXPECT_TRUE(NeedsTuningAnalyzer::isPlaceholderTitle(title, "x.mp3")) << title;
  }
  // Near misses: a number written as a word, a letter after the number, further words, or an
  // accent combined with the last letter. A trailing newline also prevents a match, although a
  // trailing space does not.
  const char* titles[] = {"Track One", "Tracks",        "Track 7b",
                          "Track 7\n", "Untitled Song", "Unknown Pleasures",
                          "1999 Live", "track\u0301 1", "Trackside"};
  for (const char* title : titles) {
    // The file name passed here looks like a placeholder itself, which must not turn a real title
    // into one.
    EXPECT_FALSE(NeedsTuningAnalyzer::isPlaceholderTitle(title, "Track 01.mp3")) << title;
  }
}

TEST(NeedsTuningAnalyzer, ReasonsInRuleOrder) {
  struct Case {
    const char* name;
    TagSet tags;
    Reasons expected;
  };
  // Applies a change to a fresh copy of the good tags, so cases cannot affect each other.
  auto with = [](auto change) {
    TagSet tags = goodTags();
    change(tags);
    return tags;
  };
  const Case cases[] = {
      {"nothing wrong", goodTags(), {}},
      {"everything missing",
       TagSet{},
       {Reason::missingTitle, Reason::missingArtist, Reason::missingAlbum, Reason::noArtwork}},
      {"blank title, unknown artist, no album, no pictures",
       with([](TagSet& t) {
         // A title of white space is reported as missing, not as a placeholder, even though
         // isPlaceholderTitle accepts an empty title.
         t.title = "  \n";
         t.artist = "unknown";
         t.album.reset();
         t.artworks.clear();
       }),
       {Reason::missingTitle, Reason::placeholderArtist, Reason::missingAlbum, Reason::noArtwork}},
      {"placeholders everywhere",
       with([](TagSet& t) {
         t.title = " Track 3 ";
         t.artist = "Unknown Artist";
         t.album = "UNKNOWN ALBUM";
       }),
       {Reason::placeholderTitle, Reason::placeholderArtist, Reason::placeholderAlbum}},
      {"only a file icon",
       with([](TagSet& t) {
         // Two pictures are present, but icons do not count as artwork.
         t.artworks = {picture(Artwork::PictureType::fileIcon),
                       picture(Artwork::PictureType::otherFileIcon)};
       }),
       {Reason::noArtwork}},
      {"a picture without image bytes",
       with([](TagSet& t) {
         // The picture type is right, yet three arbitrary bytes are not an image, so the type
         // alone is not enough.
         t.artworks = {
             Artwork(Bytes(std::vector<std::uint8_t>{1, 2, 3}), Artwork::PictureType::frontCover)};
       }),
       {Reason::noArtwork}},
      {"any usable picture type counts",
       with([](TagSet& t) { t.artworks = {picture(Artwork::PictureType::bandLogo)}; }),
       {}},
      {"various-artists album artist on one performer's track",
       with([](TagSet& t) { t.albumArtist = "V.A."; }),
       {Reason::placeholderVariousArtistsAlbumArtist}},
      {"artist and album artist both various artists",
       with([](TagSet& t) {
         // The various-artists reason needs a real performer to contradict the album artist; here
         // the two fields agree.
         t.artist = "Various Artists";
         t.albumArtist = "Various Artists";
       }),
       {}},
      {"unknown artist never gets the various-artists reason",
       with([](TagSet& t) {
         t.artist = "UNKNOWN ARTIST";
         t.albumArtist = "Various Artists";
       }),
       {Reason::placeholderArtist}},
      {"no artist never gets the various-artists reason",
       with([](TagSet& t) {
         t.artist = " ";
         t.albumArtist = "Various Artists";
       }),
       {Reason::missingArtist}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NeedsTuningAnalyzer::reasons(c.tags, "song.mp3"), c.expected) << c.name;
  }
}

TEST(NeedsTuningAnalyzer, ReasonTextValues) {
  // Converts each reason to text and back. The bound is the last enumerator, so a reason added
  // after it needs a new bound to be covered.
  for (int i = 0; i <= static_cast<int>(Reason::placeholderVariousArtistsAlbumArtist); ++i) {
    const Reason reason = static_cast<Reason>(i);
    EXPECT_EQ(NeedsTuningAnalyzer::reasonFromRaw(NeedsTuningAnalyzer::rawValue(reason)), reason);
  }
  EXPECT_STREQ(NeedsTuningAnalyzer::rawValue(Reason::placeholderVariousArtistsAlbumArtist),
               "placeholderVariousArtistsAlbumArtist");
  // The text must match exactly, including case; anything else gives no value instead of an error.
  EXPECT_EQ(NeedsTuningAnalyzer::reasonFromRaw("MissingTitle"), std::nullopt);
  EXPECT_EQ(NeedsTuningAnalyzer::reasonFromRaw(""), std::nullopt);
}

}  // namespace
}  // namespace orv

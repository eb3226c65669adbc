#pragma once

// Hand-made review rows of every kind the list shows, for the window tests
// and the benchmark.

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <string>
#include <vector>

#include "review/review_display.h"

namespace orv::test {

// A square PNG of one colour with a lighter diagonal, `side` pixels.
inline Bytes coverPng(QColor color, int side = 300) {
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(color);
  QPainter painter(&image);
  painter.setPen(QPen(color.lighter(170), side / 12.0));
  painter.drawLine(0, side, side, 0);
  painter.end();
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return Bytes(data.constData(), static_cast<std::size_t>(data.size()));
}

inline ReviewFieldChange change(std::int64_t row, const char* label, const char* from,
                                const char* to, bool gain = false) {
  return ReviewFieldChange(row, label, from, to, gain, false);
}

inline ReviewDisplay song(std::int64_t id, std::string title, std::string artist,
                          std::optional<std::string> album, ReviewMatchState state) {
  ReviewDisplay d{.id = id,
                  .title = std::move(title),
                  .artist = std::move(artist),
                  .album = std::move(album),
                  .state = state};
  d.monogram = ReviewDisplay::monogramFor(d.artist, d.title);
  return d;
}

// A confident song of an album group, with its candidates.
inline ReviewDisplay albumSong(std::int64_t id, std::string title, std::string album,
                               std::string artist, const char* track) {
  ReviewDisplay d = song(id, std::move(title), artist, album, ReviewMatchState::confident);
  d.year = "2019";
  d.groupKey = album + "\x1f" + artist;
  d.groupTitle = album;
  d.groupArtist = artist;
  d.changes = {change(id, "Track", "- none -", track),
               change(id, "Album", "Midnight Atlas (Disc 1)", album.c_str())};
  d.candidates = {{0, album + " · 2019 · CD"}, {1, album + " (Deluxe) · 2020 · Digital"}};
  d.confidencePercent = 96;
  d.confidenceTooltip = "Matched by recording, album and track length";
  d.canApply = true;
  d.qualifiesForApplyAll = true;
  d.eligibleForGlobalApplyAll = true;
  d.autoMatchConfident = true;
  return d;
}

// One row of each kind, in list order.
inline std::vector<ReviewDisplay> everyKindOfRow() {
  std::vector<ReviewDisplay> rows;
  // A two-disc album: three songs under one header.
  for (auto [id, title, track] :
       {std::tuple{1, "Northern Lights", "1"}, std::tuple{2, "Glass Harbour", "7"},
        std::tuple{3, "Lanterns", "2"}}) {
    ReviewDisplay d = albumSong(id, title, "Midnight Atlas", "Nova Lark", track);
    if (id == 3) d.changes.push_back(change(id, "Disc #", "1", "2"));
    rows.push_back(d);
  }
  rows[0].artworkPNG = coverPng(QColor(0x2B, 0x5F, 0x9E));
  rows[0].artworkKey = "cover-blue";
  rows[0].changes.push_back(change(1, "Cover art", "- none -", "adds 600×600 front cover", true));
  // A compilation with its override pills.
  ReviewDisplay comp =
      song(4, "Summer Rain", "Various Artists", "Now That's Music 42", ReviewMatchState::checkFix);
  comp.needsReview = true;
  comp.candidates = {{0, "Now That's Music 42 · 2012"}, {1, "Summer Rain (Single) · 2011"}};
  comp.changes = {change(4, "Album Artist", "- none -", "Various Artists"),
                  change(4, "Compilation", "No", "Yes")};
  comp.canApply = true;
  comp.albumOverrideTitle = "Use studio album";
  comp.compilationToggleTitle = "Not a compilation";
  comp.confidenceTooltip = "The album looks like a compilation - check it";
  rows.push_back(comp);
  // Needs a pick.
  ReviewDisplay pick =
      song(5, "Untitled 03", "(unknown)", std::nullopt, ReviewMatchState::pickMatch);
  pick.needsReview = true;
  pick.previewArtist = "The Quiet Engines";
  pick.candidates = {
      {0, "Signals · 2004"}, {1, "Signals (Remastered) · 2015"}, {2, "Live at the Hall · 2008"}};
  pick.changes = {change(5, "Title", "Untitled 03", "Radio Silence"),
                  change(5, "Artist", "- none -", "The Quiet Engines")};
  rows.push_back(pick);
  // Preselected by the user.
  ReviewDisplay mine = song(6, "Radio Silence", "The Quiet Engines", "Signals (Remastered)",
                            ReviewMatchState::yourPick);
  mine.candidates = pick.candidates;
  mine.pickedIndex = 1;
  mine.isUserPick = true;
  mine.canApply = true;
  mine.changes = {change(6, "Year", "2004", "2015")};
  mine.coverNote = ReviewMatchState::ChangesCoverNote::noneFound;
  rows.push_back(mine);
  // Applied and skipped.
  ReviewDisplay applied =
      song(7, "Paper Moon", "Ella Vane", "Blue Hours", ReviewMatchState::confident);
  applied.isApplied = true;
  applied.statusLine = "Applied - undoable from the Undo button";
  applied.emptyDiffNote = "Already tagged correctly \u2713";
  rows.push_back(applied);
  ReviewDisplay skipped =
      song(8, "Interlude", "Ella Vane", "Blue Hours", ReviewMatchState::pickMatch);
  skipped.isSkipped = true;
  skipped.candidates = {{0, "Blue Hours · 2001"}};
  rows.push_back(skipped);
  // Failed, possibly not music.
  ReviewDisplay failed = song(9, "track09", "(unknown)", std::nullopt, ReviewMatchState::failed);
  failed.needsReview = true;
  failed.statusLine = "No music database knows this song.  Nothing was changed.";
  rows.push_back(failed);
  ReviewDisplay clip =
      song(10, "voice memo 2", "(unknown)", std::nullopt, ReviewMatchState::possiblyNonMusic);
  clip.statusLine = "Only 4 seconds long - possibly not music.";
  rows.push_back(clip);
  // A cover that replaces the file's own, from the store hint with a link.
  ReviewDisplay cover = song(11, "Heatwave", "Sol Arden", "Mirage", ReviewMatchState::shazamHint);
  cover.needsReview = true;
  cover.artworkPNG = coverPng(QColor(0xC2, 0x6A, 0x1B));
  cover.artworkKey = "cover-orange";
  cover.currentArtworkPNG = coverPng(QColor(0x3C, 0x9A, 0x5A), 120);
  cover.currentArtworkKey = "cover-green";
  cover.replacesCover = true;
  cover.changes = {change(11, "Cover art", "another album's picture too", "this album's cover")};
  cover.candidates = {{0, "Mirage · 2021"}};
  cover.canApply = true;
  cover.sourceBadge = "Heard: Heatwave - Sol Arden";
  cover.hasAppleMusicLink = true;
  cover.storeLink = "https://music.example.com/song/heatwave";
  rows.push_back(cover);
  // A long Japanese title, a right-to-left title, and a row too narrow for
  // its whole change line.
  ReviewDisplay jp = song(
      12, "夜に駆ける 〜 長いタイトルの歌、そして終わらない夏の夜の物語 (Remastered 2024 Edition)",
      "YOASOBI", "THE BOOK", ReviewMatchState::confident);
  jp.changes = {change(12, "Title", "yoru ni kakeru", "夜に駆ける 〜 長いタイトルの歌")};
  jp.candidates = {{0, "THE BOOK · 2021"}};
  jp.canApply = true;
  jp.eligibleForGlobalApplyAll = true;
  rows.push_back(jp);
  ReviewDisplay rtl =
      song(13, "שיר השירים אשר לשלמה", "עידן רייכל", "ממעמקים", ReviewMatchState::confident);
  rtl.changes = {change(13, "Title", "shir hashirim", "שיר השירים אשר לשלמה")};
  rtl.candidates = {{0, "ממעמקים · 2008"}};
  rtl.canApply = true;
  rows.push_back(rtl);
  ReviewDisplay wide =
      song(14, "A Song With Many Changes", "Marlowe & The Tides",
           "The Very Long Album Title That Keeps Going · Special Anniversary Edition",
           ReviewMatchState::confident);
  wide.year = "1998";
  wide.changes = {change(14, "Title", "a song with many changes (radio edit version)",
                         "A Song With Many Changes"),
                  change(14, "Album", "The Very Long Album Title",
                         "The Very Long Album Title That Keeps Going"),
                  change(14, "Genre", "- none -", "Alternative Rock"),
                  change(14, "Year", "- none -", "1998")};
  wide.candidates = {
      {0, "The Very Long Album Title That Keeps Going · Special Anniversary Edition · 1998"}};
  wide.canApply = true;
  wide.eligibleForGlobalApplyAll = true;
  rows.push_back(wide);
  ReviewDisplay broken =
      song(15, "<b>Bold?</b> <img src=x>", "Tag & Markup", "A&B", ReviewMatchState::confident);
  broken.writeError = "The file could not be written: the disk is full.  Nothing was changed.";
  broken.changes = {change(15, "Genre", "Pop", "Synth-pop")};
  broken.candidates = {{0, "A&B · 2010"}};
  broken.canApply = true;
  rows.push_back(broken);
  return rows;
}

}  // namespace orv::test

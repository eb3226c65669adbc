/*
 * Builds the tab-separated manifest texts and their file names; both text builders pass their jobs
 * through addRow, which decides whether a row is written.
 */
#include "musicbridge/music_manifest.h"

#include <initializer_list>

#include "support/uuid.h"

namespace orv::MusicManifest {
namespace {

// Appends one row when every cell is fit to travel.
void addRow(std::string& text, bool& first, std::initializer_list<std::string_view> cells) {
  // All cells are checked before anything is appended, so a rejected row leaves no partial text or
  // stray newline. An empty cell passes, which lets a clearing value travel as a row that ends in
  // a tab.
  for (const std::string_view cell : cells) {
    if (MusicCopies::breaksManifestCell(cell)) return;
  }
  if (!first) text.push_back('\n');
  first = false;
  bool firstCell = true;
  for (const std::string_view cell : cells) {
    if (!firstCell) text.push_back('\t');
    firstCell = false;
    text.append(cell);
  }
}

}  // namespace

std::string fileName(std::string_view prefix) {
  return std::string(prefix) + Uuid::random() + ".tsv";
}

std::string artworkText(const std::vector<MusicArtworkJob>& jobs) {
  std::string text;
  bool first = true;
  for (const MusicArtworkJob& job : jobs) addRow(text, first, {job.persistentID, job.artworkFile});
  return text;
}

std::string detailsText(const std::vector<MusicDetailsJob>& jobs) {
  std::string text;
  bool first = true;
  for (const MusicDetailsJob& job : jobs) {
    addRow(text, first, {job.persistentID, job.detail.field, job.detail.value});
  }
  return text;
}

}  // namespace orv::MusicManifest

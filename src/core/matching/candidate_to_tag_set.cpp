/*
 * Works out which title and date a chosen candidate gives to a file. The two title functions are
 * independent: one turns placeholder titles into none, the other cuts video notes out of brackets
 * by scanning the title and judging each outermost group as a whole. The date function is a chain
 * of tests that gives up at the first one that fails, and reads the years only once the album is
 * known to change.
 */
#include "matching/candidate_to_tag_set.h"

#include <algorithm>
#include <vector>

#include "support/regex.h"
#include "support/text.h"
#include "textkeys/album_disc_text.h"
#include "textkeys/album_menu_keys.h"
#include "textkeys/version_kinds.h"

namespace orv::CandidateToTagSet {
namespace {

bool isOpening(const std::string& ch) {
  return ch == "(" || ch == "[";
}

bool isClosing(const std::string& ch) {
  return ch == ")" || ch == "]";
}

// A complete bracket group (brackets included) stays unless it names a video
// note and no version kind.
bool keepsGroup(const std::string& group) {
  // Digits, blanks and punctuation end a run, so "(Official-Video 2)" gives "official" and
  // "video". Runs are compared as whole words: "(Videos)" holds no video note and stays.
  std::vector<std::string> runs;
  std::string run;
  for (const std::string& ch : text::characters(text::lowercased(group))) {
    if (text::isLetter(text::firstScalar(ch))) {
      run += ch;
    } else if (!run.empty()) {
      runs.push_back(std::move(run));
      run.clear();
    }
  }
  if (!run.empty()) runs.push_back(std::move(run));
  const bool namesVideo = std::any_of(
      runs.begin(), runs.end(), [](const std::string& r) { return videoNoteWords().contains(r); });
  return !namesVideo || !ShazamPrimaryRules::versionKinds(group).empty();
}

const Regex& whiteSpaceRun() {
  static const Regex regex("\\s{2,}");
  return regex;
}

}  // namespace

const std::set<std::string>& videoNoteWords() {
  static const std::set<std::string> words = {
      "video",       "videoclip",  "clip",       "mv",         "promo",
      "promotional", "visualizer", "visualiser", "musikvideo", "film",
      "screen",      "footage",    "dvd",        "making",     "official"};
  return words;
}

std::optional<std::string> songTitle(const std::optional<std::string>& title) {
  if (!title) return std::nullopt;
  const std::vector<std::string> parts = text::split(*title, " / ");
  // One part that is a real name is enough to go on: "[untitled] / Song" passes this test, and the
  // whole title, not its parts, is then judged below.
  if (parts.size() >= 2 && std::all_of(parts.begin(), parts.end(), [](const std::string& part) {
        return !ReleaseGroupRef::albumName(part);
      })) {
    return std::nullopt;
  }
  return ReleaseGroupRef::albumName(title);
}

std::optional<std::string> videoSongTitle(const std::optional<std::string>& title) {
  if (!title) return std::nullopt;
  // A title without an opening bracket returns exactly as given, its blanks not trimmed or
  // collapsed.
  if (title->find_first_of("([") == std::string::npos) return title;
  std::string out;
  std::string group;
  int depth = 0;
  for (const std::string& ch : text::characters(*title)) {
    if (isOpening(ch)) {
      ++depth;
      group += ch;
    } else if (isClosing(ch)) {
      // A closing bracket with nothing open is ordinary text; counting it would take the depth
      // below zero.
      if (depth == 0) {
        out += ch;
        continue;
      }
      group += ch;
      // In "Song (a [b] c)" the depth runs 1, 2, 1 and the group is judged at the last bracket,
      // with "[b]" inside it. Round and square brackets share one count, so "(a]" also closes.
      if (depth == 1) {
        if (keepsGroup(group)) out += group;
        group.clear();
        depth = 0;
      } else {
        --depth;
      }
    } else if (depth > 0) {
      group += ch;
    } else {
      out += ch;
    }
  }
  out += group;  // a group left open stays as written
  // A group cut from the middle leaves the blanks of both sides: "Song (Video) Two" becomes "Song
  // Two" and then "Song Two".
  const std::string cleaned = text::trimBlanks(whiteSpaceRun().replaceAll(out, " "));
  if (cleaned.empty()) return title;
  return cleaned;
}

std::optional<std::string> movedAlbumDate(const Candidate& candidate, const TagSet& current,
                                          const std::optional<std::string>& landingAlbum) {
  const std::optional<std::string> landing = text::trimmedNonEmpty(landingAlbum);
  if (!landing) return std::nullopt;
  const std::optional<std::string> groupTitle = text::trimmedNonEmpty(candidate.releaseGroupTitle);
  if (!groupTitle || !text::canonicallyEqual(*groupTitle, *landing)) return std::nullopt;
  const std::string landingKey = AlbumMenu::fold(landing);
  const std::string currentKey = AlbumMenu::fold(current.album);
  // A file without an album has an empty key and counts as changing album.
  if (!currentKey.empty() && currentKey == landingKey) return std::nullopt;
  // A file album that is the landing album plus a disc part is the same album, so its date stays.
  if (const auto split = AlbumDiscText::fileSplit(current)) {
    const std::string baseKey = AlbumMenu::fold(split->album);
    if (!baseKey.empty() && baseKey == landingKey) return std::nullopt;
  }
  if (candidate.matchSource == Candidate::MatchSource::discogsText) return std::nullopt;
  const std::optional<std::string> date = text::trimmedNonEmpty(candidate.releaseDate);
  const std::optional<std::int64_t> year = TagNormalization::year(date);
  if (!year) return std::nullopt;
  std::optional<std::int64_t> fileYear = TagNormalization::year(current.releaseDate);
  if (!fileYear) fileYear = current.year;
  // A file with no year in either field differs from any candidate year, so it gets the date. The
  // whole date text is returned, not just the year compared here.
  if (fileYear == year) return std::nullopt;
  return date;
}

}  // namespace orv::CandidateToTagSet

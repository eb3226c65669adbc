/*
 * Turns the text of script answers into records, without state and without calling Music.
 * Malformed lines are skipped, and an answer that cannot be read gives the value that stands for
 * failure or nothing done. The two list readers share nonEmptyLines, which also removes the empty
 * piece a closing line feed leaves.
 */
#include "musicbridge/music_answers.h"

#include <algorithm>

#include "support/numbers.h"
#include "support/text.h"

namespace orv::MusicAnswers {
namespace {

std::vector<std::string> nonEmptyLines(const std::string& answer) {
  std::vector<std::string> lines = text::split(answer, "\n");
  std::erase_if(lines, [](const std::string& line) { return line.empty(); });
  return lines;
}

}  // namespace

std::optional<std::vector<MusicLibraryTrack>> libraryTracks(
    const std::optional<std::string>& answer) {
  if (!answer) return std::nullopt;
  std::vector<MusicLibraryTrack> tracks;
  for (const std::string& line : nonEmptyLines(*answer)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string id = line.substr(0, tab);
    std::string path = line.substr(tab + 1);
    if (id.empty() || path.empty()) continue;
    // The record takes the path first, the reverse of the order in the line.
    tracks.push_back({std::move(path), std::move(id)});
  }
  return tracks;
}

std::int64_t artworkCount(const std::optional<std::string>& answer) {
  const auto count = numbers::parseInt(answer.value_or(""));
  return count ? std::max<std::int64_t>(*count, 0) : 0;
}

std::set<std::string> appliedIDs(const std::optional<std::string>& answer) {
  if (!answer) return {};
  const auto lines = nonEmptyLines(*answer);
  return {lines.begin(), lines.end()};
}

MusicRevealResult revealResult(const std::optional<std::string>& answer) {
  // An absent answer compares unequal to both texts and so falls through to unreachable.
  if (answer == "revealed") return MusicRevealResult::revealed;
  if (answer == "none") return MusicRevealResult::notInLibrary;
  return MusicRevealResult::unreachable;
}

MusicAdded added(const std::optional<std::string>& answer) {
  // A default record means unreachable here, so the default of its result field must stay that.
  if (!answer) return {};
  const std::vector<std::string> fields = text::split(*answer, "\t");
  // Taking the first field relies on split giving at least one, even for an empty answer.
  if (fields.front() == "revealed") {
    MusicAdded result{MusicRevealResult::revealed, {}, {}};
    if (fields.size() > 1) result.persistentID = fields[1];
    if (fields.size() > 2) result.musicPath = fields[2];
    return result;
  }
  if (fields.front() == "none") return {MusicRevealResult::notInLibrary, {}, {}};
  return {};
}

}  // namespace orv::MusicAnswers

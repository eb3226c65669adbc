#pragma once

#include <optional>
#include <string>
#include <vector>

// The test that sets aside review rows which look like something other than
// music (ringtones, voice memos, sound effects, short alarm clips), from the
// file name, the title, the other tags, a few facts of the row and the
// playing time. Pure: no look-ups, no state.
namespace orv::NonMusicHeuristic {

struct Input {
  std::string filenameStem;  // the file name without its extension
  std::optional<std::string> title;
  std::optional<std::string> artist;
  std::optional<std::string> album;
  std::optional<std::string> albumArtist;
  bool hasOptions = false;     // the row has match options
  bool hasShazamHint = false;  // the row carries a recognition hint
  bool hasDiff = false;        // the proposal changes a tag
  bool addsArtwork = false;    // the proposal adds a cover
  std::optional<double> durationSeconds;

  friend bool operator==(const Input&, const Input&) = default;
};

struct Verdict {
  // Absent for a row that is not flagged; otherwise why it was.
  std::optional<std::string> reason;

  static Verdict notFlagged() { return {}; }
  static Verdict flagged(std::string reason) { return {std::move(reason)}; }
  bool isFlagged() const { return reason.has_value(); }
  friend bool operator==(const Verdict&, const Verdict&) = default;
};

Verdict classify(const Input& input);

// The text folded (diacritics removed, lower case) and cut into runs of ASCII
// letters and digits.
std::vector<std::string> foldTokens(const std::optional<std::string>& text);

// True when the phrase's tokens occur one after another in `tokens`.
bool contains(const std::vector<std::string>& phrase, const std::vector<std::string>& tokens);

}  // namespace orv::NonMusicHeuristic

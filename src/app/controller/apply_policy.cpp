#include "controller/apply_policy.h"

#include <set>
#include <vector>

#include "recognition/artist_comparisons.h"
#include "recognition/title_comparisons.h"
#include "support/numbers.h"
#include "support/text.h"

namespace orv::ApplyPolicy {

namespace {

std::string count(std::int64_t n) {
  return numbers::format(n);
}

// Characters in their composed form, so that equal means canonically equal.
std::vector<std::string> composedCharacters(std::string_view s) {
  std::vector<std::string> result = text::characters(s);
  for (std::string& c : result) c = text::nfc(c);
  return result;
}

// The artist key without its spaces.
std::string squeezed(std::string_view key) {
  std::string result;
  for (char c : key) {
    if (c != ' ') result += c;
  }
  return result;
}

}  // namespace

std::string undoHelp(std::int64_t songs, const std::optional<std::string>& applied,
                     std::int64_t earlier) {
  std::string help = "Undo the last applied change (" + count(songs) + " song";
  if (songs != 1) help += "s";
  if (applied) help += ", applied " + *applied;
  help += ")";
  if (earlier > 0) {
    help += ".  " + count(earlier) + " earlier change";
    if (earlier != 1) help += "s";
    help += " can be undone after it";
  }
  return help;
}

std::string undoLine(std::int64_t restored, std::int64_t of) {
  if (of == 1) return "Undid the last applied change.";
  if (restored == of) return "Undid the last applied change (" + count(of) + " songs).";
  return "Undid " + count(restored) + " of " + count(of) + " songs in the last applied change.";
}

std::string stoppedUndoLine(std::int64_t restored, std::int64_t of) {
  return "Stopped: undid " + count(restored) + " of " + count(of) +
         " songs in the last applied change.  Undo again puts back the rest.";
}

std::string progressTitle(bool undo, std::int64_t songs) {
  return std::string(undo ? "Undoing " : "Applying ") + count(songs) + " songs\u2026";
}

std::string setAsideInfo(std::int64_t songs, std::int64_t earlier) {
  std::string info;
  if (songs == 1) {
    info = "Undo keeps offering this change until the song can go back.  Choose " +
           std::string(leaveAsIs) + " to keep the song as it is now";
  } else {
    info = "Undo keeps offering this change until these " + count(songs) +
           " songs can go back.  Choose " + std::string(leaveAsIs) +
           " to keep them as they are now";
  }
  if (earlier <= 0) {
    info += " and stop offering this change.";
  } else if (earlier == 1) {
    info += "; Undo then moves on to the earlier change.";
  } else {
    info += "; Undo then moves on to the " + count(earlier) + " earlier changes.";
  }
  return info;
}

std::string putBackRestartLine(std::int64_t unrecorded, std::int64_t of) {
  if (of == 1) return "Put back - restart Orvellion to update the undo history for this file.";
  return "Put back - restart Orvellion to update the undo history for " + count(unrecorded) +
         " of these files.";
}

std::string setAsideLine(std::int64_t songs) {
  if (songs == 1) return "Left 1 song as it is now; Undo no longer offers it.";
  return "Left " + count(songs) + " songs as they are now; Undo no longer offers them.";
}

Confirmation earlierUndoConfirm(std::int64_t songs, const std::optional<std::string>& applied) {
  const bool one = songs == 1;
  Confirmation confirmation;
  confirmation.title =
      applied ? "Undo the change applied " + *applied + "?" : "Undo the last applied change?";
  confirmation.info = (one ? std::string("1 song goes") : count(songs) + " songs go") +
                      " back to how " + (one ? "it was" : "they were") +
                      " before that change.  It was applied before Orvellion last opened, so " +
                      (one ? "the song" : "these songs") + " may not be in the list.";
  confirmation.button = "Undo";
  return confirmation;
}

bool misspelledFileArtist(const std::optional<std::string>& entryTitle,
                          const std::optional<std::string>& entryArtist,
                          const std::optional<std::string>& fileTitle,
                          const std::optional<std::string>& fileArtist,
                          const std::optional<std::string>& heardTitle,
                          const std::optional<std::string>& heardArtist) {
  if (!ShazamPrimaryRules::sameTitle(entryTitle, fileTitle)) return false;
  if (!ShazamPrimaryRules::sameTitle(heardTitle, fileTitle)) return false;
  // artistKey folds diacritics, reads " / " and "&" as " and " and makes the
  // comparison key.
  const std::string fileKey = squeezed(ShazamPrimaryRules::artistKey(fileArtist));
  std::set<std::string> heardNames;
  for (const std::string& name :
       ShazamPrimaryRules::creditNames(ShazamPrimaryRules::artistKey(heardArtist))) {
    heardNames.insert(squeezed(name));
  }
  if (text::characterCount(fileKey) < 5) return false;
  for (const std::string& name :
       ShazamPrimaryRules::creditNames(ShazamPrimaryRules::artistKey(entryArtist))) {
    const std::string key = squeezed(name);
    if (text::characterCount(key) < 5 || heardNames.empty() || !heardNames.contains(key)) {
      continue;
    }
    if (oneEditApart(key, fileKey)) return true;
  }
  return false;
}

bool oneEditApart(std::string_view a, std::string_view b) {
  const std::vector<std::string> x = composedCharacters(a);
  const std::vector<std::string> y = composedCharacters(b);
  if (x.size() == y.size()) {
    std::vector<std::size_t> differ;
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (x[i] != y[i]) differ.push_back(i);
      if (differ.size() > 2) return false;
    }
    if (differ.size() <= 1) return true;
    const std::size_t i = differ[0];
    return differ[1] == i + 1 && x[i] == y[i + 1] && x[i + 1] == y[i];
  }
  const std::vector<std::string>& s = x.size() < y.size() ? x : y;
  const std::vector<std::string>& l = x.size() < y.size() ? y : x;
  if (l.size() - s.size() != 1) return false;
  std::size_t i = 0;
  while (i < s.size() && s[i] == l[i]) ++i;
  for (std::size_t j = i; j < s.size(); ++j) {
    if (s[j] != l[j + 1]) return false;
  }
  return true;
}

}  // namespace orv::ApplyPolicy

/*
 * Flags a row as something other than music from the words in its file name and title. classify
 * first lets go of rows with an artist, album or album artist and of names with a musical word,
 * and only then looks for suspicious words, some of which need a short playing time as well.
 * foldTokens prepares both texts, so the word tables must hold lower-case ASCII without
 * diacritics.
 */
#include "recognition/non_music_heuristic.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "support/numbers.h"
#include "support/text.h"

namespace orv::NonMusicHeuristic {

namespace {

// Whole tokens are compared, so a plural or a compound such as "ringtones" is not matched by
// "ringtone".
const std::set<std::string> kUnambiguousTokens = {"ringtone",  "notification", "notif",
                                                  "voicemail", "voicememo",    "dtmf",
                                                  "sfx",       "foley",        "testtone"};

// Each phrase has exactly two words; classify builds its reason from the first two.
const std::vector<std::vector<std::string>> kUnambiguousPhrases = {
    {"voice", "memo"},    {"ring", "tone"},        {"test", "tone"},    {"sound", "effect"},
    {"new", "recording"}, {"screen", "recording"}, {"audio", "message"}};

// These words also occur in song titles, so on their own they count only together with a short,
// known playing time.
const std::set<std::string> kAmbiguousTokens = {"alarm",     "alarms",     "alert",  "beep",
                                                "beeps",     "chime",      "chimes", "buzzer",
                                                "recording", "recordings", "memo",   "dictation"};

// One word from this table or the next clears the row, even beside an unambiguous token: "ringtone
// remix" is not flagged.
const std::set<std::string> kMusicContextTokens = {
    "live",    "remix",    "remixes",      "remaster", "remastered", "mix",
    "edit",    "acoustic", "instrumental", "cover",    "session",    "sessions",
    "version", "versions", "dub",          "radio",    "extended",   "demo",
    "feat",    "ft",       "featuring",    "karaoke",  "unplugged",  "bootleg"};

const std::set<std::string> kStructuralVeto = {
    "intro",    "outro",      "interlude", "skit",  "prelude",  "reprise",  "snippet",
    "hidden",   "bonus",      "movement",  "mvt",   "prologue", "epilogue", "bridge",
    "untitled", "track",      "segue",     "coda",  "vamp",     "overture", "theme",
    "fanfare",  "transition", "finale",    "medley"};

constexpr double kClipSeconds = 30;
constexpr double kClipSecondsWithFacts = 20;

bool hasText(const std::optional<std::string>& s) {
  return s && !text::trim(*s).empty();
}

// The first word of `words` in `table`, in ascending text order.
std::optional<std::string> firstIn(const std::set<std::string>& words,
                                   const std::set<std::string>& table) {
  // A set iterates in sorted order, so the word named in the reason does not depend on its place
  // in the name: "beep alarm" gives "alarm".
  for (const std::string& word : words) {
    if (table.contains(word)) return word;
  }
  return std::nullopt;
}

// An unknown, zero or negative length is not short; a length equal to the limit is.
bool within(const std::optional<double>& d, double limit) {
  return d && *d > 0 && *d <= limit;
}

// Rounding happens after the limit was tested, so a clip of 29.7 seconds is reported as 30.
std::string clipText(double seconds, const std::string& word) {
  return "a " + numbers::format(static_cast<std::int64_t>(std::round(seconds))) + "s clip named " +
         word;
}

}  // namespace

std::vector<std::string> foldTokens(const std::optional<std::string>& s) {
  std::vector<std::string> tokens;
  if (!s) return tokens;
  const std::string folded = text::lowercased(text::fold(*s, {.diacriticInsensitive = true}));
  std::string run;
  for (const char c : folded) {
    // Every other byte ends a run, including the bytes of letters that folding left outside ASCII.
    // "Ring-Tone_02" gives "ring", "tone" and "02".
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      run += c;
    } else if (!run.empty()) {
      tokens.push_back(std::move(run));
      run.clear();
    }
  }
  if (!run.empty()) tokens.push_back(std::move(run));
  return tokens;
}

bool contains(const std::vector<std::string>& phrase, const std::vector<std::string>& tokens) {
  // std::search finds an empty phrase at the start of any list, so it is ruled out first.
  return !phrase.empty() &&
         std::search(tokens.begin(), tokens.end(), phrase.begin(), phrase.end()) != tokens.end();
}

Verdict classify(const Input& in) {
  if (hasText(in.artist) || hasText(in.album) || hasText(in.albumArtist)) {
    return Verdict::notFlagged();
  }
  const std::vector<std::string> stem = foldTokens(in.filenameStem);
  const std::vector<std::string> titleWords = foldTokens(in.title);
  std::set<std::string> all(stem.begin(), stem.end());
  all.insert(titleWords.begin(), titleWords.end());
  if (firstIn(all, kMusicContextTokens) || firstIn(all, kStructuralVeto)) {
    return Verdict::notFlagged();
  }

  const auto token = firstIn(all, kUnambiguousTokens);
  std::optional<std::string> phrase;
  for (const auto& words : kUnambiguousPhrases) {
    // File name and title are searched apart, so a phrase cannot begin in one and end in the
    // other.
    if (contains(words, stem) || contains(words, titleWords)) {
      phrase = words[0] + " " + words[1];
      break;
    }
  }
  const auto soft = firstIn(all, kAmbiguousTokens);
  // Any of these facts suggests a real song and makes the tests below stricter.
  const bool facts = in.hasOptions || in.hasShazamHint || in.hasDiff || in.addsArtwork;
  const auto& d = in.durationSeconds;

  if (token || phrase) {
    const std::string& word = token ? *token : *phrase;
    // Without such facts the name is enough, whatever the playing time.
    if (!facts) return Verdict::flagged("the name looks like a " + word);
    if (within(d, kClipSeconds)) return Verdict::flagged(clipText(*d, word));
    return Verdict::notFlagged();
  }
  // A 25-second "alarm" is flagged without facts (limit 30) but not with them (limit 20).
  if (soft && within(d, facts ? kClipSecondsWithFacts : kClipSeconds)) {
    return Verdict::flagged(clipText(*d, *soft));
  }
  return Verdict::notFlagged();
}

}  // namespace orv::NonMusicHeuristic

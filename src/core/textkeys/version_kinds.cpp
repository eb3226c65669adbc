#include "textkeys/version_kinds.h"

#include <algorithm>
#include <vector>

#include "support/text.h"
#include "textkeys/candidate_text_keys.h"

namespace orv::ShazamPrimaryRules {
namespace {

struct LanguageWord {
  std::string_view word;
  std::string_view language;
};

constexpr std::array<LanguageWord, 18> languageWords = {{
    {"spanish", "spanish"},
    {"español", "spanish"},
    {"espanol", "spanish"},
    {"castellano", "spanish"},
    {"german", "german"},
    {"deutsch", "german"},
    {"deutsche", "german"},
    {"french", "french"},
    {"français", "french"},
    {"francais", "french"},
    {"italian", "italian"},
    {"italiano", "italian"},
    {"japanese", "japanese"},
    {"portuguese", "portuguese"},
    {"português", "portuguese"},
    {"portugues", "portuguese"},
    {"dutch", "dutch"},
    {"english", "english"},
}};

constexpr std::array<std::string_view, 7> versionNouns = {"version",  "vocal",   "vocals", "lyrics",
                                                          "language", "versión", "fassung"};

constexpr std::array<std::string_view, 3> languagePrepositions = {"in", "en", "auf"};

template <std::size_t N>
bool isOneOf(const std::string& word, const std::array<std::string_view, N>& words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// Lower-cased and composed, so that a decomposed accent compares equal.
std::string lowerComposed(std::string_view s) {
  return text::nfc(text::lowercased(s));
}

// The runs of letters of a text, in order.
std::vector<std::string> letterRuns(std::string_view s) {
  std::vector<std::string> runs;
  std::string run;
  for (const std::string& ch : text::characters(s)) {
    if (text::isLetter(text::firstScalar(ch))) {
      run += ch;
    } else if (!run.empty()) {
      runs.push_back(std::move(run));
      run.clear();
    }
  }
  if (!run.empty()) runs.push_back(std::move(run));
  return runs;
}

bool isOpening(const std::string& ch) {
  return ch == "(" || ch == "[";
}

bool isClosing(const std::string& ch) {
  return ch == ")" || ch == "]";
}

// What the brackets of a lower-case title hold, each bracket read as a blank.
std::string bracketText(std::string_view lowered) {
  std::string out;
  int depth = 0;
  for (const std::string& ch : text::characters(lowered)) {
    if (isOpening(ch)) {
      ++depth;
      out += ' ';
    } else if (isClosing(ch)) {
      depth = std::max(0, depth - 1);
      out += ' ';
    } else if (depth > 0) {
      out += ch;
    }
  }
  return out;
}

// The completed top-level bracket groups of a lower-case title, in order.
std::vector<std::string> topLevelGroups(std::string_view lowered) {
  std::vector<std::string> groups;
  std::string buffer;
  int depth = 0;
  for (const std::string& ch : text::characters(lowered)) {
    if (isOpening(ch)) {
      if (depth == 0) buffer.clear();
      ++depth;
    } else if (isClosing(ch)) {
      if (depth > 1) {
        --depth;
      } else if (depth == 1) {
        groups.push_back(buffer);
        depth = 0;
      }
    } else if (depth > 0) {
      buffer += ch;
    }
  }
  return groups;
}

}  // namespace

VersionKinds versionKinds(const std::optional<std::string>& title) {
  if (!title) return {};
  const std::string brackets = bracketText(lowerComposed(*title));
  VersionKinds kinds;
  for (std::string_view word : versionWords) {
    if (text::contains(brackets, word)) kinds.emplace(word);
  }
  kinds.merge(languageKinds(brackets));
  return kinds;
}

VersionKinds languageKinds(std::string_view input) {
  const std::vector<std::string> words = letterRuns(text::nfc(input));
  VersionKinds kinds;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const auto row = std::find_if(languageWords.begin(), languageWords.end(),
                                  [&](const LanguageWord& w) { return w.word == words[i]; });
    if (row == languageWords.end()) continue;
    const bool nounFollows = i + 1 < words.size() && isOneOf(words[i + 1], versionNouns);
    const bool prepositionLeads = i > 0 && isOneOf(words[i - 1], languagePrepositions);
    if (nounFollows || prepositionLeads) kinds.insert(std::string(row->language) + " version");
  }
  return kinds;
}

VersionKinds noteKinds(const std::optional<std::string>& note) {
  if (!note || note->empty()) return {};
  const std::string spaced = " " + text::join(letterRuns(lowerComposed(*note)), " ") + " ";
  VersionKinds kinds;
  for (std::string_view word : noteWords) {
    if (text::contains(spaced, " " + std::string(word) + " ")) kinds.emplace(word);
  }
  return kinds;
}

std::string mixLabel(const std::optional<std::string>& title) {
  if (!title) return {};
  for (const std::string& group : topLevelGroups(text::lowercased(*title))) {
    if (text::contains(group, "mix")) return CandidateSelection::norm(group);
  }
  return {};
}

}  // namespace orv::ShazamPrimaryRules

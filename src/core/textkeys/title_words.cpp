#include "textkeys/title_words.h"

#include <algorithm>

#include "support/text.h"
#include "textkeys/candidate_text_keys.h"

namespace orv::ShazamPrimaryRules {

std::set<std::string> titleWords(const std::optional<std::string>& title) {
  if (!title) return {};
  const std::string trimmed = text::trim(*title);
  if (trimmed.empty()) return {};
  std::string cleaned = CandidateSelection::searchSeedTitle(trimmed);
  if (cleaned.empty()) cleaned = trimmed;
  const std::string folded = text::keyFold(cleaned);

  std::set<std::string> words;
  std::string word;
  for (const std::string& ch : text::characters(folded)) {
    if (text::isAlphanumeric(text::firstScalar(ch))) {
      word += ch;
    } else if (!word.empty()) {
      words.insert(std::move(word));
      word.clear();
    }
  }
  if (!word.empty()) words.insert(std::move(word));
  return words;
}

bool wordSetsAlike(const std::set<std::string>& a, const std::set<std::string>& b) {
  if (a.empty() || b.empty()) return false;
  std::size_t shared = 0;
  for (const std::string& word : a) shared += b.count(word);
  return shared * 3 >= std::max(a.size(), b.size()) * 2;
}

bool titlesAlike(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  return wordSetsAlike(titleWords(a), titleWords(b));
}

}  // namespace orv::ShazamPrimaryRules

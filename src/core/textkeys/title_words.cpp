#include "textkeys/title_words.h"

#include "support/text.h"
#include "textkeys/candidate_text_keys.h"

namespace orv::ShazamPrimaryRules {
std::set<std::string> titleWords(const std::optional<std::string>& title) {
  if (!title) return {};
  const std::string trimmed = text::trim(*title);
  if (trimmed.empty()) return {};
  std::string cleaned = CandidateSelection::searchSeedTitle(trimmed);
  if (cleaned.empty()) cleaned = trimmed;
  const std::string folded =
      text::fold(cleaned, {.caseInsensitive = true, .diacriticInsensitive = true});

  std::set<std::string> words;
  std::string word;
  for (const std::string& ch : text::characters(folded)) {
    if (text::isLetterOrNumber(text::firstScalar(ch))) {
      word += ch;
    } else if (!word.empty()) {
      words.insert(std::move(word));
      word.clear();
    }
  }
  if (!word.empty()) words.insert(std::move(word));
  return words;
}

}  // namespace orv::ShazamPrimaryRules

#include "recognition/artist_filter.h"

#include <algorithm>

#include "recognition/artist_comparisons.h"
#include "support/text.h"
#include "textkeys/candidate_text_keys.h"

namespace orv::CandidateSelection {

namespace {

// The words that join two names inside a credit key, read as "and".
bool joinsNames(const std::string& word) {
  return word == "and" || word == "et" || word == "und" || word == "y";
}

// The recognition key of a credit with every joining word made "and": "Ann &
// Bob", "Ann + Bob", "Ann and Bob" and "Ann et Bob" share a key. A word that
// starts or ends the credit joins nothing and stays.
std::string joinedKey(const std::optional<std::string>& credit) {
  if (!credit) return {};
  const std::string key = ShazamPrimaryRules::artistKey(text::replaceAll(*credit, " + ", " & "));
  std::vector<std::string> words = text::split(key, " ");
  for (std::size_t i = 1; i + 1 < words.size(); ++i) {
    if (joinsNames(words[i])) words[i] = "and";
  }
  return text::join(words, " ");
}

// The keys of the artist as a whole and of its lead artist, without empty ones.
std::vector<std::string> leadKeys(const std::optional<std::string>& credit) {
  std::vector<std::string> keys;
  for (const auto& name : {credit, ShazamPrimaryRules::leadArtist(credit)}) {
    std::string key = joinedKey(name);
    if (!key.empty() && std::find(keys.begin(), keys.end(), key) == keys.end()) {
      keys.push_back(std::move(key));
    }
  }
  return keys;
}

// The names under which the candidate's lead artist may be written.
std::vector<std::optional<std::string>> leadNames(const Candidate& c) {
  std::vector<std::optional<std::string>> names;
  if (!c.artists.empty()) names.emplace_back(c.artists.front());
  names.push_back(c.artistCredit);
  names.push_back(ShazamPrimaryRules::leadArtist(c.artistCredit));
  for (const std::string& alias : c.leadArtistAliases) names.emplace_back(alias);
  return names;
}

bool leadsAgree(const Candidate& c, const std::vector<std::string>& wanted) {
  const std::vector<std::optional<std::string>> names = leadNames(c);
  return std::any_of(names.begin(), names.end(), [&](const auto& name) {
    const std::string key = joinedKey(name);
    return !key.empty() && std::find(wanted.begin(), wanted.end(), key) != wanted.end();
  });
}

bool normKeysAgree(const Candidate& c, const std::string& wanted) {
  if (wanted.empty()) return false;
  const std::string key = c.artists.empty() ? norm(c.artistCredit) : norm(c.artists.front());
  if (key.empty()) return false;
  return key == wanted || (std::min(key.size(), wanted.size()) >= 4 &&
                           (key.find(wanted) != std::string::npos ||
                            wanted.find(key) != std::string::npos));
}

}  // namespace

std::vector<Candidate> filteringByArtist(const std::vector<Candidate>& candidates,
                                         const std::optional<std::string>& artist) {
  const std::string wanted = norm(artist);
  const std::vector<std::string> wantedLeads = leadKeys(artist);
  if (wanted.empty() && wantedLeads.empty()) return candidates;
  std::vector<Candidate> kept;
  for (const Candidate& c : candidates) {
    if (normKeysAgree(c, wanted) || leadsAgree(c, wantedLeads)) kept.push_back(c);
  }
  return kept;
}

}  // namespace orv::CandidateSelection

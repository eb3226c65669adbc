// The catalogue client's look-ups: a recording again by its id, whether two
// names are one artist, and a song's editions on an album it met.

#include "catalogue/lookup_candidates.h"
#include "catalogue/lookup_files_client.h"
#include "catalogue/lookup_keys.h"

namespace orv {

// Rebuilds a candidate by running the song joins its id names again, so it needs no memory of the
// first search. An id that does not parse gives nullopt before any file is read.
std::optional<Candidate> LookupFilesClient::lookupRecording(const std::string& recordingID) {
  const auto id = LookupFilesMapping::RecordingID::parse(recordingID);
  if (!id) return std::nullopt;
  Hits hits;
  for (const std::string& key : id->keys) {
    Hits found = songHits(key, id->titleKey, id->viaAlias);
    hits.insert(hits.end(), found.begin(), found.end());
  }
  // Done even when no recording comes out, so that songEditions can later answer for these albums.
  remember(hits);
  return LookupFilesMapping::recording(*id, hits);
}

// Names match on equal full-name keys, when one is listed as a canonical key of the other, or when
// both share a canonical key. Canonical keys are followed one step, not in chains.
bool LookupFilesClient::artist(const std::string& named, const std::string& hasAlias) {
  const std::string first = LookupKeys::fullNameKey(named);
  const std::string second = LookupKeys::fullNameKey(hasAlias);
  // A name with nothing of a to z or 0 to 9 has an empty key; without this test two such names
  // would count as one artist.
  if (first.empty() || second.empty()) return false;
  if (first == second) return true;
  const std::set<std::string> firstCanonical = canonicalKeys(first);
  const std::set<std::string> secondCanonical = canonicalKeys(second);
  if (firstCanonical.contains(second) || secondCanonical.contains(first)) return true;
  for (const std::string& key : firstCanonical) {
    if (secondCanonical.contains(key)) return true;
  }
  return false;
}

// Answers from memory alone and reads no file: an album that no search or lookupRecording on this
// client has met gives nullopt.
std::optional<AlbumEditions> LookupFilesClient::songEditions(const std::string& releaseGroupID,
                                                             const std::string& title,
                                                             const std::optional<LengthRange>&) {
  if (!releaseGroupID.starts_with(kLookupIDPrefix)) return std::nullopt;
  const std::string group = releaseGroupID.substr(kLookupIDPrefix.size());
  const std::string titleKey = LookupKeys::titleKey(title);
  std::lock_guard lock(mutex_);
  const auto album = albumsSeen_.find(group);
  if (album == albumsSeen_.end()) return std::nullopt;
  const auto dates = songDatesSeen_.find(group);
  if (dates == songDatesSeen_.end()) return std::nullopt;
  const auto date = dates->second.find(titleKey);
  if (date == dates->second.end()) return std::nullopt;
  const auto present = [](const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
  };
  return AlbumEditions{present(album->second.date), {present(date->second)}};
}

}  // namespace orv

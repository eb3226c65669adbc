#include "albums/album_artist_normalization.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "albums/compilation_detection.h"
#include "support/text.h"
#include "textkeys/album_keys.h"
#include "textkeys/artwork_text_keys.h"

namespace orv {
namespace AlbumArtistNormalization {
namespace {

bool isBlank(const std::optional<std::string>& s) {
  return !TagNormalization::trimmedNonEmpty(s).has_value();
}

bool namesGuest(const std::string& name) {
  for (const std::string& word : AlbumKeys::letterNumberRuns(text::lowercased(name))) {
    if (word == "feat" || word == "ft" || word == "featuring") return true;
  }
  return false;
}

bool showsRealCompilation(const Track& track) {
  const std::optional<std::string> credit = track.candidateArtistCredit;
  const std::string trimmedCredit = credit ? text::trim(*credit) : std::string();
  if (!trimmedCredit.empty() && trimmedCredit.find(',') != std::string::npos) return true;
  if (CompilationDetection::isVariousArtistsName(credit)) return true;
  return ArtworkSource::isCompilationCollection(track.albumName) &&
         (isBlank(track.landingAlbum) ||
          ArtworkSource::isCompilationCollection(track.landingAlbum));
}

}  // namespace

Verdict classify(const std::vector<Track>& tracks) {
  // Written forms per artist key, keys in order of first appearance.
  std::vector<std::pair<std::string, std::vector<std::string>>> forms;
  for (const Track& track : tracks) {
    const std::optional<std::string> name = ArtworkSource::primaryArtistName(track.artist);
    if (!name) continue;
    const std::string key = ArtworkSource::artistFoldKey(name);
    if (key.empty()) continue;
    auto it = std::find_if(forms.begin(), forms.end(),
                           [&key](const auto& entry) { return entry.first == key; });
    if (it == forms.end()) {
      forms.push_back({key, {*name}});
    } else {
      it->second.push_back(*name);
    }
  }
  if (forms.empty()) return Verdict::noOpinion();
  if (forms.size() > 1) return Verdict::leave();

  if (std::any_of(tracks.begin(), tracks.end(), showsRealCompilation)) return Verdict::leave();
  if (std::none_of(tracks.begin(), tracks.end(), [](const Track& track) {
        return CompilationDetection::isVariousArtistsName(track.albumArtist);
      })) {
    return Verdict::noOpinion();
  }
  const std::optional<std::string> canonical =
      ArtistVariantDetection::canonicalSpelling(forms.front().second);
  if (!canonical || CompilationDetection::isVariousArtistsName(canonical)) {
    return Verdict::noOpinion();
  }
  return Verdict::rename(*canonical);
}

std::optional<std::string> respelledAlbumArtist(const std::optional<std::string>& albumArtist,
                                                const std::optional<std::string>& artistCredit,
                                                const std::vector<std::string>& artists) {
  const std::optional<std::string> current = TagNormalization::trimmedNonEmpty(albumArtist);
  if (!current) return std::nullopt;
  if (CompilationDetection::isVariousArtistsName(current)) return std::nullopt;
  const std::optional<std::string> credit = TagNormalization::trimmedNonEmpty(artistCredit);
  if (!credit) return std::nullopt;
  const std::string target = AlbumKeys::spacelessArtistKey(current);
  if (target.empty()) return std::nullopt;

  std::vector<std::string> candidates;
  if (std::optional<std::string> primary = ArtworkSource::primaryArtistName(credit)) {
    candidates.push_back(std::move(*primary));
  }
  if (!artists.empty()) {
    const std::optional<std::string> first = TagNormalization::trimmedNonEmpty(artists.front());
    if (first && AlbumKeys::hasCharacterPrefix(*credit, *first)) candidates.push_back(*first);
  }
  for (const std::string& candidate : candidates) {
    if (AlbumKeys::spacelessArtistKey(candidate) != target || namesGuest(candidate)) continue;
    if (text::canonicallyEqual(candidate, *current)) return std::nullopt;
    return candidate;
  }
  return std::nullopt;
}

std::optional<TagSet> stagedProposal(const TagSet& base, const std::string& albumArtist) {
  const std::optional<std::string> current = TagNormalization::trimmedNonEmpty(base.albumArtist);
  const std::string staged = text::trim(albumArtist);
  const bool unchanged =
      (staged.empty() && !current) || (current && text::canonicallyEqual(staged, *current));
  if (unchanged && !base.compilation.value_or(false)) return std::nullopt;
  TagSet proposal = base;
  proposal.albumArtist = albumArtist;
  proposal.compilation.reset();
  return TagNormalization::normalized(proposal);
}

}  // namespace AlbumArtistNormalization

namespace ArtistVariantDetection {

std::vector<Variant> variants(const std::vector<std::string>& forms) {
  struct Counted {
    Variant variant;
    std::string composed;  // NFC: the identity of a form and its sort text
    std::size_t characters = 0;
  };
  std::vector<Counted> counted;
  std::unordered_map<std::string, std::size_t> indexOf;
  for (const std::string& form : forms) {
    std::string spelling = text::trim(form);
    if (spelling.empty()) continue;
    std::string composed = text::nfc(spelling);
    auto [it, inserted] = indexOf.try_emplace(composed, counted.size());
    if (inserted) {
      const std::size_t characters = text::characterCount(spelling);
      counted.push_back({{std::move(spelling), 1}, std::move(composed), characters});
    } else {
      ++counted[it->second].variant.count;
    }
  }
  std::stable_sort(counted.begin(), counted.end(), [](const Counted& a, const Counted& b) {
    if (a.variant.count != b.variant.count) return a.variant.count > b.variant.count;
    if (a.characters != b.characters) return a.characters < b.characters;
    return a.composed < b.composed;  // UTF-8 byte order is scalar order
  });
  std::vector<Variant> result;
  result.reserve(counted.size());
  for (Counted& entry : counted) result.push_back(std::move(entry.variant));
  return result;
}

std::optional<std::string> canonicalSpelling(const std::vector<std::string>& forms) {
  std::vector<Variant> found = variants(forms);
  if (found.empty()) return std::nullopt;
  return std::move(found.front().spelling);
}

}  // namespace ArtistVariantDetection
}  // namespace orv

/*
 * Takes each Music operation through one pass: MusicScripts supplies the script, the bridge runs
 * it, and MusicAnswers turns the optional text that returns into a result. run drops the bridge's
 * failure reason, so the readers see a failed script as an absent answer. The two bulk operations
 * go through runWithManifest, which writes their jobs to a file and gives the script its path.
 */
#include "musicbridge/apple_music_sync.h"

#include "musicbridge/music_answers.h"
#include "musicbridge/music_manifest.h"
#include "musicbridge/music_scripts.h"
#include "musicbridge/private_temp_folder.h"

namespace orv {

// The bridge is held by reference and must outlive this object.
AppleMusicSync::AppleMusicSync(MusicBridge& bridge, std::string temporaryBase)
    : bridge_(bridge), temporaryBase_(std::move(temporaryBase)) {}

std::string AppleMusicSync::defaultTemporaryBase() {
  return PrivateTempFolder::defaultBase();
}

std::optional<std::string> AppleMusicSync::run(const std::string& script) {
  // Why a script failed is never shown or recorded: the callers explain a
  // failure by the permission state alone.
  return bridge_.run(script).text;
}

template <typename ScriptFor>
std::optional<std::string> AppleMusicSync::runWithManifest(std::string_view prefix,
                                                           const std::string& text,
                                                           ScriptFor scriptFor) {
  // Without manifest text neither a folder nor a script is made, and the caller reads the absent
  // answer as nothing applied.
  if (text.empty()) return std::nullopt;
  auto folder = PrivateTempFolder::make(temporaryBase_);
  if (!folder) return std::nullopt;
  const auto manifest = folder->write(MusicManifest::fileName(prefix), text);
  if (!manifest) return std::nullopt;
  // The call blocks until Music has answered, and the folder is a local that lives until then.
  // Handing the script to something that returns earlier would remove the manifest while it is
  // still needed.
  return run(scriptFor(*manifest));
  // The folder, and the manifest in it, go here.
}

std::optional<std::vector<AppleMusicSync::LibraryTrack>> AppleMusicSync::libraryTracks() {
  return MusicAnswers::libraryTracks(run(MusicScripts::libraryIndex()));
}

std::int64_t AppleMusicSync::applyArtworks(const std::vector<ArtworkJob>& jobs) {
  if (jobs.empty()) return 0;
  const auto answer =
      runWithManifest(MusicManifest::artworkPrefix, MusicManifest::artworkText(jobs),
                      [](const std::string& path) { return MusicScripts::artwork(path); });
  return MusicAnswers::artworkCount(answer);
}

std::set<std::string> AppleMusicSync::applyDetails(const std::vector<DetailsJob>& jobs) {
  if (jobs.empty()) return {};
  const auto answer =
      runWithManifest(MusicManifest::detailsPrefix, MusicManifest::detailsText(jobs),
                      [](const std::string& path) { return MusicScripts::details(path); });
  return MusicAnswers::appliedIDs(answer);
}

AppleMusicSync::RevealResult AppleMusicSync::reveal(
    const std::string& filePath, const std::optional<std::string>& rememberedID) {
  // An absent remembered ID travels to the script as empty text.
  return MusicAnswers::revealResult(run(MusicScripts::reveal(filePath, rememberedID.value_or(""))));
}

AppleMusicSync::Added AppleMusicSync::addAndReveal(const std::string& filePath) {
  return MusicAnswers::added(run(MusicScripts::addAndReveal(filePath)));
}

MusicReach::Permission AppleMusicSync::permission() {
  return bridge_.permission();
}

}  // namespace orv

#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "musicbridge/music_bridge.h"
#include "musicbridge/music_reach.h"
#include "musicbridge/music_records.h"

namespace orv {

// The operations that talk to the Music application. Each builds one script
// (MusicScripts), runs it through the bridge and reads its answer
// (MusicAnswers). Bulk work travels in a manifest file written into a
// private temporary folder just before the script runs and removed, with the
// folder, right after it, whatever Music answered.
//
// Every operation blocks until Music has answered: call them off the
// interface thread. None raises; a failure shows in the result. The object
// keeps no state beyond its collaborators, and overlapping calls never share
// a file.
class AppleMusicSync {
 public:
  using RevealResult = MusicRevealResult;
  using Added = MusicAdded;
  using LibraryTrack = MusicLibraryTrack;
  using ArtworkJob = MusicArtworkJob;
  using DetailsJob = MusicDetailsJob;

  // `temporaryBase` is where the private folders of the manifests are made.
  explicit AppleMusicSync(MusicBridge& bridge, std::string temporaryBase = defaultTemporaryBase());
  static std::string defaultTemporaryBase();

  // False where no Music application exists (the commands stay hidden).
  bool available() const { return bridge_.available(); }
  // Where private temporary folders are made.
  const std::string& temporaryBase() const { return temporaryBase_; }

  // Every file track whose location Music could read, in Music's order;
  // absent when Music gave no answer.
  std::optional<std::vector<LibraryTrack>> libraryTracks();
  // The number of tracks whose picture Music set (0 when none could be).
  std::int64_t applyArtworks(const std::vector<ArtworkJob>& jobs);
  // The persistent IDs of the tracks that took at least one property.
  std::set<std::string> applyDetails(const std::vector<DetailsJob>& jobs);
  // Shows the track of the file, or else of the remembered persistent ID.
  RevealResult reveal(const std::string& filePath, const std::optional<std::string>& rememberedID);
  // Adds the file to the library and shows the new track.
  Added addAndReveal(const std::string& filePath);
  // Whether this application may drive Music (never prompts).
  MusicReach::Permission permission();

 private:
  // Writes the manifest and runs the script made for its path; absent when
  // the manifest could not be written or Music gave no answer.
  template <typename ScriptFor>
  std::optional<std::string> runWithManifest(std::string_view prefix, const std::string& text,
                                             ScriptFor scriptFor);
  std::optional<std::string> run(const std::string& script);

  MusicBridge& bridge_;
  std::string temporaryBase_;
};

}  // namespace orv

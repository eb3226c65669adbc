#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "musicbridge/music_bridge.h"
#include "testlib/memory_tag_engine.h"

namespace orv::test {

// A Music application for the tests of the Music bridge and its callers. It
// reads every script back against the stored script texts (a text that is
// none of them, or whose values do not stay inside their string literals,
// fails as a script that does not compile) and answers as Music would:
//
//   library index  "ID<TAB>location<LF>" per track whose location is readable
//   artwork        reads the manifest file, sets each listed track's picture
//                  from the image file, answers the count
//   details        reads the manifest file, sets the properties on the tags
//                  of each track's file on `disk`, answers the applied IDs
//   reveal         "revealed" / "none"; no answer when the file is not on disk
//   add            "none" for refused files (FLAC by default), else a new
//                  track, in place or on a copy in the copy folder:
//                  "revealed<TAB>ID<TAB>location"
//
// Tracks' files live on `disk` (tags) and, for pictures and manifests, on the
// real file system. Every run is logged. Safe to use from any thread.
class ScriptedMusicApp : public MusicBridge {
 public:
  enum class Script { libraryIndex, artwork, details, reveal, addAndReveal };

  struct Track {
    std::string persistentID;
    std::string location;
    bool locationReadable = true;
    std::vector<std::uint8_t> picture;  // what Music was last given; empty: none
  };

  // A script as read back: which one, and the values of its literals.
  struct ReadBack {
    Script script;
    std::vector<std::string> values;
  };

  // A manifest as Music found it while the script ran.
  struct Manifest {
    Script script;
    std::string path;
    std::string text;
    unsigned fileMode = 0;
    unsigned folderMode = 0;
  };

  explicit ScriptedMusicApp(MemoryTagEngine& disk);

  void addTrack(Track track);
  std::vector<Track> tracks() const;
  std::optional<Track> track(const std::string& persistentID) const;

  // Added files become copies in `folder` (their tags copied on disk); an
  // empty folder keeps them in place.
  void copyAddedFilesInto(std::string folder);
  // Which added files Music adds nothing for; by default FLAC files.
  void refuseToAdd(std::function<bool(const std::string&)> refuses);
  // Replaces Music's own answer to every run of `script` (absent: no
  // answer); Music then does nothing else for it.
  void answer(Script script, std::optional<std::string> text);
  void setPermission(MusicReach::Permission permission);

  std::vector<ReadBack> runs() const;
  std::vector<Manifest> manifests() const;
  std::vector<std::string> revealedIDs() const;

  bool available() const override { return true; }
  Answer run(const std::string& script) override;
  MusicReach::Permission permission() override;

  // The script and its literal values; absent when the text is none of the
  // five scripts with each value confined to its string literal.
  static std::optional<ReadBack> readBack(const std::string& script);

 private:
  Answer answerTo(const ReadBack& script);
  Answer libraryIndex() const;
  Answer artwork(const std::string& manifestPath);
  Answer details(const std::string& manifestPath);
  Answer reveal(const std::string& path, const std::string& rememberedID);
  Answer addAndReveal(const std::string& path);
  std::optional<std::string> manifest(Script script, const std::string& path);
  Track* find(const std::string& persistentID);

  MemoryTagEngine& disk_;
  mutable std::mutex mutex_;
  std::vector<Track> tracks_;
  std::string copyFolder_;
  std::function<bool(const std::string&)> refuses_;
  std::map<Script, std::optional<std::string>> answers_;
  MusicReach::Permission permission_ = MusicReach::Permission::granted;
  std::vector<ReadBack> runs_;
  std::vector<Manifest> manifests_;
  std::vector<std::string> revealed_;
  std::uint64_t nextID_ = 0xC0FFEE0000000001ULL;
};

}  // namespace orv::test

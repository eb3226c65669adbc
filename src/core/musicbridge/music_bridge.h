#pragma once

#include <optional>
#include <string>

#include "musicbridge/music_reach.h"

namespace orv {

// The one channel to the Music application: runs a script text and hands
// back what the script returned. Every call blocks until Music has answered,
// so callers run it off the interface thread. AppleMusicSync builds the
// scripts and reads the answers; a bridge only carries them.
class MusicBridge {
 public:
  struct Answer {
    // The text the script returned; absent when there is no usable answer
    // (the script did not compile or run, Music raised an error, or the
    // result had no text).
    std::optional<std::string> text;
    // Why there is no answer, for a reader of the bridge alone: the
    // operations never show or record it.
    std::string failure;
  };

  virtual ~MusicBridge() = default;

  // False where no Music application can exist: the commands that need it
  // are then left out of the interface.
  virtual bool available() const = 0;
  virtual Answer run(const std::string& script) = 0;
  // Whether this application may drive Music, asked without prompting.
  virtual MusicReach::Permission permission() = 0;
};

// The bridge on Linux, where neither the Music application nor its scripting
// exists: every script fails at once and the permission is unknown.
class LinuxMusicBridge final : public MusicBridge {
 public:
  static constexpr const char* notAvailable = "the Music application is not available";

  bool available() const override { return false; }
  Answer run(const std::string& script) override;
  MusicReach::Permission permission() override { return MusicReach::Permission::unknown; }
};

}  // namespace orv

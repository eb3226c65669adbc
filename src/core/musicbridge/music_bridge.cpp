/*
 * Ignores the script and returns the fixed failure reason without text.
 */
#include "musicbridge/music_bridge.h"

namespace orv {

MusicBridge::Answer LinuxMusicBridge::run(const std::string&) {
  return Answer{std::nullopt, notAvailable};
}

}  // namespace orv

/*
 * Words the messages shown when a Music command fails or finds no track. fromPlatformStatus turns
 * the platform's answer into a Permission, from which failedMessage chooses its advice. The
 * not-in-library and not-added texts single out FLAC by extension, and songTitle yields a title
 * fit to be quoted in them.
 */
#include "musicbridge/music_reach.h"

#include "support/path_parts.h"
#include "support/text.h"

namespace orv::MusicReach {
namespace {

bool isFlac(std::string_view fileExtension) {
  return text::lowercased(fileExtension) == "flac";
}

// The phrase with its first user-perceived character in upper case.
std::string capitalised(std::string_view phrase) {
  const auto characters = text::characters(phrase);
  if (characters.empty()) return {};
  std::string result = text::uppercased(characters.front());
  // The rest starts after all the bytes of the first character, so a multi-byte one is not cut.
  result.append(phrase.substr(characters.front().size()));
  return result;
}

}  // namespace

Permission fromPlatformStatus(int status) {
  switch (status) {
    case 0:
      return Permission::granted;
    case -1743:
      return Permission::switchedOff;
    case -1744:
      return Permission::notAnswered;
    case -600:
      return Permission::musicNotRunning;
    default:
      return Permission::unknown;
  }
}

std::string failedMessage(Permission permission, std::string_view again) {
  switch (permission) {
    case Permission::switchedOff:
      return "Orvellion isn't allowed to use the Music app.  In System Settings → Privacy & "
             "Security → Automation, turn on Music under Orvellion, then " +
             std::string(again) + ".";
    case Permission::notAnswered:
      return "Orvellion needs your permission to use the Music app.  " + capitalised(again) +
             ", then allow it when macOS asks.";
    // These states have no advice of their own and share the general text below. Naming them
    // instead of using default lets a compiler warn when a new state is left out.
    case Permission::granted:
    case Permission::musicNotRunning:
    case Permission::unknown:
      break;
  }
  return "Orvellion couldn't reach the Music app.  Open Music, then " + std::string(again) + ".";
}

std::optional<std::string> notInLibraryMessage(std::string_view title,
                                               std::string_view fileExtension) {
  if (!isFlac(fileExtension)) return std::nullopt;
  return "Apple Music can't play FLAC files, so “" + std::string(title) +
         "” isn't in your Music library.";
}

std::string notAddedMessage(std::string_view title, std::string_view fileExtension) {
  if (isFlac(fileExtension)) {
    return "Apple Music can't play FLAC files, so “" + std::string(title) +
           "” wasn't added to your Music library.";
  }
  return "The Music app didn't add “" + std::string(title) + "” to your Music library.";
}

std::string songTitle(const std::optional<std::string>& title, std::string_view path) {
  if (title && !title->empty()) return *title;
  const std::string name = PathParts::fileName(path);
  const std::string extension = PathParts::pathExtension(name);
  if (extension.empty()) return name;
  // The extra 1 is the dot: "Song.mp3" has 8 bytes and a 3-byte extension, so 4 remain, "Song".
  // Without the check above, a name with no extension would lose its last byte.
  return name.substr(0, name.size() - extension.size() - 1);
}

}  // namespace orv::MusicReach

#pragma once

#include <optional>
#include <string>
#include <string_view>

// The state of the permission to drive the Music application, and the user
// texts of the Music commands when Music cannot be reached or holds no track.
// No state, no input or output.
namespace orv::MusicReach {

// Compared by case, in this order.
enum class Permission { granted, switchedOff, notAnswered, musicNotRunning, unknown };

// The permission state of the platform's automation answer: 0 granted,
// -1743 switched off, -1744 not answered yet, -600 Music not running, any
// other answer unknown.
Permission fromPlatformStatus(int status);

// Why a Music command failed and how to retry. `again` is the retry phrase,
// starting with a lower-case verb ("click Sync to Music again"); only its
// first character is raised to upper case where it opens a sentence.
std::string failedMessage(Permission permission, std::string_view again);

// For a FLAC file the reason it is not in the Music library; absent for every
// other extension (the caller offers Add to Music then).
std::optional<std::string> notInLibraryMessage(std::string_view title,
                                               std::string_view fileExtension);
// Why Music added nothing.
std::string notAddedMessage(std::string_view title, std::string_view fileExtension);

// The song title the Music commands show: the current title when it is
// present and not empty, otherwise the file name without its extension.
std::string songTitle(const std::optional<std::string>& title, std::string_view path);

}  // namespace orv::MusicReach

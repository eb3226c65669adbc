#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The sentences the review window shows around applying and undoing, and the
// rule that tells a misspelt file artist from another artist. Pure: the same
// arguments always give the same text. Counts are plain decimal numbers.
namespace orv::ApplyPolicy {

// The title of the button that keeps files that could not go back; the
// set-aside explanation names it, so both must stay equal.
inline constexpr std::string_view leaveAsIs = "Leave As Is";

// The Undo button's help: the newest step's song count, when it was applied
// (formatted by the caller) and how many older steps wait behind it.
std::string undoHelp(std::int64_t songs, const std::optional<std::string>& applied,
                     std::int64_t earlier);
// The status line after an undo that ran to its end.
std::string undoLine(std::int64_t restored, std::int64_t of);
// The status line after an undo the user stopped part-way.
std::string stoppedUndoLine(std::int64_t restored, std::int64_t of);
// The title of the progress box of a bulk run.
std::string progressTitle(bool undo, std::int64_t songs);
// The explanation under an undo failure that offers Leave As Is.
std::string setAsideInfo(std::int64_t songs, std::int64_t earlier);
// The status line after Leave As Is.
std::string setAsideLine(std::int64_t songs);
// The alert when `unrecorded` of the `of` songs an undo put back could not
// be recorded in the undo history; the next start records them.
std::string putBackRestartLine(std::int64_t unrecorded, std::int64_t of);

// The question before undoing a step applied before this launch.
struct Confirmation {
  std::string title;
  std::string info;
  std::string button;
  friend bool operator==(const Confirmation&, const Confirmation&) = default;
};
Confirmation earlierUndoConfirm(std::int64_t songs, const std::optional<std::string>& applied);

// True when the file's artist is a one-edit misspelling of a credited artist
// of the match that the recognition service heard as well, and the three
// titles (match, file, heard) name the same song.
bool misspelledFileArtist(const std::optional<std::string>& entryTitle,
                          const std::optional<std::string>& entryArtist,
                          const std::optional<std::string>& fileTitle,
                          const std::optional<std::string>& fileArtist,
                          const std::optional<std::string>& heardTitle,
                          const std::optional<std::string>& heardArtist);

// At most one substitution, one swap of neighbours, one insertion or one
// deletion of a user-perceived character turns one text into the other.
// Characters compare by canonical equivalence. Symmetric.
bool oneEditApart(std::string_view a, std::string_view b);

}  // namespace orv::ApplyPolicy

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "support/file_io.h"

// The names of the hidden copies in which a file is rewritten beside itself:
// "." + the file's name + ".orvellion-" + a UUID, then "." + the file's
// extension when it has one. Whoever makes such a copy names it so, and the
// clean-up after a crash finds it by the same rule.
//
// A copy's name must fit the limit of its folder (`FileIO::nameLimit`), and
// it is 48 bytes longer than the file's, plus the extension. When it would
// not fit, the part taken from the file's name is cut, on a character
// boundary (never inside a UTF-8 character), to the longest start of the name
// that fits; the extension stays after the UUID unless it leaves no room for
// even one character, when it is left off. A name that fits is never cut, so
// the copies of such names keep the form they always had. The part is never
// empty: for a limit too small for one character the name is over the limit,
// and making the copy fails.
//
// Recognition is exact for a given limit: a name is a copy of a file when it
// is what `make` answers for that file, that limit and the UUID it holds, with
// or without the trailing extension. The limit must be that of the folder the
// copy lives in, which is the one it was made under; it cannot be read off the
// name alone: if any limit would do, every start of a file's name would pass
// for a cut one (".S.orvellion-<uuid>.mp3" for "Song.mp3").
//
// Told apart: the copies of files whose copies hold their names whole; a cut
// copy from the copies of every file whose copy keeps another part of its name
// or another extension; a file from its own copies (no name is a copy of
// itself) and from other files' copies. Not told apart: the copies of two
// long names that agree on the part kept and the extension ("<the same 210
// bytes> Part 1.flac" and "<…> Part 2.flac"), which read as copies of either
// file, so the clean-up beside one also removes the other's leftover copies.
// That loses nothing: the clean-up runs when no write is in flight, and it
// removes only regular files named as copies, which the songs are not.
namespace orv::HiddenCopyName {

// The copy name for `fileName` (the last path component) and `uuid`, fitted
// to `nameLimit` bytes.
std::string make(std::string_view fileName, std::string_view uuid,
                 std::size_t nameLimit = FileIO::kUsualNameLimit);

// The copy name for `fileName` with a fresh random UUID.
std::string fresh(std::string_view fileName, std::size_t nameLimit = FileIO::kUsualNameLimit);

// True when `candidate` is a copy name made for `fileName` under `nameLimit`,
// with or without the trailing extension.
bool isCopyOf(std::string_view candidate, std::string_view fileName,
              std::size_t nameLimit = FileIO::kUsualNameLimit);

// True when `name` is a copy name made under `nameLimit` for any file: the
// whole name of a file, or one cut to within a character (4 bytes) of the
// limit.
bool isCopy(std::string_view name, std::size_t nameLimit = FileIO::kUsualNameLimit);

}  // namespace orv::HiddenCopyName

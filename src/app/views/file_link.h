#pragma once

#include <QUrl>
#include <optional>
#include <string>
#include <string_view>

// File links (dropped, or given on a command line) as the paths they name.
namespace orv::FileLink {

// Why a file: link is not read as a file of this computer.
enum class Refusal {
  // It names another computer: its host is neither empty, "localhost" nor
  // this computer's own name. Read here, its path would name a file of this
  // computer.
  otherComputer,
  // Its path holds a NUL byte, which no path can: the file system would read
  // the path only up to it, and so another file than the one named.
  nulByte,
};

// Why the file: link names no file of this computer; absent for a link of
// this computer and for any link that is not a file: link.
std::optional<Refusal> refusal(const QUrl& link);

// The local path of a file: link of this computer, as the bytes the file
// system knows it by; absent for a refused file: link and for any other
// link. A link carries a name's bytes percent-encoded, and a name that is not
// UTF-8 ("caf%E9.mp3", written in Latin-1) has no text form: read as text it
// would name another file, one that does not exist.
std::optional<std::string> localPath(const QUrl& link);

// The path a file: link names, decoded to its bytes, whichever computer it
// names (of a refused link it may hold a NUL byte).
std::string namedPath(const QUrl& link);

// Whether a file that is handed on (to the list, to a running window) is a
// link's text in place of a path: a file: link that names no file of this
// computer goes on as its text, for the list to tell why it was not added.
// No absolute path starts with "file:".
bool isLinkText(std::string_view file);

// The file: link of an absolute path, its bytes percent-encoded, so that a
// name that is not UTF-8 keeps them; `localPath` gives the path back.
QUrl link(const std::string& path);

}  // namespace orv::FileLink

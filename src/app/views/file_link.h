#pragma once

#include <QUrl>
#include <optional>
#include <string>

// File links (dropped, or given on a command line) as the paths they name.
namespace orv::FileLink {

// The local path of a file: link, as the bytes the file system knows it by
// (with "//" and the host before it when the link names a host); absent for
// any other link. A link carries a name's bytes percent-encoded, and a name
// that is not UTF-8 ("caf%E9.mp3", written in Latin-1) has no text form:
// read as text it would name another file, one that does not exist.
std::optional<std::string> localPath(const QUrl& link);

// The file: link of an absolute path, its bytes percent-encoded, so that a
// name that is not UTF-8 keeps them; `localPath` gives the path back.
QUrl link(const std::string& path);

}  // namespace orv::FileLink

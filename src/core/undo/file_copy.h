#pragma once

#include <sys/types.h>

#include <string>

// Plain copies of a file's content, for backups and for putting a backup back.
namespace orv::FileCopy {

// Copies the content of the file `from` (a final symbolic link is not
// followed) into the new file `to`, which must not exist yet, created with the
// permission bits `mode`. Raises the platform's error (std::system_error); a
// partly written `to` is removed again.
void copyToNewFile(const std::string& from, const std::string& to, mode_t mode);

}  // namespace orv::FileCopy

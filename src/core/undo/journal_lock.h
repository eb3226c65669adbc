#pragma once

#include <string>

// Only one process at a time may open the undo history: the one that holds
// the lock file beside its database. Opening settles what looks like an
// interrupted write, and a write that another process is in the middle of
// looks exactly like one.
//
// The lock is taken once and kept for the rest of the process: its file stays
// open (and is not inherited by programs the process starts), so the kernel
// lets it go when the process ends, also by a crash. Taking it again in the
// same process answers that the process holds it.
namespace orv::JournalLock {

// The lock file's name inside the journal folder.
inline constexpr const char* kFileName = "undo.lock";

enum class Hold {
  mine,     // this process holds the lock, for the rest of its life
  another,  // another running process holds it
};

// Takes the lock of the journal in `directory`, creating the folder (0700)
// and the lock file (0600) when missing. Raises the platform's error
// (std::system_error) when either cannot be made or locked.
Hold acquire(const std::string& directory);

}  // namespace orv::JournalLock

#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "safety/device_flush.h"
#include "safety/extended_attributes.h"
#include "safety/file_identity.h"
#include "support/file_io.h"
#include "support/orvellion_error.h"

// Rewrites a file without ever editing it in place: the file is copied to a
// hidden name in its own folder, the copy is edited, flushed and checked, and
// then renamed over the file in one step. On any failure before the rename the
// file is untouched and the copy is removed.
namespace orv::AtomicWriter {

// What the before-state hook learns, once the unedited copy exists.
struct BeforeState {
  std::string url;      // the file being rewritten
  std::string tempURL;  // the hidden copy, not yet edited
  FileIdentity identity;
  std::string sha256;  // of the file, taken before copying
  Xattrs xattrs;       // of the file, taken before copying
};

using BeforeStateHook = std::function<void(const BeforeState&)>;
// Called with the hidden copy's path.
using AfterEditHook = std::function<void(const std::string& tempPath)>;
using Edit = std::function<void(const std::string& tempPath)>;
// Puts a file's or folder's content on the device; raises when it cannot.
using Flush = std::function<void(const std::string& path)>;

// Raised when the copy has already replaced the file but the folder could not
// be flushed: the new content is in place, yet may not survive a power loss.
// Unlike every other failure of `write`, the file has changed, so whoever
// recorded the write must not treat it as never made.
class SwapNotDurable : public OrvellionError {
 public:
  explicit SwapNotDurable(OrvellionError cause) : OrvellionError(std::move(cause)) {}
};

// Attribute names never carried from the file to its copy.
const std::vector<std::string>& strippedXattrs();

// "." + file name + ".orvellion-" + uuid, then "." + extension when the name
// has one; the file name's part cut to fit `nameLimit` (see HiddenCopyName).
std::string tempName(std::string_view fileName, std::string_view uuid,
                     std::size_t nameLimit = FileIO::kUsualNameLimit);

// Rewrites `path` through `edit`. With `preserveOriginalXattrs`, the file's
// attributes (less the stripped names) are set on the edited copy. The copy
// always takes the file's permission bits, and its owner and group where the
// system allows. Failures:
//   symbolic link -> symlinkRefused; two or more links -> hardlinkRefused;
//   the file cannot be read or copied -> the platform's error (std::system_error);
//   a hook's failure -> unchanged; the edit's OrvellionError -> unchanged, any
//   other edit failure -> tagEngineFailure; an attribute, permission or flush
//   step -> ioFailure; the file changed meanwhile -> fileModifiedDuringWrite;
//   the rename -> ioFailure ("atomic replace failed for ..."); the folder flush
//   after the rename -> SwapNotDurable.
// Every failure met on the hidden copy is told of the file (its path and
// name), never of the copy; a failure of the copy's own steps reads
// "<path> couldn't be changed: " and why, then the system's words.
void write(const std::string& path, bool preserveOriginalXattrs,
           const BeforeStateHook& beforeStateHook, const AfterEditHook& afterEditHook,
           const Edit& edit, const Flush& flush = DeviceFlush::flush);

// True when `candidate` is a hidden copy name this writer makes for `fileName`
// (with or without the trailing extension) in a folder whose names may be
// `nameLimit` bytes long.
bool isOwnTemp(std::string_view candidate, std::string_view fileName,
               std::size_t nameLimit = FileIO::kUsualNameLimit);

// What a clean-up of a file's folder found and did.
struct LeftoverSweep {
  // The folder was listed to its end and every copy in it was looked at. False
  // when the folder cannot be reached: missing (a disk that is not mounted),
  // not listable, or a listing cut short.
  bool finished = false;
  bool sawFile = false;              // the file itself is in its folder
  std::vector<std::string> removed;  // copies removed, in listing order
  std::vector<std::string> stuck;    // copies that could not be removed
};

// Removes the regular files in the folder of `path` that are hidden copies of
// it (named for the folder's own name limit), and tells what it found. Never
// fails.
LeftoverSweep sweepLeftoverTemps(const std::string& path) noexcept;

// The same; answers only the names removed, in listing order.
std::vector<std::string> removeLeftoverTemps(const std::string& path) noexcept;

}  // namespace orv::AtomicWriter

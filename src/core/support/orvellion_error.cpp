/*
 * Builds the application's errors and words them for the user. Each factory fixes a kind and
 * stores its details: a text, and for some kinds a number or an undo folder. message() derives the
 * wording from those fields, and what_ keeps a ready copy of it, so code that changes a field
 * after construction must rebuild what_. The two-argument message() and naming() both put another
 * name in place of a path, the first in the finished wording, the second in the stored text of a
 * copy.
 */
#include "support/orvellion_error.h"

#include <filesystem>
#include <set>

#include "support/numbers.h"
#include "support/text.h"

namespace orv {

// what_ is filled in the body because message() reads the other fields, which must be set by then.
OrvellionError::OrvellionError(Kind kind, std::string text, std::optional<std::int64_t> number)
    : kind_(kind), text_(std::move(text)), number_(number) {
  what_ = message();
}

// Defines the factory for a kind that carries only a text. The one name serves as both the factory
// and the Kind enumerator, so the two must be spelled alike; the wording is added separately, as a
// case in message().
#define ORV_TEXT_CASE(name)                                \
  OrvellionError OrvellionError::name(std::string value) { \
    return OrvellionError(Kind::name, std::move(value));   \
  }
ORV_TEXT_CASE(unsupportedFormat)
ORV_TEXT_CASE(symlinkRefused)
ORV_TEXT_CASE(iCloudNotMaterialized)
ORV_TEXT_CASE(appleMusicManaged)
ORV_TEXT_CASE(readOnlyVolume)
ORV_TEXT_CASE(fileModifiedDuringWrite)
ORV_TEXT_CASE(tagEngineFailure)
ORV_TEXT_CASE(ioFailure)
ORV_TEXT_CASE(journalUnavailable)
ORV_TEXT_CASE(noBackupForUndo)
ORV_TEXT_CASE(backupExpired)
ORV_TEXT_CASE(fileChangedSinceEdit)
ORV_TEXT_CASE(fileChangedSinceRead)
ORV_TEXT_CASE(songFolderNotConnected)
ORV_TEXT_CASE(songFolderGone)
ORV_TEXT_CASE(songGone)
ORV_TEXT_CASE(songGoneOrNotConnected)
ORV_TEXT_CASE(undoIntegrityFailed)
ORV_TEXT_CASE(fingerprintFailed)
ORV_TEXT_CASE(unreadableAudio)
ORV_TEXT_CASE(noConfidentMatch)
ORV_TEXT_CASE(musicBrainzLookupFailed)
ORV_TEXT_CASE(discogsLookupFailed)
#undef ORV_TEXT_CASE

OrvellionError OrvellionError::hardlinkRefused(std::string path, std::int64_t linkCount) {
  return OrvellionError(Kind::hardlinkRefused, std::move(path), linkCount);
}
OrvellionError OrvellionError::noRoomForUndoCopy(std::string path, std::string undoFolder) {
  OrvellionError error(Kind::noRoomForUndoCopy, std::move(path));
  error.undoFolder_ = std::move(undoFolder);
  // The constructor worded the error while undoFolder_ was still empty, which gives the text about
  // this computer's disk; it is worded again now that the folder is known.
  error.what_ = error.message();
  return error;
}
OrvellionError OrvellionError::acoustIDLookupFailed(std::optional<std::int64_t> code,
                                                    std::string detail) {
  return OrvellionError(Kind::acoustIDLookupFailed, std::move(detail), code);
}
OrvellionError OrvellionError::invalidAPIKey() {
  return OrvellionError(Kind::invalidAPIKey, {});
}
OrvellionError OrvellionError::apiKeyMissing() {
  return OrvellionError(Kind::apiKeyMissing, {});
}
OrvellionError OrvellionError::acoustIDRateLimited() {
  return OrvellionError(Kind::acoustIDRateLimited, {});
}
OrvellionError OrvellionError::offline() {
  return OrvellionError(Kind::offline, {});
}
OrvellionError OrvellionError::requestTimedOut() {
  return OrvellionError(Kind::requestTimedOut, {});
}

// The switch has no default, so a compiler that checks enum switches can point out a kind left
// without wording. What the text must hold depends on the kind: an extension without its dot for
// unsupportedFormat, the subject that opens the sentence for kinds such as songGone, and in many
// others a detail after a colon.
std::string OrvellionError::message() const {
  const std::string& t = text_;
  switch (kind_) {
    case Kind::unsupportedFormat:
      return "Unsupported file type: ." + t;
    case Kind::symlinkRefused:
      return "Skipped a symbolic link (editing it could replace the link instead of the file): " +
             t;
    case Kind::hardlinkRefused:
      return "Skipped a file with " + numbers::format(linkCount()) +
             " hard links (editing it would break the other copies): " + t;
    case Kind::iCloudNotMaterialized:
      return "Skipped an iCloud file that isn't fully downloaded yet: " + t;
    case Kind::appleMusicManaged:
      return "This file is in an Apple Music managed library; iCloud sync may revert changes: " + t;
    case Kind::readOnlyVolume:
      return "The disk is read-only: " + t;
    case Kind::fileModifiedDuringWrite:
      return "The file changed on disk while Orvellion was editing it; nothing was written: " + t;
    case Kind::tagEngineFailure:
      return "Could not read or write tags: " + t;
    case Kind::ioFailure:
      return "File operation failed: " + t;
    case Kind::journalUnavailable:
      return "The undo history is unavailable: " + t;
    case Kind::noBackupForUndo:
      return "This change can't be undone because no backup of the original was kept: " + t;
    case Kind::backupExpired:
      return "This change can no longer be undone; its backup was cleared to free space: " + t;
    case Kind::noRoomForUndoCopy:
      // An empty folder selects the wording that names no disk location.
      if (undoFolder_.empty()) {
        return "Not changed: this computer's disk is too full to keep an Undo copy of this "
               "song.  Free up some space, then apply again.";
      }
      return "Not changed: the disk that holds the undo history (" + undoFolder_ +
             ") is too full to keep an Undo copy of this song.  Free up some space on that disk, "
             "then apply again.";
    case Kind::fileChangedSinceEdit:
      return "This file changed since Orvellion edited it; undo was skipped to avoid losing that "
             "change: " +
             t;
    case Kind::fileChangedSinceRead:
      return t + " changed since Orvellion read it.  Nothing was changed.";
    case Kind::songFolderNotConnected:
      return "The disk or folder that holds " + t +
             " is not connected.  Connect it, then undo again.";
    case Kind::songFolderGone:
      return "The folder that held " + t +
             " was moved, renamed or deleted.  Put it back where it was, then undo again.";
    case Kind::songGone:
      return t + " was moved, renamed or deleted.  Put it back where it was, then undo again.";
    case Kind::songGoneOrNotConnected:
      return t +
             " was moved, renamed or deleted, or the disk that holds it is not connected.  Put it "
             "back where it was or connect its disk, then undo again.";
    case Kind::undoIntegrityFailed:
      return "Undo could not be completed safely and was aborted: " + t;
    case Kind::fingerprintFailed:
      return "Could not fingerprint this track: " + t;
    case Kind::unreadableAudio:
      // The text is the entire message here, with no prefix to introduce it.
      return t;
    case Kind::acoustIDLookupFailed:
      // The number is optional: code 5 with the text "bad request" reads "AcoustID lookup failed
      // (error 5): bad request", and without a code the parentheses are left out.
      if (number_) return "AcoustID lookup failed (error " + numbers::format(*number_) + "): " + t;
      return "AcoustID lookup failed: " + t;
    case Kind::noConfidentMatch:
      return "No confident match was found for this track: " + t;
    case Kind::musicBrainzLookupFailed:
      return "MusicBrainz search failed: " + t;
    case Kind::discogsLookupFailed:
      return "Discogs search failed: " + t;
    case Kind::invalidAPIKey:
      return "Your AcoustID key was refused; fingerprint lookup is unavailable until you enter "
             "another.";
    case Kind::apiKeyMissing:
      return "No AcoustID key is set; fingerprint lookup is unavailable.";
    case Kind::acoustIDRateLimited:
      return "AcoustID rate limit reached; please try again in a moment.";
    case Kind::offline:
      return "No internet connection, so the music database could not be reached.";
    case Kind::requestTimedOut:
      return "The music database did not answer in time; please try again.";
  }
  return t;
}

// Hides a path in the finished wording. With the path "/m/a.mp3" and the name "a.mp3", "File
// operation failed: /m/a.mp3" becomes "File operation failed.", since a path that ends the message
// is dropped with its colon. Elsewhere the path gives way to the quoted name: "“a.mp3” changed
// since Orvellion read it."
std::string OrvellionError::message(const std::string& hidingPath, const std::string& as) const {
  std::string result = message();
  // The path is looked for as given and in normalised form, as the message may hold either; the
  // set keeps one entry when they are equal.
  std::set<std::string> forms;
  if (!hidingPath.empty()) {
    forms.insert(hidingPath);
    // Works on the text alone, without touching the disk: "/m/x/../a.mp3" gives "/m/a.mp3". The
    // length test below keeps the root "/" from being emptied.
    std::string standardised = std::filesystem::path(hidingPath).lexically_normal().string();
    // A trailing separator is not part of a file location.
    while (standardised.size() > 1 && standardised.back() == '/') standardised.pop_back();
    if (!standardised.empty()) forms.insert(standardised);
  }
  const std::string quoted = "\u201C" + as + "\u201D";
  for (const std::string& form : forms) {
    const std::string tail = ": " + form;
    if (result.size() >= tail.size() && result.ends_with(tail)) {
      result.erase(result.size() - tail.size());
      result += ".";
    }
    result = text::replaceAll(result, form, quoted);
  }
  return result;
}

OrvellionError OrvellionError::naming(const std::string& from, const std::string& to) const {
  // An empty `from` names nothing to replace, so the copy is returned as it is.
  if (from.empty()) return *this;
  OrvellionError named = *this;
  // Only text_ is rewritten; the number and the undo folder carry over unchanged, and what_ is
  // then rebuilt to match the new text.
  named.text_ = text::replaceAll(text_, from, to);
  named.what_ = named.message();
  return named;
}

// what_ is left out because it follows from the fields compared. Both texts go through
// text::canonicallyEqual rather than a plain string comparison.
bool operator==(const OrvellionError& a, const OrvellionError& b) {
  return a.kind_ == b.kind_ && text::canonicallyEqual(a.text_, b.text_) && a.number_ == b.number_ &&
         text::canonicallyEqual(a.undoFolder_, b.undoFolder_);
}

}  // namespace orv

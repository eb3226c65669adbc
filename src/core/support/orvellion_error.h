#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace orv {

// The one error type of the application. Every case carries what the user
// needs (usually a path or a detail text) and renders one user sentence.
class OrvellionError : public std::exception {
 public:
  enum class Kind {
    unsupportedFormat,
    symlinkRefused,
    hardlinkRefused,
    iCloudNotMaterialized,
    appleMusicManaged,
    readOnlyVolume,
    fileModifiedDuringWrite,
    tagEngineFailure,
    ioFailure,
    journalUnavailable,
    noBackupForUndo,
    backupExpired,
    noRoomForUndoCopy,
    fileChangedSinceEdit,
    undoIntegrityFailed,
    fingerprintFailed,
    unreadableAudio,
    acoustIDLookupFailed,
    noConfidentMatch,
    musicBrainzLookupFailed,
    discogsLookupFailed,
    invalidAPIKey,
    apiKeyMissing,
    acoustIDRateLimited,
    offline,
    requestTimedOut,
    fileChangedSinceRead,
    songFolderNotConnected,
    songFolderGone,
    songGone,
    songGoneOrNotConnected,
  };

  static OrvellionError unsupportedFormat(std::string extension);
  static OrvellionError symlinkRefused(std::string path);
  static OrvellionError hardlinkRefused(std::string path, std::int64_t linkCount);
  static OrvellionError iCloudNotMaterialized(std::string path);
  static OrvellionError appleMusicManaged(std::string path);
  static OrvellionError readOnlyVolume(std::string path);
  static OrvellionError fileModifiedDuringWrite(std::string path);
  static OrvellionError tagEngineFailure(std::string detail);
  static OrvellionError ioFailure(std::string detail);
  static OrvellionError journalUnavailable(std::string detail);
  static OrvellionError noBackupForUndo(std::string path);
  static OrvellionError backupExpired(std::string path);
  // `undoFolder` is the folder of the undo history, whose disk lacks the
  // room; the message names it (the song's path is not shown).
  static OrvellionError noRoomForUndoCopy(std::string path, std::string undoFolder = {});
  static OrvellionError fileChangedSinceEdit(std::string path);
  // Another program changed the file after its tags were read for review.
  static OrvellionError fileChangedSinceRead(std::string path);
  // The file is missing and the disk or folder that holds it cannot be
  // reached: it may come back once that disk is connected again.
  static OrvellionError songFolderNotConnected(std::string path);
  // The file is missing with its folder from a disk that is connected: the
  // folder was moved, renamed or deleted since the write.
  static OrvellionError songFolderGone(std::string path);
  // The file is missing from its folder on a disk that is connected: it was
  // moved, renamed or deleted since the write.
  static OrvellionError songGone(std::string path);
  // The file is missing, and nothing tells whether it was moved, renamed or
  // deleted, or the disk that holds it is not connected.
  static OrvellionError songGoneOrNotConnected(std::string path);
  static OrvellionError undoIntegrityFailed(std::string detail);
  static OrvellionError fingerprintFailed(std::string detail);
  static OrvellionError unreadableAudio(std::string message);
  static OrvellionError acoustIDLookupFailed(std::optional<std::int64_t> code, std::string detail);
  static OrvellionError noConfidentMatch(std::string detail);
  static OrvellionError musicBrainzLookupFailed(std::string detail);
  static OrvellionError discogsLookupFailed(std::string detail);
  static OrvellionError invalidAPIKey();
  static OrvellionError apiKeyMissing();
  static OrvellionError acoustIDRateLimited();
  static OrvellionError offline();
  static OrvellionError requestTimedOut();

  Kind kind() const { return kind_; }
  // The path or detail text the case carries (empty for cases without one).
  const std::string& text() const { return text_; }
  std::int64_t linkCount() const { return number_.value_or(0); }
  std::optional<std::int64_t> code() const { return number_; }
  // The undo history's folder that noRoomForUndoCopy names; empty otherwise.
  const std::string& undoFolder() const { return undoFolder_; }

  // The user sentence.
  std::string message() const;
  // The user sentence with `path` (as given and standardised) shown as `label`.
  std::string message(const std::string& hidingPath, const std::string& as) const;
  // The same error with every `from` in its text read as `to`.
  OrvellionError naming(const std::string& from, const std::string& to) const;
  const char* what() const noexcept override { return what_.c_str(); }

  friend bool operator==(const OrvellionError& a, const OrvellionError& b);

 private:
  OrvellionError(Kind kind, std::string text, std::optional<std::int64_t> number = std::nullopt);

  Kind kind_;
  std::string text_;
  std::optional<std::int64_t> number_;  // link count or service status code
  std::string undoFolder_;
  std::string what_;
};

}  // namespace orv

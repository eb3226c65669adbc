/*
 * Pins the user-visible wording of the errors, the replacement of a song's path by its title, and
 * the equality of errors. Errors come from one factory function per case, and message() builds the
 * text from the case and its payload. Called with a path and a title, message() gives the same
 * text with that path hidden. The expected strings are exact, so a change of wording, blanks or
 * punctuation must be made here too.
 */
#include "support/orvellion_error.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

using E = OrvellionError;

TEST(OrvellionError, MessagesOfEveryCase) {
  const std::string p = "/music/a.mp3";
  struct Case {
    E error;
    std::string message;
  };
  // Payloads enter the text in different ways. The undo-copy case leaves out the song's path but
  // names the undo folder when it is given one, unreadableAudio uses its text as the whole
  // message, even when empty, and the AcoustID case drops the "(error 429)" part when it has no
  // code.
  const Case cases[] = {
      {E::unsupportedFormat("ogg"), "Unsupported file type: .ogg"},
      {E::symlinkRefused(p),
       "Skipped a symbolic link (editing it could replace the link instead of the file): " + p},
      {E::hardlinkRefused(p, 3),
       "Skipped a file with 3 hard links (editing it would break the other copies): " + p},
      {E::iCloudNotMaterialized(p), "Skipped an iCloud file that isn't fully downloaded yet: " + p},
      {E::appleMusicManaged(p),
       "This file is in an Apple Music managed library; iCloud sync may revert changes: " + p},
      {E::readOnlyVolume(p), "The disk is read-only: " + p},
      {E::fileModifiedDuringWrite(p),
       "The file changed on disk while Orvellion was editing it; nothing was written: " + p},
      {E::tagEngineFailure("d"), "Could not read or write tags: d"},
      {E::ioFailure("d"), "File operation failed: d"},
      {E::journalUnavailable("d"), "The undo history is unavailable: d"},
      {E::noBackupForUndo(p),
       "This change can't be undone because no backup of the original was kept: " + p},
      {E::backupExpired(p),
       "This change can no longer be undone; its backup was cleared to free space: " + p},
      {E::noRoomForUndoCopy(p),
       "Not changed: this computer's disk is too full to keep an Undo copy of this song.  Free up "
       "some space, then apply again."},
      {E::noRoomForUndoCopy(p, "/home/ann/.local/share/Orvellion/Undo"),
       "Not changed: the disk that holds the undo history (/home/ann/.local/share/Orvellion/Undo) "
       "is too full to keep an Undo copy of this song.  Free up some space on that disk, then "
       "apply again."},
      {E::fileChangedSinceEdit(p),
       "This file changed since Orvellion edited it; undo was skipped to avoid losing that "
       "change: " +
           p},
      {E::fileChangedSinceRead(p), p + " changed since Orvellion read it.  Nothing was changed."},
      {E::songFolderNotConnected(p),
       "The disk or folder that holds " + p + " is not connected.  Connect it, then undo again."},
      {E::songFolderGone(p), "The folder that held " + p +
                                 " was moved, renamed or deleted.  Put it back where it was, then "
                                 "undo again."},
      {E::songGone(p),
       p + " was moved, renamed or deleted.  Put it back where it was, then undo again."},
      {E::songGoneOrNotConnected(p),
       p + " was moved, renamed or deleted, or the disk that holds it is not connected.  Put it "
           "back where it was or connect its disk, then undo again."},
      {E::undoIntegrityFailed("d"), "Undo could not be completed safely and was aborted: d"},
      {E::fingerprintFailed("d"), "Could not fingerprint this track: d"},
      {E::unreadableAudio(""), ""},
      {E::unreadableAudio("Whole text."), "Whole text."},
      {E::acoustIDLookupFailed(429, "d"), "AcoustID lookup failed (error 429): d"},
      {E::acoustIDLookupFailed(std::nullopt, "d"), "AcoustID lookup failed: d"},
      {E::noConfidentMatch("d"), "No confident match was found for this track: d"},
      {E::musicBrainzLookupFailed("HTTP 503"), "MusicBrainz search failed: HTTP 503"},
      {E::discogsLookupFailed("d"), "Discogs search failed: d"},
      {E::invalidAPIKey(),
       "Your AcoustID key was refused; fingerprint lookup is unavailable until you enter another."},
      {E::apiKeyMissing(), "No AcoustID key is set; fingerprint lookup is unavailable."},
      {E::acoustIDRateLimited(), "AcoustID rate limit reached; please try again in a moment."},
      {E::offline(), "No internet connection, so the music database could not be reached."},
      {E::requestTimedOut(), "The music database did not answer in time; please try again."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    // what() must carry the same text as message(), so code that catches a std::exception shows
    // the same words. The STREQ form compares the characters; a plain comparison of two C strings
    // would compare their addresses.
    EXPECT_STREQ(c.error.what(), c.message.c_str());
  }
  // The numeric values of the kinds are fixed too: adding or moving an enumerator so that these
  // two shift fails here.
  EXPECT_EQ(static_cast<int>(E::Kind::requestTimedOut), 25);
  EXPECT_EQ(static_cast<int>(E::Kind::tagEngineFailure), 7);
}

TEST(OrvellionError, HidingThePath) {
  const std::string p = "/music/a.mp3";
  // A path that ends the message after a colon is dropped with its colon and a full stop closes
  // the sentence, so the title does not appear at all.
  EXPECT_EQ(E::symlinkRefused(p).message(p, "Song"),
            "Skipped a symbolic link (editing it could replace the link instead of the file).");
  // Inside a detail text the path is replaced wherever it occurs, here twice, by the title in
  // curly quotes. The message ends in "busy" rather than the path, so no full stop is added.
  EXPECT_EQ(
      E::tagEngineFailure("write " + p + " failed for " + p + ": busy").message(p, "Song"),
      "Could not read or write tags: write \u201CSong\u201D failed for \u201CSong\u201D: busy");
  // Both the given form and the standardised form are hidden.
  const std::string dotted = "/music/x/../a.mp3";
  // The path passed in is /music/x/../a.mp3, which standardises to /music/a.mp3. The detail holds
  // one of each, and both become the title.
  EXPECT_EQ(E::ioFailure("copy of " + p + " from " + dotted + " failed").message(dotted, "Song"),
            "File operation failed: copy of \u201CSong\u201D from \u201CSong\u201D failed");
  // An empty path hides nothing: the message stays as it was, with its real path at the end.
  EXPECT_EQ(E::readOnlyVolume(p).message("", "Song"), "The disk is read-only: " + p);
  // This message doesn't mention the song's path, so hiding it changes nothing and the text equals
  // that of an error made for another path.
  EXPECT_EQ(E::noRoomForUndoCopy(p).message(p, "Song"), E::noRoomForUndoCopy("x").message());
  // The undo folder is not the song's path, so it stays readable; the user needs it to know which
  // disk to clear.
  EXPECT_EQ(E::noRoomForUndoCopy(p, "/data/Undo").message(p, "Song"),
            E::noRoomForUndoCopy("x", "/data/Undo").message());
  // Here the path is the subject of the sentence, so it can't be dropped as in the cases that end
  // with it; the quoted title takes its place.
  EXPECT_EQ(E::fileChangedSinceRead(p).message(p, "Song"),
            "\u201CSong\u201D changed since Orvellion read it.  Nothing was changed.");
  EXPECT_EQ(E::songFolderNotConnected(p).message(p, "Song"),
            "The disk or folder that holds \u201CSong\u201D is not connected.  Connect it, then "
            "undo again.");
  EXPECT_EQ(E::songFolderGone(p).message(p, "Song"),
            "The folder that held \u201CSong\u201D was moved, renamed or deleted.  Put it back "
            "where it was, then undo again.");
  EXPECT_EQ(E::songGone(p).message(p, "Song"),
            "\u201CSong\u201D was moved, renamed or deleted.  Put it back where it was, then undo "
            "again.");
  EXPECT_EQ(E::songGoneOrNotConnected(p).message(p, "Song"),
            "\u201CSong\u201D was moved, renamed or deleted, or the disk that holds it is not "
            "connected.  Put it back where it was or connect its disk, then undo again.");
}

// Two errors are equal when both the case and the whole payload agree. The pairs below differ in
// one part at a time: the link count, the case, the optional code or the undo folder.
TEST(OrvellionError, EqualityByCaseAndPayload) {
  EXPECT_NE(E::hardlinkRefused("/a", 2), E::hardlinkRefused("/a", 3));
  EXPECT_EQ(E::hardlinkRefused("/a", 2), E::hardlinkRefused("/a", 2));
  EXPECT_EQ(E::offline(), E::offline());
  EXPECT_NE(E::offline(), E::requestTimedOut());
  // Paths are compared by canonical equivalence: a composed é and an e followed by a combining
  // accent name the same file here, though their bytes differ.
  EXPECT_EQ(E::symlinkRefused("/Caf\u00E9"), E::symlinkRefused("/Cafe\u0301"));
  EXPECT_NE(E::symlinkRefused("/a"), E::readOnlyVolume("/a"));
  // A missing code is distinct from any number, even when the detail text is the same.
  EXPECT_NE(E::acoustIDLookupFailed(1, "d"), E::acoustIDLookupFailed(std::nullopt, "d"));
  EXPECT_NE(E::noRoomForUndoCopy("/a", "/one/Undo"), E::noRoomForUndoCopy("/a", "/two/Undo"));
  // Renaming a path in the error keeps the folder it names.
  EXPECT_EQ(E::noRoomForUndoCopy("/tmp/.a", "/one/Undo").naming("/tmp/.a", "/a"),
            E::noRoomForUndoCopy("/a", "/one/Undo"));
}

}  // namespace
}  // namespace orv

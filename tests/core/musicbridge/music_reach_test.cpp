/*
 * Checks the answers MusicReach gives as plain values, with no Music app involved. A status number
 * becomes a permission state, and that state, with the caller's next step, picks the failure
 * message. The wording for songs that aren't in the library, and the title they're shown under,
 * are checked apart from that. Nothing is carried from one test to the next.
 */
#include "musicbridge/music_reach.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

using P = MusicReach::Permission;

TEST(MusicReach, PlatformAnswersMapToPermissionStates) {
  // The last two rows show the fallback: a status without a state of its own, negative or
  // positive, becomes unknown.
  const std::pair<int, P> cases[] = {{0, P::granted},         {-1743, P::switchedOff},
                                     {-1744, P::notAnswered}, {-600, P::musicNotRunning},
                                     {-1708, P::unknown},     {1, P::unknown}};
  for (const auto& [status, permission] : cases) {
    EXPECT_EQ(MusicReach::fromPlatformStatus(status), permission) << status;
  }
}

TEST(MusicReach, FailureMessagesSayWhatToDoNext) {
  const std::string sync = "click Sync to Music again";
  // Here the step falls mid-sentence and keeps its lower case. Three states share this text,
  // granted among them, since a call can fail even with permission.
  const std::string reach =
      "Orvellion couldn't reach the Music app.  Open Music, then " + sync + ".";
  const std::pair<P, std::string> cases[] = {
      {P::switchedOff,
       "Orvellion isn't allowed to use the Music app.  In System Settings → Privacy & Security → "
       "Automation, turn on Music under Orvellion, then click Sync to Music again."},
      {P::notAnswered,
       "Orvellion needs your permission to use the Music app.  Click Sync to Music again, then "
       "allow it when macOS asks."},
      {P::granted, reach},
      {P::musicNotRunning, reach},
      {P::unknown, reach},
  };
  for (const auto& [permission, message] : cases) {
    EXPECT_EQ(MusicReach::failedMessage(permission, sync), message);
  }
  EXPECT_EQ(MusicReach::failedMessage(P::notAnswered, ""),
            "Orvellion needs your permission to use the Music app.  , then allow it when macOS "
            "asks.");
  EXPECT_EQ(MusicReach::failedMessage(P::unknown, ""),
            "Orvellion couldn't reach the Music app.  Open Music, then .");
  // The step opens a sentence here, so its first letter is raised. É takes two bytes in UTF-8, so
  // raising a single byte wouldn't do.
  EXPECT_EQ(MusicReach::failedMessage(P::notAnswered, "éteindre puis Rallumer"),
            "Orvellion needs your permission to use the Music app.  Éteindre puis Rallumer, then "
            "allow it when macOS asks.");
}

TEST(MusicReach, FlacFilesGetTheirOwnWording) {
  for (const char* extension : {"flac", "FLAC", "Flac"}) {
    EXPECT_EQ(MusicReach::notInLibraryMessage("Halo", extension),
              "Apple Music can't play FLAC files, so “Halo” isn't in your Music library.");
    EXPECT_EQ(MusicReach::notAddedMessage("Halo", extension),
              "Apple Music can't play FLAC files, so “Halo” wasn't added to your Music library.");
  }
  // Other formats get no special text here, while notAddedMessage falls back on a general
  // sentence.
  EXPECT_EQ(MusicReach::notInLibraryMessage("Halo", "m4a"), std::nullopt);
  EXPECT_EQ(MusicReach::notAddedMessage("Halo", "m4a"),
            "The Music app didn't add “Halo” to your Music library.");
}

TEST(MusicReach, SongTitleFallsBackOnTheFileName) {
  EXPECT_EQ(MusicReach::songTitle("Halo", "/Music/01 Halo.mp3"), "Halo");
  // An empty title counts as missing, just like nullopt below.
  EXPECT_EQ(MusicReach::songTitle("", "/Music/01 Halo.mp3"), "01 Halo");
  // Only the last extension is dropped, so a.b.flac gives a.b.
  EXPECT_EQ(MusicReach::songTitle(std::nullopt, "/Music/a.b.flac"), "a.b");
  EXPECT_EQ(MusicReach::songTitle(std::nullopt, "/Music/README"), "README");
}

}  // namespace
}  // namespace orv

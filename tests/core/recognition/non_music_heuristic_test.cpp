// The non-music test over names, tags, row facts and playing times.
#include <gtest/gtest.h>

#include "recognition/non_music_heuristic.h"

namespace orv {
namespace {

using NonMusicHeuristic::Input;
using NonMusicHeuristic::Verdict;

struct Case {
  const char* note;
  Input input;
  std::optional<std::string> reason;  // absent: not flagged
};

// Sets only the name and the playing time; a test adds tags or row facts to the result where its
// case needs them.
Input named(const char* stem, std::optional<double> seconds = std::nullopt) {
  Input in;
  in.filenameStem = stem;
  in.durationSeconds = seconds;
  return in;
}

Input withHint(Input in) {
  in.hasShazamHint = true;
  return in;
}

TEST(NonMusicHeuristicTest, Classifies) {
  Input tagged = named("My Ringtone");
  // An artist alone clears the name, whereas the album of blanks below counts as no tag.
  tagged.artist = "Someone";
  Input blankTags = named("My Ringtone");
  blankTags.album = " \n";
  Input titled = named("Ringtone");
  // A title does not clear the name as an artist does: this input is still flagged, and for the
  // word in its stem.
  titled.title = "Sound Effect";
  Input phraseInTitle = named("Track 01");
  phraseInTitle.title = "Sound Effect";
  Input options = named("Ringtone", 40);
  options.hasOptions = true;
  // Row facts such as added artwork or options narrow the rule for "ringtone": it is then flagged
  // as a short clip, at 12 s but not at 40 s. Without them 40 s is flagged too.
  Input clipWithCover = named("Ringtone", 12);
  clipWithCover.addsArtwork = true;

  // "Alarm" is a soft word that needs a known, short playing time: 25 s is flagged and 31 s is
  // not, and with a Shazam hint 19.6 s is flagged but 25 s is not. The reason shows rounded
  // seconds, so 19.6 reads as 20 and 11.5 as 12. "Beep Alarm" reports alarm, so the order of words
  // in the name does not decide.
  const Case cases[] = {
      {"token", named("My Ringtone"), "the name looks like a ringtone"},
      {"any tag", tagged, std::nullopt},
      {"blank tags", blankTags, "the name looks like a ringtone"},
      {"phrase", named("Voice Memo 3"), "the name looks like a voice memo"},
      {"joined token", named("voicememo"), "the name looks like a voicememo"},
      {"music context", named("Alarm (Live)", 10), std::nullopt},
      {"structural", named("Intro", 5), std::nullopt},
      {"structural title", phraseInTitle, std::nullopt},
      {"bonus track", named("Bonus Track", 5), std::nullopt},
      {"soft word, no facts", named("Morning Alarm", 25), "a 25s clip named alarm"},
      {"soft word with hint over 20 s", withHint(named("Morning Alarm", 25)), std::nullopt},
      {"soft word with hint", withHint(named("Morning Alarm", 19.6)), "a 20s clip named alarm"},
      {"soft word, long", named("Morning Alarm", 31), std::nullopt},
      {"soft word, halves up", named("Morning Alarm", 11.5), "a 12s clip named alarm"},
      {"options, long", options, std::nullopt},
      {"no facts, any length", named("Ringtone", 40), "the name looks like a ringtone"},
      {"token with facts, short", clipWithCover, "a 12s clip named ringtone"},
      {"ascending order", named("Beep Alarm", 5), "a 5s clip named alarm"},
      {"tokens before later ones", named("Ringtone Sfx"), "the name looks like a ringtone"},
      {"token before phrase", titled, "the name looks like a ringtone"},
      {"zero length", named("Alarm", 0), std::nullopt},
      {"no length", named("Alarm"), std::nullopt},
      {"one token", named("Alarmclock", 5), std::nullopt},
      {"underscore splits", named("Alarm_clock", 5), "a 5s clip named alarm"},
      {"diacritics folded", named("Sonnerie Notificatión"), "the name looks like a notification"},
  };
  for (const Case& c : cases) {
    const Verdict verdict = NonMusicHeuristic::classify(c.input);
    // The whole wording is compared, so rephrasing a reason in the heuristic fails here.
    EXPECT_EQ(verdict.reason, c.reason) << c.note;
  }
}

TEST(NonMusicHeuristicTest, TokensAndPhrases) {
  EXPECT_EQ(NonMusicHeuristic::foldTokens(std::string("Réveil_Alarm-2 (iPhone)")),
            (std::vector<std::string>{"reveil", "alarm", "2", "iphone"}));
  // A run of separators, or one at the end, yields no empty token.
  EXPECT_EQ(NonMusicHeuristic::foldTokens(std::string("a\r\nb  ")),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(NonMusicHeuristic::foldTokens(std::nullopt).empty());
  const std::vector<std::string> tokens = {"my", "voice", "memo"};
  // A phrase has to appear in its own order; the same two words reversed do not match.
  EXPECT_TRUE(NonMusicHeuristic::contains({"voice", "memo"}, tokens));
  EXPECT_FALSE(NonMusicHeuristic::contains({"memo", "voice"}, tokens));
}

}  // namespace
}  // namespace orv

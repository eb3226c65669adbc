/*
 * Builds the English status sentences of a review run from counts and flags, keeping no state
 * between calls. Several functions take a line and return it with a sentence added, so a caller
 * can feed one result into the next, and the order of the calls becomes the order of the
 * sentences. The end-of-run summary comes from one pass over the rows.
 */
#include "review/review_status_text.h"

#include "support/numbers.h"

namespace orv::ReviewStatusText {
namespace {

constexpr std::string_view kJoin = "  ";

// The hint brings its own leading join, so it is meant to follow other text and not to stand
// alone.
std::string syncHint(bool plural) {
  return std::string(kJoin) + "Click Sync to Music to see the change" + (plural ? "s" : "") +
         " in Music.";
}

// "X and Y" when both, else the one that holds.
std::string eitherOrBoth(bool first, bool second, std::string_view firstText,
                         std::string_view secondText, std::string_view bothText) {
  // With neither flag set the second text would come back, so callers first check that at least
  // one holds.
  if (first && second) return std::string(bothText);
  return std::string(first ? firstText : secondText);
}

}  // namespace

namespace {

// One body for both row containers, which only need to allow a range-for over their rows. The four
// tests are separate, so one row may add to more than one count or to none.
template <class Rows>
std::string doneOver(std::int64_t identified, const Rows& displays, std::string_view localeName) {
  std::int64_t confident = 0;
  std::int64_t toReview = 0;
  std::int64_t failed = 0;
  std::int64_t alreadyTagged = 0;
  for (const auto& row : displays) {
    const bool isFailed = row.state == ReviewMatchState::failed;
    // Rows already tagged have a count of their own and are kept out of this one.
    if (row.state == ReviewMatchState::confident && !row.isAlreadyTagged) ++confident;
    // A row that was set aside no longer counts, even while its needsReview flag is still set.
    if (row.needsReview && !row.isSetAside()) ++toReview;
    if (isFailed) ++failed;
    // A failed row stays out of this count, so no row is told as both failed and already tagged.
    if (row.isAlreadyTagged && !isFailed) ++alreadyTagged;
  }
  auto count = [localeName](std::int64_t n) { return numbers::formatForDisplay(n, localeName); };

  // The identified count is the caller's and is not checked against the rows. The confident and
  // review counts are shown even at zero, the other two only above it: 3 identified, 2 confident,
  // 1 already tagged and nothing else gives "Done. 3 identified, 2 confident, 1 already tagged, 0
  // to review."
  std::string out =
      "Done. " + count(identified) + " identified, " + count(confident) + " confident";
  if (alreadyTagged > 0) out += ", " + count(alreadyTagged) + " already tagged";
  out += ", " + count(toReview) + " to review";
  out += failed > 0 ? ", " + count(failed) + " couldn't be identified." : std::string(".");
  return out;
}

}  // namespace

std::string done(std::int64_t identified, const std::vector<ReviewDisplay>& displays,
                 std::string_view localeName) {
  return doneOver(identified, displays, localeName);
}

std::string done(std::int64_t identified, const ReviewDisplayList& displays,
                 std::string_view localeName) {
  return doneOver(identified, displays, localeName);
}

std::string done(std::string_view line, const std::optional<std::string>& after) {
  // An empty earlier text is treated like an absent one, so the line never starts with a bare
  // join.
  if (!after || after->empty()) return std::string(line);
  return *after + std::string(kJoin) + std::string(line);
}

std::string done(std::string_view line, const HearingNote& hearing, std::string_view localeName) {
  std::string out(line);
  // Tested apart from the unanswered songs, so both sentences can appear, this one first.
  if (hearing.keyRefused) {
    out += std::string(kJoin) +
           "AcoustID refused your key, so songs were identified by their tags and names.  Enter "
           "a new one with Orvellion > AcoustID Key\u2026";
  }
  // The answered count tells an outage from single misses: 4 unanswered and 0 answered reads as
  // unavailable, while 4 unanswered and 2 answered reads "4 songs could not be heard".
  if (hearing.unanswered > 0 && hearing.answered == 0) {
    out += std::string(kJoin) +
           "Hearing was unavailable: AcoustID did not answer, so songs were identified by their "
           "tags and names.";
  } else if (hearing.unanswered > 0) {
    out += std::string(kJoin) + numbers::formatForDisplay(hearing.unanswered, localeName) +
           (hearing.unanswered == 1 ? " song" : " songs") +
           " could not be heard: AcoustID did not answer.";
  }
  return out;
}

std::string coverKeyRefused(std::string_view line) {
  return std::string(line) + std::string(kJoin) +
         "fanart.tv refused your personal key, so covers come from the Cover Art Archive "
         "alone.  Enter a new one with Orvellion > fanart.tv Personal Key\u2026";
}

std::string lookingUpAgain(std::int64_t songs, std::string_view localeName) {
  return "Looking " + numbers::formatForDisplay(songs, localeName) +
         (songs == 1 ? " song" : " songs") + " up again with your AcoustID key.";
}

std::string done(std::string_view given, const PendingWork& p) {
  std::string line(given);
  if (p.coversGivenUp) {
    line += std::string(kJoin) + "Covers could not be fetched: the cover services did not answer.";
  }
  std::string sentence;
  // With coversWait and albumsRun both set, only the waiting covers are told; the running album
  // check goes unmentioned.
  if (p.coversWait || p.albumsWait) {
    // The online flag only picks the wording for waiting work; running work reads the same either
    // way.
    if (p.online) {
      sentence = "Some " +
                 eitherOrBoth(p.coversWait, p.albumsWait, "cover searches", "album checks",
                              "cover searches and album checks") +
                 " got no answer and will be tried again shortly.";
    } else {
      sentence = "Some " +
                 eitherOrBoth(p.coversWait, p.albumsWait, "covers", "album checks",
                              "covers and album checks") +
                 " will finish once you're back online.";
    }
  } else if (p.coversRun || p.albumsRun) {
    sentence = "Still checking " +
               eitherOrBoth(p.coversRun, p.albumsRun, "covers", "albums", "albums and covers") +
               ".";
  } else {
    // Returning here keeps a join with nothing after it off the end of the line.
    return line;
  }
  return line + std::string(kJoin) + sentence;
}

std::string applied(std::string_view line, std::int64_t inMusic) {
  // Zero or less means no copy is in the library, so there is nothing to sync.
  if (inMusic <= 0) return std::string(line);
  return std::string(line) + syncHint(inMusic != 1);
}

std::string rowApplied(std::string_view title) {
  return "Applied \u201C" + std::string(title) + "\u201D." + syncHint(false);
}

std::string synced(std::int64_t covers, std::int64_t details) {
  const std::string coverPart = numbers::format(covers) + " cover" + (covers == 1 ? "" : "s");
  const std::string detailsPart =
      numbers::format(details) + " song" + (details == 1 ? "'s" : "s'") + " details";
  std::string what;
  // Details are tested first, so two zeros give "0 covers". For 2 covers and 1 song the text is "2
  // covers and 1 song's details"; for 2 songs it ends in "songs' details".
  if (details == 0) {
    what = coverPart;
  } else if (covers == 0) {
    what = detailsPart;
  } else {
    what = coverPart + " and " + detailsPart;
  }
  return "Synced " + what + " to Apple Music (play counts, ratings and playlists kept).";
}

std::optional<std::string> skippedLine(bool failedBefore,
                                       const std::optional<std::string>& reason) {
  if (!failedBefore) return std::nullopt;
  // Only an absent reason gets the fallback; a reason that is present but empty is returned as it
  // is.
  return reason.value_or("No matches found");
}

bool countsAsIdentified(bool ready, bool applied, bool skippedFromReady, bool recognized) {
  // Recognition is required in every case, and any one of the other three flags then suffices.
  return recognized && (ready || applied || skippedFromReady);
}

}  // namespace orv::ReviewStatusText

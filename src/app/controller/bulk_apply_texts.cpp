/*
 * Builds the texts of the bulk apply commands from plain counts and names. A question's message,
 * info and button all come from the same count, and its info ends with a Music library warning
 * when files there are affected. The status line takes its noun phrase ready-made from
 * allConfidentWhat or groupWhat, so one sentence pattern serves both commands.
 */
#include "controller/bulk_apply_texts.h"

#include "review/review_status_text.h"
#include "support/numbers.h"

namespace orv::BulkApplyTexts {

namespace {

std::string countText(std::int64_t n) {
  return numbers::format(n);
}

// Returns nothing below 1, so callers can append it unconditionally; otherwise it brings its own
// blank line to stand as a separate paragraph.
std::string musicParagraph(std::int64_t inMusic) {
  if (inMusic < 1) return {};
  return "\n\n" + countText(inMusic) + " " + (inMusic == 1 ? "file is" : "files are") +
         " in your Apple Music library, where iCloud Music sync may later revert the change.";
}

}  // namespace

Question allConfident(std::int64_t n, std::int64_t inMusic) {
  Question question;
  question.message =
      "Apply " + countText(n) + " high-confidence match" + (n == 1 ? "" : "es") + "?";
  question.info =
      "Only strong, unambiguous matches will be applied.  Uncertain files are left for you to "
      "review one by one.  Every change can be undone." +
      musicParagraph(inMusic);
  question.button = "Apply " + countText(n);
  return question;
}

Question group(std::int64_t n, std::int64_t inMusic, const std::string& groupName,
               bool onlyToReview) {
  Question question;
  question.message =
      "Apply " + countText(n) + " matched track" + (n == 1 ? "" : "s") + " in " + groupName + "?";
  question.info =
      std::string(onlyToReview ? "Every track of this album in To review with a proposed match "
                                 "will be applied.  Every change can be undone."
                               : "Every track in this album with a proposed match will be "
                                 "applied.  Every change can be undone.") +
      musicParagraph(inMusic);
  question.button = "Apply " + countText(n);
  return question;
}

// A missing key, not an empty title, marks the ungrouped files; the title is ignored then.
std::string groupName(const std::optional<std::string>& groupKey, const std::string& groupTitle) {
  if (!groupKey) return "the ungrouped files";
  return "\u201C" + groupTitle + "\u201D";
}

// The plural follows the rows asked for, not those applied: 1 applied of 4 reads "Applied 1 of 4
// high-confidence matches."
std::string allConfidentWhat(std::int64_t n) {
  return std::string("high-confidence match") + (n == 1 ? "" : "es");
}

std::string groupWhat(std::int64_t n, const std::string& groupName) {
  return std::string("match") + (n == 1 ? "" : "es") + " in " + groupName;
}

// For a stopped run with 3 applied of 12, 2 failures and the confident phrase, the text is
// "Stopped: applied 3 of 12 high-confidence matches.  2 songs were not changed: each row says
// why." ReviewStatusText::applied then gets that line with the Music count.
std::string statusLine(bool stopped, std::int64_t applied, std::int64_t n, const std::string& what,
                       std::int64_t failed, std::int64_t inMusic) {
  std::string line = std::string(stopped ? "Stopped: applied" : "Applied") + " " +
                     countText(applied) + " of " + countText(n) + " " + what + ".";
  // With no failures the sentence is left out, even when applied is below n because rows were
  // skipped.
  if (failed == 1) {
    line += "  1 song was not changed: its row says why.";
  } else if (failed >= 2) {
    line += "  " + countText(failed) + " songs were not changed: each row says why.";
  }
  return ReviewStatusText::applied(line, inMusic);
}

std::string restartLine(std::int64_t uncommitted) {
  return "Applied - restart Orvellion to enable undo for " + countText(uncommitted) +
         " of these files.";
}

}  // namespace orv::BulkApplyTexts

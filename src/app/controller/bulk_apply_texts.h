#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The sentences of the bulk apply commands: the question asked before many
// rows are written, and the status line when the run ends.
namespace orv::BulkApplyTexts {

struct Question {
  std::string message;
  std::string info;
  std::string button;  // the first button; the second is "Cancel"
  friend bool operator==(const Question&, const Question&) = default;
};

// "Apply all confident" for `n` rows of which `inMusic` lie in the Music
// library's own folder.
Question allConfident(std::int64_t n, std::int64_t inMusic);
// The apply of one album group; `onlyToReview` when the header covers the
// rows of the To review tab only.
Question group(std::int64_t n, std::int64_t inMusic, const std::string& groupName,
               bool onlyToReview);

// The group's name in sentences: its title in curly quotes, or "the
// ungrouped files" for the rows outside every album.
std::string groupName(const std::optional<std::string>& groupKey, const std::string& groupTitle);
// The noun phrase of the status line.
std::string allConfidentWhat(std::int64_t n);
std::string groupWhat(std::int64_t n, const std::string& groupName);

// "Applied 4 of 12 high-confidence matches." with the failures and the
// Music hint; "Stopped: applied ..." for a stopped run.
std::string statusLine(bool stopped, std::int64_t applied, std::int64_t n, const std::string& what,
                       std::int64_t failed, std::int64_t inMusic);

// The alert when `uncommitted` of the files a run rewrote could not record
// their undo, which the next start records.
std::string restartLine(std::int64_t uncommitted);

}  // namespace orv::BulkApplyTexts

#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "albums/album_headings.h"
#include "web/url_error.h"

namespace orv {

// Whether an album name that regrouping split into several groups exists in
// the music database at all. Each album-name key is asked once; a no answer
// marks the name unknown, so that regrouping can put its rows into one group.
// A question cut off by the connection goes back to not asked and, for at
// most two counted cut-offs per name, waits for the look-ups to resume.
//
// This type keeps the state and makes the decisions; the review controller
// runs the question as a task and follows what `answered` tells it. Lives on
// the main thread.
class AlbumNameQuestion {
 public:
  // The question's memory, kept by the review controller: names asked or
  // answered, names the database does not know, names parked until the
  // look-ups resume (the controller empties it and regroups each), and the
  // counted cut-offs per name.
  struct Memory {
    std::set<std::string>& asked;
    std::set<std::string>& unknown;
    std::set<std::string>& cutOff;
    std::map<std::string, int>& cutOffCounts;
  };
  explicit AlbumNameQuestion(Memory memory) : m_(memory) {}

  // Whether to ask about `nameKey` now, given the facts and owners of the
  // rows sharing it. True marks the key asked; the caller then asks.
  bool shouldAsk(const std::string& nameKey, const std::vector<AlbumHeading::Facts>& facts,
                 const std::vector<std::string>& owners);

  // What the controller does after an answer.
  enum class Followup {
    nothing,
    regroup,      // the name is unknown now: regroup its key and refresh the list
    waitForLink,  // the key is parked until the look-ups resume: note a cut-off
  };

  // Takes the answer for `nameKey`: yes, no, or none (no browser, a failed
  // or cancelled question). `firstFailure` is the network record's first
  // failure; a cut-off is counted only while `pathSatisfied`.
  Followup answered(const std::string& nameKey, std::optional<bool> known,
                    std::optional<UrlErrorCode> firstFailure, bool pathSatisfied);

  bool isUnknown(const std::string& nameKey) const { return m_.unknown.count(nameKey) != 0; }

  // A cut-off is retried after at most this many counted cut-offs.
  static constexpr int kRetriedCutOffs = 2;

 private:
  Memory m_;
};

}  // namespace orv

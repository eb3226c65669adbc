#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "pipeline/match_outcome.h"
#include "pipeline/network_path.h"
#include "support/clock.h"

namespace orv {

// One run over a list of files: up to three look-ups in flight on worker
// threads, one progress report before each song is awaited and one result per
// song, delivered on the thread that called run() in file order - except a
// song held back for want of a connection, which comes late.
//
// Around the plain loop sits the handling of an unreliable connection:
// - a song that was identified although a music-database transfer failed on
//   the way (cut off) is looked up again after a pause of two seconds; when
//   the second try is cut off too, it waits;
// - a waiting song is held until the next song shows whether the database can
//   be reached: if it can, the held song gets the match its second try found,
//   or fails alone; if that song waits too, both are handed back as waiting
//   and the run stops, so that the caller can wait for the connection.
//
// Protocol: run() blocks until the run has ended and every worker has been
// joined. onProgress(i, count, url) comes at most once per song, before its
// result is awaited; onResult(i, url, outcome) at most once per song; a song
// after a stop, or after cancellation, gets neither. Each callback runs on the
// calling thread, and the run goes on only when it has returned: a caller
// that must show results on another thread posts them there and waits.
// Cancellation (the stop token, or the cancellation of the calling thread's
// task) ends the run at its next test without delivering anything more; the
// look-ups still running are cancelled and awaited before run() returns.
class MatchRun {
 public:
  // Looks one file up under a fresh network record. Must not throw; runs on
  // worker threads and on the run's own thread, several at once.
  using Lookup = std::function<ProcessedFile(const std::string& url)>;
  using OnProgress =
      std::function<void(std::size_t index, std::size_t count, const std::string& url)>;
  using OnResult =
      std::function<void(std::size_t index, const std::string& url, const MatchOutcome& outcome)>;

  // The most look-ups in flight at once.
  static constexpr std::size_t window = 3;
  // The pause before a cut-off song is looked up again (seconds).
  static constexpr double cutOffPause = 2.0;
  // The reason of a held song released without a match.
  static constexpr const char* heldSongFailure =
      "Couldn't look this song up - the music database didn't answer for it.  Nothing was "
      "changed.";

  // `clock` times the pause and the trace lines; `path` says whether the
  // machine is online, for the kind of a waiting song.
  MatchRun(Lookup lookup, Clock& clock, const NetworkPath& path);

  void run(const std::vector<std::string>& urls, const OnProgress& onProgress,
           const OnResult& onResult, std::stop_token stop = {}) const;

  // The last path component, as trace lines name a file.
  static std::string fileName(const std::string& url);

 private:
  class Children;
  struct Held;

  Lookup lookup_;
  Clock& clock_;
  const NetworkPath& path_;
};

}  // namespace orv

#include "pipeline/match_run.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "support/numbers.h"
#include "support/task_context.h"

namespace orv {

namespace {

bool isCutOff(const ProcessedFile& file) {
  return file.outcome.identified() && file.failure.has_value();
}

MatchOutcome waitingOutcome(ConnectionWait::Kind kind, TagSet current) {
  return MatchOutcome{MatchOutcome::Waiting{kind, std::move(current)}};
}

}  // namespace

// The child look-ups of one run: each on a worker thread of its own, bound to
// the run's task context with a stop token of the group, its result queued
// for the run. Ending the group (the destructor) cancels the children still
// running and joins every one of them.
class MatchRun::Children {
 public:
  struct Result {
    std::size_t index = 0;
    ProcessedFile processed;
  };

  explicit Children(const Lookup& lookup)
      : lookup_(lookup),
        context_(TaskContext::withStopToken(TaskContext::current(), stop_.get_token())) {}

  ~Children() {
    stop_.request_stop();
    running_.clear();  // jthread joins
  }

  void launch(std::size_t index, const std::string& url) {
    running_.emplace(index, std::jthread([this, index, url] {
                       TaskScope scope(context_);
                       ProcessedFile processed = lookUp(url);
                       {
                         std::lock_guard lock(mutex_);
                         done_.push_back(Result{index, std::move(processed)});
                       }
                       arrived_.notify_all();
                     }));
  }

  // The next result of any child; absent when no child is left, or when
  // `stop` was requested while waiting.
  std::optional<Result> next(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!done_.empty()) {
        Result result = std::move(done_.front());
        done_.pop_front();
        lock.unlock();
        running_.erase(result.index);  // the thread has finished its work: join it
        return result;
      }
      if (running_.empty()) return std::nullopt;
      if (!arrived_.wait(lock, stop, [&] { return !done_.empty(); })) return std::nullopt;
    }
  }

  // A look-up that throws (it must not) fails its song instead of the process.
  ProcessedFile lookUp(const std::string& url) const {
    try {
      return lookup_(url);
    } catch (...) {
      return ProcessedFile{
          MatchOutcome{MatchOutcome::Failed{failureText(std::current_exception()), std::nullopt}},
          false, std::nullopt};
    }
  }

 private:
  const Lookup& lookup_;
  std::stop_source stop_;
  TaskContextPtr context_;
  std::mutex mutex_;
  std::condition_variable_any arrived_;
  std::deque<Result> done_;
  // Only the run's thread touches this map.
  std::map<std::size_t, std::jthread> running_;
};

// The song held back for want of a connection.
struct MatchRun::Held {
  std::size_t index = 0;
  std::string url;
  ConnectionWait::Kind kind = ConnectionWait::Kind::unreachable;
  TagSet current;
  std::optional<MatchOutcome> found;  // a match its second try found
};

MatchRun::MatchRun(Lookup lookup, Clock& clock, const NetworkPath& path)
    : lookup_(std::move(lookup)), clock_(clock), path_(path) {}

std::string MatchRun::fileName(const std::string& url) {
  auto slash = url.find_last_of('/');
  return slash == std::string::npos ? url : url.substr(slash + 1);
}

void MatchRun::run(const std::vector<std::string>& urls, const OnProgress& onProgress,
                   const OnResult& onResult, std::stop_token stop) const {
  CancellationScope cancellation(std::move(stop));
  const std::stop_token cancelled = TaskContext::currentStopToken();
  auto trace = [this](const std::string& line) { ConnectionWait::logCutOff(line, clock_.now()); };

  // Declared before the children, so that it outlives their threads.
  const std::size_t count = urls.size();
  std::size_t next = 0;
  std::map<std::size_t, ProcessedFile> buffer;
  std::optional<Held> held;
  Children children(lookup_);

  for (std::size_t i = 0; i < count; ++i) {
    const std::string& url = urls[i];
    // Launch: song i and at most two ahead are in flight.
    while (next < count && next < i + window) {
      if (cancelled.stop_requested()) return;
      children.launch(next, urls[next]);
      ++next;
    }
    if (cancelled.stop_requested()) return;
    onProgress(i, count, url);

    // Take song i's result, keeping results of later songs for their turn.
    ProcessedFile file;
    if (auto early = buffer.find(i); early != buffer.end()) {
      file = std::move(early->second);
      buffer.erase(early);
    } else {
      for (;;) {
        std::optional<Children::Result> result = children.next(cancelled);
        if (!result) return;
        if (result->index == i) {
          file = std::move(result->processed);
          break;
        }
        buffer.emplace(result->index, std::move(result->processed));
      }
    }
    if (cancelled.stop_requested()) return;
    std::optional<MatchOutcome> found;

    // While a song is held, every song is looked up again before it is
    // judged: its first look-up may have met the same outage.
    if (held) {
      file = children.lookUp(url);
      if (cancelled.stop_requested()) return;
    }

    if (isCutOff(file)) {
      trace("song cut off mid-lookup (" +
            numbers::format(std::int64_t{numericValue(*file.failure)}) +
            "), looked up again: " + fileName(url));
      clock_.sleepFor(cutOffPause, cancelled);
      if (cancelled.stop_requested()) return;
      file = children.lookUp(url);
      if (cancelled.stop_requested()) return;
      if (isCutOff(file)) {
        const auto& row = file.outcome.identified()->row;
        if (!row.options.empty() || row.verdict.isConfident) found = file.outcome;
        file.outcome =
            waitingOutcome(ConnectionWait::kind(*file.failure, path_.isOnline()), row.current);
      }
      trace(std::string("second try ") + (file.outcome.waiting() ? "waits" : "whole") + ": " +
            fileName(url));
    }

    if (const MatchOutcome::Waiting* waiting = file.outcome.waiting()) {
      if (!held) {
        held = Held{i, url, waiting->kind, waiting->current, std::move(found)};
        continue;
      }
      trace("two songs in a row could not reach the database: both wait, run stops: " +
            fileName(url));
      onResult(held->index, held->url, waitingOutcome(held->kind, held->current));
      onResult(i, url, file.outcome);
      return;
    }

    if (file.reached && held) {
      if (held->found) {
        trace("next song reached the database: held song shows the match it found: " +
              fileName(held->url));
        onResult(held->index, held->url, *held->found);
      } else {
        trace("next song reached the database: held song fails alone: " + fileName(held->url));
        onResult(held->index, held->url,
                 MatchOutcome{MatchOutcome::Failed{heldSongFailure, held->current}});
      }
      held.reset();
    }
    onResult(i, url, file.outcome);
  }

  if (held) {
    if (held->found) {
      trace("last song held shows the match it found: " + fileName(held->url));
      onResult(held->index, held->url, *held->found);
    } else {
      onResult(held->index, held->url, waitingOutcome(held->kind, held->current));
    }
  }
}

}  // namespace orv

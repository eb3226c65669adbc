#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <variant>
#include <vector>

#include "musicbrainz/answer_memory.h"
#include "musicbrainz/musicbrainz_album_browsing.h"
#include "musicbrainz/musicbrainz_searching.h"
#include "support/orvellion_error.h"

namespace orv::test {

// An in-memory music database for the tests of its callers: every operation
// answers from a script the test sets up, and every call is logged.
//
// Calls are written as "operation(arguments)", the arguments joined by "|":
// texts as given, an absent value as "nil", numbers in their shortest form, a
// window as "lower...upper", a list as "[a,b]". For example
//   searchRecordings(Song|Artist|25)
//   searchRecordings(Song|nil|25|200...214)
//   albumTrackPlace(rg-1|rec-1|Song|212.5)
// The two forms of searchRecordings share one script; the windowed form
// always has four arguments ("nil" for no window).
//
// Scripting: `db.script<T>("operation").on("arguments", answers...)` gives the
// calls with exactly those arguments their answers in turn, the last one
// repeating; `.otherwise(answers...)` answers every other call the same way.
// An answer is a value or an OrvellionError (thrown to the caller). A call
// with no scripted answer gets the operation's empty answer. All methods may
// be called from several threads.
class ScriptedMusicDatabase final : public MusicBrainzSearching,
                                    public MusicBrainzAlbumBrowsing,
                                    public AnswerMemory {
 public:
  template <class T>
  using Answer = std::variant<T, OrvellionError>;

  template <class T>
  class Script {
   public:
    Script& on(const std::string& arguments, std::vector<Answer<T>> answers) {
      std::lock_guard lock(*mutex_);
      byArguments_[arguments] = Turns{std::move(answers), 0};
      return *this;
    }
    Script& on(const std::string& arguments, T answer) {
      return on(arguments, std::vector<Answer<T>>{std::move(answer)});
    }
    Script& otherwise(std::vector<Answer<T>> answers) {
      std::lock_guard lock(*mutex_);
      otherwise_ = Turns{std::move(answers), 0};
      return *this;
    }
    Script& otherwise(T answer) { return otherwise(std::vector<Answer<T>>{std::move(answer)}); }

    // The next answer for a call with these arguments.
    Answer<T> next(const std::string& arguments) {
      std::lock_guard lock(*mutex_);
      auto found = byArguments_.find(arguments);
      Turns* turns = found != byArguments_.end() ? &found->second : &otherwise_;
      if (turns->answers.empty()) return T{};
      const Answer<T>& answer = turns->answers[std::min(turns->next, turns->answers.size() - 1)];
      ++turns->next;
      return answer;
    }

    explicit Script(std::mutex* mutex) : mutex_(mutex) {}

   private:
    struct Turns {
      std::vector<Answer<T>> answers;
      std::size_t next = 0;
    };
    std::mutex* mutex_;
    std::map<std::string, Turns> byArguments_;
    Turns otherwise_;
  };

  ScriptedMusicDatabase();

  // The script of an operation; T must be the operation's result type.
  template <class T>
  Script<T>& script(const std::string& operation);

  // Every call so far, in order, as "operation(arguments)"; forgetAnswers()
  // is logged as "forgetAnswers()".
  std::vector<std::string> calls() const;
  // The calls of one operation.
  std::vector<std::string> calls(const std::string& operation) const;
  void clearCalls();

  // Called with each call's text after it is logged and before it is
  // answered (to cancel a task or count calls at that point).
  std::function<void(const std::string& call)> onCall;
  // Thrown in place of every answer, scripted or not, when set (a service
  // that fails every request).
  std::optional<OrvellionError> failure;

  // The helpers that write arguments as the log does.
  static std::string text(const std::optional<std::string>& value);
  static std::string number(std::optional<double> value);
  static std::string window(const std::optional<LengthRange>& range);
  static std::string list(const std::vector<std::string>& values);

  // MusicBrainzSearching
  std::vector<Candidate> searchRecordings(const std::string& title,
                                          const std::optional<std::string>& artist,
                                          std::int64_t limit) override;
  std::vector<Candidate> lookupByISRC(const std::string& isrc) override;
  std::optional<Candidate> lookupRecording(const std::string& recordingMBID) override;
  std::vector<Candidate> searchRecordings(const std::string& title,
                                          const std::optional<std::string>& artist,
                                          std::int64_t limit,
                                          const std::optional<LengthRange>& lengthRange) override;
  std::vector<Candidate> searchStudioAlbumRecordings(
      const std::string& title, const std::optional<std::string>& artist, std::int64_t limit,
      const std::optional<LengthRange>& lengthRange) override;
  std::vector<Candidate> searchRecordingsOnRelease(
      const std::string& title, const std::optional<std::string>& artist,
      const std::string& release, std::int64_t limit,
      const std::optional<LengthRange>& lengthRange) override;
  std::optional<AlbumEditions> songEditions(const std::string& releaseGroupID,
                                            const std::string& title,
                                            const std::optional<LengthRange>& lengthRange) override;
  bool artist(const std::string& named, const std::string& hasAlias) override;
  std::optional<AlbumTrackPlace> songTrackPlace(const std::string& releaseGroupMBID,
                                                const std::string& recordingID,
                                                const std::string& title,
                                                std::optional<double> fileDuration) override;

  // MusicBrainzAlbumBrowsing
  std::optional<std::string> artistMBID(const std::string& name) override;
  std::vector<AlbumRef> albumReleaseGroups(const std::string& artistMBID) override;
  std::vector<std::string> releaseTrackTitles(const std::string& releaseGroupMBID) override;
  std::optional<std::string> firstReleaseDate(const std::string& releaseGroupMBID) override;
  std::optional<AlbumTrackPlace> albumTrackPlace(const std::string& releaseGroupMBID,
                                                 const std::string& recordingID,
                                                 const std::string& title,
                                                 std::optional<double> fileDuration) override;
  std::vector<AlbumTrackNumbers::Entry> albumEditions(const std::string& releaseGroupMBID,
                                                      const std::string& title,
                                                      std::optional<double> fileDuration) override;
  bool albumNameKnown(const std::string& name) override;
  std::vector<std::string> releaseFrontIDs(const std::string& releaseGroupMBID) override;
  std::optional<std::set<std::string>> albumsHoldingSong(const std::vector<std::string>& titles,
                                                         const std::vector<std::string>& among,
                                                         const std::string& artistMBID) override;

  // AnswerMemory
  void forgetAnswers() override;

 private:
  // Logs the call, runs onCall, and answers from the operation's script.
  template <class T>
  T call(const std::string& operation, const std::vector<std::string>& arguments);

  std::mutex scriptsMutex_;
  // One Script<T> per operation, made on first use.
  struct Slot {
    std::type_index type = typeid(void);
    std::shared_ptr<void> script;
  };
  std::map<std::string, Slot> scripts_;
  mutable std::mutex logMutex_;
  std::vector<std::string> calls_;
};

template <class T>
ScriptedMusicDatabase::Script<T>& ScriptedMusicDatabase::script(const std::string& operation) {
  std::lock_guard lock(scriptsMutex_);
  Slot& slot = scripts_[operation];
  if (!slot.script) {
    slot.type = typeid(T);
    slot.script = std::make_shared<Script<T>>(&scriptsMutex_);
  } else if (slot.type != std::type_index(typeid(T))) {
    throw std::logic_error("the script of " + operation + " holds answers of another type");
  }
  return *static_cast<Script<T>*>(slot.script.get());
}

}  // namespace orv::test

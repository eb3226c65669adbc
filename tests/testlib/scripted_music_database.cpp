/*
 * Turns each database query into one line of text, logs it, and uses the argument part of that
 * line as the key to a scripted answer. The query overrides only write their arguments as text and
 * name their result type; the shared `call` template does the logging, the hook, the failure and
 * the lookup. The log and the scripts have separate mutexes, so reading the log never waits for an
 * answer being picked. An operation's name and argument order here must match what tests pass to
 * `script` and `on`, since a key that differs falls through to the `otherwise` answers or an empty
 * result.
 */
#include "testlib/scripted_music_database.h"

#include "support/numbers.h"

namespace orv::test {

namespace {

// The separator goes only between parts, so no parts give an empty string. Parts are not escaped:
// a title "A|B" reads in the key just like two arguments "A" and "B".
std::string joined(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

std::string integer(std::int64_t value) {
  return numbers::format(value);
}

}  // namespace

ScriptedMusicDatabase::ScriptedMusicDatabase() = default;

// An absent value and the literal text "nil" give the same key.
std::string ScriptedMusicDatabase::text(const std::optional<std::string>& value) {
  return value.value_or("nil");
}

std::string ScriptedMusicDatabase::number(std::optional<double> value) {
  return value ? numbers::format(*value) : "nil";
}

std::string ScriptedMusicDatabase::window(const std::optional<LengthRange>& range) {
  if (!range) return "nil";
  return numbers::format(range->lower) + "..." + numbers::format(range->upper);
}

std::string ScriptedMusicDatabase::list(const std::vector<std::string>& values) {
  return "[" + joined(values, ",") + "]";
}

std::vector<std::string> ScriptedMusicDatabase::calls() const {
  std::lock_guard lock(logMutex_);
  return calls_;
}

// The "(" is part of the compared prefix, so asking for "searchRecordings" does not also match
// "searchRecordingsOnRelease(...)". `calls()` returns a copy, taken under the lock, so moving
// strings out of it leaves the log intact.
std::vector<std::string> ScriptedMusicDatabase::calls(const std::string& operation) const {
  std::vector<std::string> matching;
  for (std::string& call : calls()) {
    if (call.compare(0, operation.size() + 1, operation + "(") == 0) {
      matching.push_back(std::move(call));
    }
  }
  return matching;
}

// Empties only the log; scripts keep their place in their turns.
void ScriptedMusicDatabase::clearCalls() {
  std::lock_guard lock(logMutex_);
  calls_.clear();
}

// Private and used only by the overrides below, so the template can be defined here instead of in
// the header. T picks the script's type: `script<T>` throws std::logic_error if the test set up
// the same operation with another type.
template <class T>
T ScriptedMusicDatabase::call(const std::string& operation,
                              const std::vector<std::string>& arguments) {
  const std::string args = joined(arguments, "|");
  const std::string written = operation + "(" + args + ")";
  {
    std::lock_guard lock(logMutex_);
    calls_.push_back(written);
  }
  // Runs with no lock held, so the hook may itself call `calls()` or change a script without
  // deadlocking.
  if (onCall) onCall(written);
  // Thrown before the script is consulted, so a failing call uses up no turn; once `failure` is
  // cleared, the answers go on from where they stood.
  if (failure) throw *failure;
  // `script` releases scriptsMutex_ before `next` takes the same mutex, which is not recursive.
  // With answers {a, b}, three calls get a, b, b.
  Answer<T> answer = script<T>(operation).next(args);
  if (auto* error = std::get_if<OrvellionError>(&answer)) throw *error;
  return std::get<T>(std::move(answer));
}

std::vector<Candidate> ScriptedMusicDatabase::searchRecordings(
    const std::string& title, const std::optional<std::string>& artist, std::int64_t limit) {
  return call<std::vector<Candidate>>("searchRecordings", {title, text(artist), integer(limit)});
}

std::vector<Candidate> ScriptedMusicDatabase::lookupByISRC(const std::string& isrc) {
  return call<std::vector<Candidate>>("lookupByISRC", {isrc});
}

std::optional<Candidate> ScriptedMusicDatabase::lookupRecording(const std::string& recordingMBID) {
  return call<std::optional<Candidate>>("lookupRecording", {recordingMBID});
}

// Shares its script with the three-argument form, but its keys differ: without a window it asks
// for "Song|nil|25|nil", not "Song|nil|25".
std::vector<Candidate> ScriptedMusicDatabase::searchRecordings(
    const std::string& title, const std::optional<std::string>& artist, std::int64_t limit,
    const std::optional<LengthRange>& lengthRange) {
  return call<std::vector<Candidate>>("searchRecordings",
                                      {title, text(artist), integer(limit), window(lengthRange)});
}

std::vector<Candidate> ScriptedMusicDatabase::searchStudioAlbumRecordings(
    const std::string& title, const std::optional<std::string>& artist, std::int64_t limit,
    const std::optional<LengthRange>& lengthRange) {
  return call<std::vector<Candidate>>("searchStudioAlbumRecordings",
                                      {title, text(artist), integer(limit), window(lengthRange)});
}

std::vector<Candidate> ScriptedMusicDatabase::searchRecordingsOnRelease(
    const std::string& title, const std::optional<std::string>& artist, const std::string& release,
    std::int64_t limit, const std::optional<LengthRange>& lengthRange) {
  return call<std::vector<Candidate>>(
      "searchRecordingsOnRelease",
      {title, text(artist), release, integer(limit), window(lengthRange)});
}

std::optional<AlbumEditions> ScriptedMusicDatabase::songEditions(
    const std::string& releaseGroupID, const std::string& title,
    const std::optional<LengthRange>& lengthRange) {
  return call<std::optional<AlbumEditions>>("songEditions",
                                            {releaseGroupID, title, window(lengthRange)});
}

bool ScriptedMusicDatabase::artist(const std::string& named, const std::string& hasAlias) {
  return call<bool>("artist", {named, hasAlias});
}

std::optional<AlbumTrackPlace> ScriptedMusicDatabase::songTrackPlace(
    const std::string& releaseGroupMBID, const std::string& recordingID, const std::string& title,
    std::optional<double> fileDuration) {
  return call<std::optional<AlbumTrackPlace>>(
      "songTrackPlace", {releaseGroupMBID, recordingID, title, number(fileDuration)});
}

std::optional<std::string> ScriptedMusicDatabase::artistMBID(const std::string& name) {
  return call<std::optional<std::string>>("artistMBID", {name});
}

std::vector<AlbumRef> ScriptedMusicDatabase::albumReleaseGroups(const std::string& artistMBID) {
  return call<std::vector<AlbumRef>>("albumReleaseGroups", {artistMBID});
}

std::vector<std::string> ScriptedMusicDatabase::releaseTrackTitles(
    const std::string& releaseGroupMBID) {
  return call<std::vector<std::string>>("releaseTrackTitles", {releaseGroupMBID});
}

std::optional<std::string> ScriptedMusicDatabase::firstReleaseDate(
    const std::string& releaseGroupMBID) {
  return call<std::optional<std::string>>("firstReleaseDate", {releaseGroupMBID});
}

std::optional<AlbumTrackPlace> ScriptedMusicDatabase::albumTrackPlace(
    const std::string& releaseGroupMBID, const std::string& recordingID, const std::string& title,
    std::optional<double> fileDuration) {
  return call<std::optional<AlbumTrackPlace>>(
      "albumTrackPlace", {releaseGroupMBID, recordingID, title, number(fileDuration)});
}

std::vector<AlbumTrackNumbers::Entry> ScriptedMusicDatabase::albumEditions(
    const std::string& releaseGroupMBID, const std::string& title,
    std::optional<double> fileDuration) {
  return call<std::vector<AlbumTrackNumbers::Entry>>(
      "albumEditions", {releaseGroupMBID, title, number(fileDuration)});
}

bool ScriptedMusicDatabase::albumNameKnown(const std::string& name) {
  return call<bool>("albumNameKnown", {name});
}

std::vector<std::string> ScriptedMusicDatabase::releaseFrontIDs(
    const std::string& releaseGroupMBID) {
  return call<std::vector<std::string>>("releaseFrontIDs", {releaseGroupMBID});
}

// Titles {A, B} among {rg-1} for artist a-1 give the key "[A,B]|[rg-1]|a-1". An unscripted call
// answers nullopt, which callers can tell apart from an empty set.
std::optional<std::set<std::string>> ScriptedMusicDatabase::albumsHoldingSong(
    const std::vector<std::string>& titles, const std::vector<std::string>& among,
    const std::string& artistMBID) {
  return call<std::optional<std::set<std::string>>>("albumsHoldingSong",
                                                    {list(titles), list(among), artistMBID});
}

// Logged directly, not through `call`, so it neither runs `onCall` nor throws `failure`, and
// scripted turns are not rewound.
void ScriptedMusicDatabase::forgetAnswers() {
  std::lock_guard lock(logMutex_);
  calls_.push_back("forgetAnswers()");
}

}  // namespace orv::test

/*
 * Plays the Music app for tests by recognising the scripts it is given instead of executing them.
 * `run` matches a script against the stored templates, reads the filled-in values back, records
 * the run and then gives either the answer a test has set or the result of a handler. The handlers
 * act on the track list and on the in-memory tags, so a later script sees what an earlier one
 * changed. `run` holds the mutex while a handler works; the handlers and their helpers take no
 * lock themselves, whereas the methods tests call to set up or inspect the state each do.
 */
#include "testlib/scripted_music_app.h"

#include <sys/stat.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <utility>

#include "musicbridge/music_scripts.h"
#include "support/numbers.h"
#include "support/path_parts.h"
#include "support/text.h"

namespace orv::test {
namespace {

namespace Templates = MusicScripts::Templates;

// The values of the literals when `script` is `stored` with each slot filled
// by one string literal body: a backslash may only stand before a backslash
// or a double quote (the only escapes that keep a value as it was), and the
// literal ends at the first unescaped double quote.
std::optional<std::vector<std::string>> valuesIn(std::string_view stored, std::string_view script) {
  // The template is cut at its slots, and the fixed pieces must appear in the script in turn with
  // one value between neighbours: two slots give three pieces and two values.
  const std::vector<std::string> pieces = text::split(stored, Templates::slot);
  std::vector<std::string> values;
  std::size_t at = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (script.substr(at, pieces[i].size()) != pieces[i]) return std::nullopt;
    at += pieces[i].size();
    if (i + 1 == pieces.size()) break;
    std::string value;
    // The closing quote is not consumed here, because it is the start of the next fixed piece and
    // is checked there.
    while (at < script.size() && script[at] != '"') {
      if (script[at] == '\\') {
        if (at + 1 >= script.size()) return std::nullopt;
        const char next = script[at + 1];
        if (next != '\\' && next != '"') return std::nullopt;
        value.push_back(next);
        at += 2;
      } else {
        value.push_back(script[at++]);
      }
    }
    values.push_back(std::move(value));
  }
  // Anything after the last piece means the script is not this template.
  if (at != script.size()) return std::nullopt;
  return values;
}

// None means the file could not be opened; an empty file gives an empty string. Binary mode keeps
// image bytes and line ends as they are.
std::optional<std::string> fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives the permission bits without the file type. A link is not followed, and 0 also stands for a
// path that cannot be examined.
unsigned modeOf(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// AppleScript's paragraphs: split at CR LF, CR or LF.
std::vector<std::string> paragraphs(const std::string& text) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back().push_back(text[i]);
    }
  }
  // A break at the end of the text opens no further line: "a\n" gives one line and an empty text
  // none.
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

bool isFlac(const std::string& path) {
  return text::lowercased(PathParts::pathExtension(PathParts::fileName(path))) == "flac";
}

// Sets one property on the tags of a track's file, as Music does; false when
// Music would raise (a number field whose value is not a whole number).
bool setProperty(TagSet& tags, const std::string& field, const std::string& value) {
  const auto number = [&](std::optional<std::int64_t>& slot) {
    const auto parsed = numbers::parseInt(value);
    if (!parsed) return false;
    // Zero clears the field, as an empty text does for the textual ones. A value that does not
    // parse leaves the tag untouched.
    slot = *parsed == 0 ? std::nullopt : parsed;
    return true;
  };
  const auto textual = [&](std::optional<std::string>& slot) {
    slot = value.empty() ? std::nullopt : std::optional(value);
    return true;
  };
  if (field == "name") return textual(tags.title);
  if (field == "artist") return textual(tags.artist);
  if (field == "album") return textual(tags.album);
  if (field == "album artist") return textual(tags.albumArtist);
  if (field == "composer") return textual(tags.composer);
  if (field == "genre") return textual(tags.genre);
  if (field == "year") return number(tags.year);
  if (field == "track number") return number(tags.trackNumber);
  if (field == "track count") return number(tags.trackTotal);
  if (field == "disc number") return number(tags.discNumber);
  if (field == "disc count") return number(tags.discTotal);
  if (field == "compilation") tags.compilation = value == "1";
  return true;  // another name changes nothing and still counts
}

}  // namespace

// FLAC files, told by their extension, are refused until `refuseToAdd` sets another rule.
ScriptedMusicApp::ScriptedMusicApp(MemoryTagEngine& disk) : disk_(disk), refuses_(isFlac) {}

void ScriptedMusicApp::addTrack(Track track) {
  std::lock_guard lock(mutex_);
  tracks_.push_back(std::move(track));
}

std::vector<ScriptedMusicApp::Track> ScriptedMusicApp::tracks() const {
  std::lock_guard lock(mutex_);
  return tracks_;
}

std::optional<ScriptedMusicApp::Track> ScriptedMusicApp::track(
    const std::string& persistentID) const {
  std::lock_guard lock(mutex_);
  for (const Track& track : tracks_) {
    if (track.persistentID == persistentID) return track;
  }
  return std::nullopt;
}

void ScriptedMusicApp::copyAddedFilesInto(std::string folder) {
  std::lock_guard lock(mutex_);
  copyFolder_ = std::move(folder);
}

void ScriptedMusicApp::refuseToAdd(std::function<bool(const std::string&)> refuses) {
  std::lock_guard lock(mutex_);
  refuses_ = std::move(refuses);
}

// Replaces the script's whole effect from now on: its handler no longer runs, and no text makes
// `run` answer with an error.
void ScriptedMusicApp::answer(Script script, std::optional<std::string> text) {
  std::lock_guard lock(mutex_);
  answers_[script] = std::move(text);
}

void ScriptedMusicApp::setPermission(MusicReach::Permission permission) {
  std::lock_guard lock(mutex_);
  permission_ = permission;
}

std::vector<ScriptedMusicApp::ReadBack> ScriptedMusicApp::runs() const {
  std::lock_guard lock(mutex_);
  return runs_;
}

std::vector<ScriptedMusicApp::Manifest> ScriptedMusicApp::manifests() const {
  std::lock_guard lock(mutex_);
  return manifests_;
}

std::vector<std::string> ScriptedMusicApp::revealedIDs() const {
  std::lock_guard lock(mutex_);
  return revealed_;
}

MusicReach::Permission ScriptedMusicApp::permission() {
  std::lock_guard lock(mutex_);
  return permission_;
}

std::optional<ScriptedMusicApp::ReadBack> ScriptedMusicApp::readBack(const std::string& script) {
  const std::pair<Script, std::string_view> known[] = {
      {Script::libraryIndex, Templates::libraryIndex}, {Script::artwork, Templates::artwork},
      {Script::details, Templates::details},           {Script::reveal, Templates::reveal},
      {Script::addAndReveal, Templates::addAndReveal},
  };
  for (const auto& [kind, stored] : known) {
    if (auto values = valuesIn(stored, script)) return ReadBack{kind, std::move(*values)};
  }
  return std::nullopt;
}

MusicBridge::Answer ScriptedMusicApp::run(const std::string& script) {
  const auto read = readBack(script);
  // A script that fits no template is answered as an error and does not appear in `runs`.
  if (!read) return {std::nullopt, "the script did not compile"};
  std::lock_guard lock(mutex_);
  // Recorded before the answer is worked out, so runs that end in an error are listed too.
  runs_.push_back(*read);
  const auto scripted = answers_.find(read->script);
  if (scripted == answers_.end()) return answerTo(*read);
  // Music does nothing but give the scripted answer; a manifest is still
  // looked at, so that tests see it existed while the script ran.
  if (read->script == Script::artwork || read->script == Script::details) {
    manifest(read->script, read->values.at(0));
  }
  return {scripted->second, scripted->second ? "" : "Music raised an error"};
}

MusicBridge::Answer ScriptedMusicApp::answerTo(const ReadBack& script) {
  switch (script.script) {
    case Script::libraryIndex:
      return libraryIndex();
    case Script::artwork:
      return artwork(script.values.at(0));
    case Script::details:
      return details(script.values.at(0));
    case Script::reveal:
      // The second value only decides whether the third counts. When it is empty, an empty id is
      // passed on, which `find` never matches.
      return reveal(script.values.at(0), script.values.at(1).empty() ? "" : script.values.at(2));
    case Script::addAndReveal:
      return addAndReveal(script.values.at(0));
  }
  return {std::nullopt, "unknown script"};
}

MusicBridge::Answer ScriptedMusicApp::libraryIndex() const {
  std::string out;
  for (const Track& track : tracks_) {
    // A track whose location cannot be read is left out of the index but stays in the list for the
    // other scripts.
    if (track.locationReadable) out += track.persistentID + "\t" + track.location + "\n";
  }
  return {out, ""};
}

std::optional<std::string> ScriptedMusicApp::manifest(Script script, const std::string& path) {
  const auto text = fileText(path);
  if (!text) return std::nullopt;
  // The text and the modes of the file and its folder are copied now, so a test can check them
  // even if the file is deleted after the run.
  manifests_.push_back({script, path, *text, modeOf(path), modeOf(PathParts::parentFolder(path))});
  return text;
}

ScriptedMusicApp::Track* ScriptedMusicApp::find(const std::string& persistentID) {
  for (Track& track : tracks_) {
    // An empty id finds nothing, even if a track has no id. The pointer holds only until a track
    // is added to the list.
    if (!persistentID.empty() && track.persistentID == persistentID) return &track;
  }
  return nullptr;
}

MusicBridge::Answer ScriptedMusicApp::artwork(const std::string& manifestPath) {
  const auto text = manifest(Script::artwork, manifestPath);
  if (!text) return {std::nullopt, "the manifest cannot be read"};
  std::int64_t set = 0;
  for (const std::string& row : paragraphs(*text)) {
    // A row is an id, a tab and an image path. It is split at the first tab, so further tabs stay
    // in the path.
    const std::size_t tab = row.find('\t');
    if (tab == std::string::npos) continue;
    Track* track = find(row.substr(0, tab));
    const auto image = fileText(row.substr(tab + 1));
    // A row with no such track or no image data is skipped without ending the run; the answer
    // counts only the pictures set.
    if (track == nullptr || !image || image->empty()) continue;
    track->picture.assign(image->begin(), image->end());
    ++set;
  }
  return {numbers::format(set), ""};
}

MusicBridge::Answer ScriptedMusicApp::details(const std::string& manifestPath) {
  const auto text = manifest(Script::details, manifestPath);
  if (!text) return {std::nullopt, "the manifest cannot be read"};
  std::string done;
  std::string lastID;
  Track* track = nullptr;
  for (const std::string& row : paragraphs(*text)) {
    // A row is an id, a property and a value: for "A1\tyear\t1999", `p1` is 2, the tail is
    // "year\t1999" and `p2` is 4. Later tabs stay in the value.
    const std::size_t p1 = row.find('\t');
    if (p1 == std::string::npos || p1 == 0) continue;
    const std::string id = row.substr(0, p1);
    const std::string tail = row.substr(p1 + 1);
    const std::size_t p2 = tail.find('\t');
    // Neighbouring rows with the same id share one look-up, a failed one included. Ids are not
    // empty here, so the first row always looks its track up.
    if (id != lastID) {
      lastID = id;
      track = find(id);
    }
    if (p2 == std::string::npos || p2 == 0 || track == nullptr) continue;
    // The tags are read anew and written back for each row, so several rows for one track add up.
    TagSet tags = disk_.at(track->location);
    if (!setProperty(tags, tail.substr(0, p2), tail.substr(p2 + 1))) continue;
    disk_.put(track->location, tags);
    // The id is listed once per property set, so a track with three changed properties appears
    // three times.
    done += id + "\n";
  }
  return {done, ""};
}

MusicBridge::Answer ScriptedMusicApp::reveal(const std::string& path,
                                             const std::string& rememberedID) {
  // The file must exist even when the remembered id would find a track.
  if (!disk_.holds(path)) return {std::nullopt, "the file does not exist"};
  const Track* hit = nullptr;
  for (const Track& track : tracks_) {
    if (track.location == path) {
      hit = &track;
      break;
    }
  }
  // The id is a fallback: a track at the path wins over it.
  if (hit == nullptr) hit = find(rememberedID);
  if (hit == nullptr) return {"none", ""};
  revealed_.push_back(hit->persistentID);
  return {"revealed", ""};
}

MusicBridge::Answer ScriptedMusicApp::addAndReveal(const std::string& path) {
  if (!disk_.holds(path)) return {std::nullopt, "the file does not exist"};
  if (refuses_ && refuses_(path)) return {"none", ""};
  Track track;
  // `to_chars` writes no terminator; the zeroed array is one longer than the range it may fill, so
  // the digits always end in a zero.
  char digits[17] = {};
  std::to_chars(digits, digits + 16, nextID_++, 16);
  track.persistentID = text::uppercased(digits);
  track.location = path;
  if (!copyFolder_.empty()) {
    track.location = PathParts::join(copyFolder_, PathParts::fileName(path));
    // The copy starts with the file's present tags. The track points to the copy from then on, so
    // later detail changes go there and leave the added file alone.
    disk_.put(track.location, disk_.at(path));
  }
  tracks_.push_back(track);
  revealed_.push_back(track.persistentID);
  // The location in the answer is where the track ended up, which differs from `path` when files
  // are copied.
  return {"revealed\t" + track.persistentID + "\t" + track.location, ""};
}

}  // namespace orv::test

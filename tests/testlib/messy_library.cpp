/*
 * Supplies a small music catalogue, a list of badly tagged songs that each name the catalogue
 * recording they should be matched to, and an AcoustID-style answer drawn from the same catalogue.
 * Recording numbers tie the parts together: a song and its catalogue entry both build their id
 * with recording(n). Lengths tie them as well, since the answer finds recordings by duration
 * alone. writeMessySongs turns the list into real audio files, first the tone and then the tags.
 */
#include "testlib/messy_library.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "testlib/audio_tools.h"

namespace orv::test {

namespace {

// Makes a fixed UUID-shaped id: kind "c" and 1 give c0000000-0000-4000-8000-000000000001. `kind`
// must be a single hex digit to keep that shape; a different one for each sort of entry keeps
// equal numbers apart.
std::string id(const char* kind, int n) {
  const std::string number = std::to_string(n);
  return std::string(kind) + "0000000-0000-4000-8000-" + std::string(12 - number.size(), '0') +
         number;
}

std::string recording(int n) {
  return id("c", n);
}

CatalogueGroup group(int n, std::string title, std::string primaryType = "Album",
                     std::vector<std::string> secondaryTypes = {}, std::string date = {}) {
  return {id("b", n), std::move(title), std::move(primaryType), std::move(secondaryTypes),
          std::move(date)};
}

// The release id comes from the last six digits of the group's id and the track: group 19 with
// track 3 gives 1903. Tracks must stay below 100, or they would run into the next group's numbers.
CatalogueRelease on(const CatalogueGroup& g, std::string date, int track = 1) {
  return {id("e", std::stoi(g.id.substr(g.id.size() - 6)) * 100 + track),
          {},
          std::move(date),
          g,
          "Official",
          track,
          12};
}

// These constants are initialised at program start and read by catalogueRecordings(), so
// messyCatalogue() must not be called from another file's static initialiser. The list after each
// name holds other spellings, such as the "Kino" that the tag of "Gruppa krovi.mp3" uses for Кино.
const CatalogueArtist kCalexico{id("a", 1), "Calexico", {"Calexio", "Calexico vs. Buscemi"}};
const CatalogueArtist kDunger{id("a", 2), "Nicolai Dunger", {"Nicolai Dungar"}};
const CatalogueArtist kSimonGarfunkel{id("a", 3), "Simon & Garfunkel", {"S&G"}};
const CatalogueArtist kDisturbed{id("a", 4), "Disturbed", {}};
const CatalogueArtist kKino{id("a", 5), "Кино", {"Kino", "Kino (band)"}};
const CatalogueArtist kBi2{id("a", 6), "Би-2", {"Bi-2"}};
const CatalogueArtist kYoasobi{id("a", 7), "YOASOBI", {"ヨアソビ"}};
const CatalogueArtist kCohen{id("a", 8), "Leonard Cohen", {}};
const CatalogueArtist kBuckley{id("a", 9), "Jeff Buckley", {}};
const CatalogueArtist kPentatonix{id("a", 10), "Pentatonix", {}};

// The credit for a lone artist, with nothing to join to a following name.
std::vector<CatalogueCredit> by(const CatalogueArtist& artist) {
  return {{artist, {}, {}}};
}

// Several titles occur more than once, by the same artist or by others, so a title alone doesn't
// settle the recording. When adding one, keep its length more than a second from the rest unless
// messyAcoustIDAnswer is meant to return both.
std::vector<CatalogueRecording> catalogueRecordings() {
  const CatalogueGroup feast = group(1, "Feast of Wire", "Album", {}, "2003-02-18");
  const CatalogueGroup fm4 = group(2, "FM4 Soundselection: 9", "Album", {"Compilation"});
  const CatalogueGroup roadAtlas = group(3, "Road Atlas 1998-2011", "Album", {"Compilation"});
  const CatalogueGroup weDontCare = group(4, "We Don’t Care!");
  const CatalogueGroup china = group(5, "Live at the China Theatre", "Album", {"Live"});
  const CatalogueGroup hotRail = group(6, "Hot Rail", "Album", {}, "2000-05-09");
  const CatalogueGroup barbican =
      group(7, "World Drifts In: Live at the Barbican", "Album", {"Live"});
  const CatalogueGroup seasonal = group(8, "Seasonal Shift");
  const CatalogueGroup soundsOfSilence = group(9, "Sounds of Silence", "Album", {}, "1966-01-17");
  const CatalogueGroup graduate = group(10, "The Graduate", "Album", {"Soundtrack"});
  const CatalogueGroup immortalized = group(11, "Immortalized");
  const CatalogueGroup gruppaKrovi = group(12, "Группа крови", "Album", {}, "1988-01-05");
  const CatalogueGroup black = group(13, "Чёрный альбом", "Album", {}, "1991-01-12");
  const CatalogueGroup warrior = group(14, "Нечётный воин 2");
  const CatalogueGroup theBook = group(15, "THE BOOK", "Album", {}, "2021-01-06");
  const CatalogueGroup yoruSingle = group(16, "夜に駆ける", "Single", {}, "2019-12-15");
  const CatalogueGroup positions = group(17, "Various Positions", "Album", {}, "1984-12-11");
  const CatalogueGroup grace = group(18, "Grace", "Album", {}, "1994-08-23");
  const CatalogueGroup christmas = group(19, "A Pentatonix Christmas");

  // The join text belongs to the credit before it, so this reads "Calexico feat. Nicolai Dunger",
  // the very text one messy song has in its artist tag.
  std::vector<CatalogueCredit> withDunger = {{kCalexico, {}, " feat. "}, {kDunger, {}, {}}};
  return {
      {recording(1), "Alone Again Or", 204480, by(kCalexico), {on(feast, "2003-02-18", 3)}, {}},
      {recording(2), "Alone Again Or", 195173, by(kCalexico), {on(fm4, "2003-09-29", 19)}, {}},
      {recording(3), "Alone Again Or", 209061, by(kCalexico), {on(roadAtlas, "2011-04-12", 7)}, {}},
      {recording(4), "Alone Again Or", 201080, withDunger, {on(weDontCare, "2003-10-20", 5)}, {}},
      {recording(5),
       "Alone Again Or",
       249000,
       by(kCalexico),
       {on(china, "2004-05-11", 3)},
       "live, 2003-04-25: China Theatre, Stockholm, Sweden"},
      {recording(6),
       "Christmas All Over Again",
       217000,
       by(kCalexico),
       {on(seasonal, "2010-11-15", 4)},
       {}},
      {recording(7),
       "Crystal Frontier",
       357320,
       by(kCalexico),
       {on(hotRail, "2000-05-09", 11)},
       {}},
      {recording(8),
       "Crystal Frontier",
       412000,
       by(kCalexico),
       {on(barbican, "2009-02-16", 9)},
       "live, 2009: Barbican, London"},
      {recording(9),
       "The Sound of Silence",
       185000,
       by(kSimonGarfunkel),
       {on(soundsOfSilence, "1966-01-17", 1)},
       {}},
      {recording(10),
       "The Sound of Silence",
       190000,
       by(kSimonGarfunkel),
       {on(graduate, "1968-01-21", 1)},
       "film version"},
      {recording(11),
       "The Sound of Silence",
       248000,
       by(kDisturbed),
       {on(immortalized, "2015-08-21", 6)},
       {}},
      {recording(12), "Группа крови", 285000, by(kKino), {on(gruppaKrovi, "1988-01-05", 1)}, {}},
      {recording(13), "Кукушка", 398000, by(kKino), {on(black, "1991-01-12", 5)}, {}},
      {recording(14), "Группа крови", 281000, by(kBi2), {on(warrior, "2017-06-02", 2)}, {}},
      {recording(15),
       "夜に駆ける",
       261000,
       by(kYoasobi),
       {on(yoruSingle, "2019-12-15", 1), on(theBook, "2021-01-06", 2)},
       {}},
      {recording(16), "Hallelujah", 279000, by(kCohen), {on(positions, "1984-12-11", 5)}, {}},
      {recording(17), "Hallelujah", 413000, by(kBuckley), {on(grace, "1994-08-23", 6)}, {}},
      {recording(18), "Hallelujah", 268000, by(kPentatonix), {on(christmas, "2016-10-21", 3)}, {}},
  };
}

}  // namespace

// Each entry gives what is messy about it, the file name, the length in seconds, the ID3 frames to
// write and the id of the right recording. Callers pick songs by position, so a new one belongs at
// the end. File names must differ, because the songs share a folder.
const std::vector<MessySong>& messySongs() {
  // Some tags point to the wrong recording on purpose. The Stockholm take names the album of
  // recording 1, and its track number 3 fits recordings 1 and 5 alike; only the length, 249.2
  // against 204.48 and 249.0, speaks for 5. "Hallelujah" has three candidates, of 268, 279 and 413
  // seconds, and its 413.4 points to the last.
  static const std::vector<MessySong> songs = {
      {"clean tags",
       "Alone Again Or.mp3",
       204.5,
       {{"TIT2", "Alone Again Or"}, {"TPE1", "Calexico"}, {"TALB", "Feast of Wire"}},
       recording(1)},
      {"the artist in the title tag, no artist tag",
       "03 Alone Again Or.mp3",
       204.5,
       {{"TIT2", "Calexico - Alone Again Or"}},
       recording(1)},
      {"a live take under the studio album's tag",
       "Alone Again Or (Stockholm).mp3",
       249.2,
       {{"TIT2", "Alone Again Or"}, {"TPE1", "Calexico"}, {"TALB", "Feast of Wire"}, {"TRCK", "3"}},
       recording(5)},
      {"the featured artist in the title tag",
       "Alone Again Or feat.mp3",
       201.1,
       {{"TIT2", "Alone Again Or (feat. Nicolai Dunger)"}, {"TPE1", "Calexico"}},
       recording(4)},
      {"a featured artist in the artist tag",
       "Alone Again Or with Dunger.mp3",
       201.1,
       {{"TIT2", "Alone Again Or"}, {"TPE1", "Calexico feat. Nicolai Dunger"}},
       recording(4)},
      {"a track number in the title tag",
       "07. Crystal Frontier.mp3",
       357.3,
       {{"TIT2", "07. Crystal Frontier"}, {"TPE1", "Calexico"}, {"TALB", "Hot Rail"}},
       recording(7)},
      {"no tags, the track number between artist and title",
       "Calexico - 02 - Crystal Frontier.mp3",
       357.3,
       {},
       recording(7)},
      {"no title tag, the track number before artist and title",
       "02 - Calexico - Crystal Frontier.mp3",
       357.3,
       {{"TPE1", "Calexico"}},
       recording(7)},
      {"noise in the title tag",
       "Crystal Frontier [HD].mp3",
       357.3,
       {{"TIT2", "Crystal Frontier (Official Audio)"}, {"TPE1", "Calexico"}},
       recording(7)},
      {"\"and\" for the credit's \"&\", and a track number in the title tag",
       "The Sound of Silence.mp3",
       185.3,
       {{"TIT2", "01 - The Sound of Silence"}, {"TPE1", "Simon and Garfunkel"}},
       recording(9)},
      {"a Cyrillic title, the artist tag in Latin letters",
       "Gruppa krovi.mp3",
       285.2,
       {{"TIT2", "Группа крови"}, {"TPE1", "Kino"}, {"TALB", "Группа крови"}},
       recording(12)},
      {"Cyrillic, the artist in the title tag after an en dash",
       "Кукушка.mp3",
       398.1,
       {{"TIT2", "Кино – Кукушка"}, {"TPE1", "Кино"}},
       recording(13)},
      {"a Japanese title and file name",
       "01 夜に駆ける.mp3",
       261.3,
       {{"TIT2", "夜に駆ける"}, {"TPE1", "YOASOBI"}},
       recording(15)},
      {"no artist tag, other artists' songs of the same title",
       "Hallelujah.mp3",
       413.4,
       {{"TIT2", "Hallelujah"}},
       recording(17)},
  };
  return songs;
}

const MusicBrainzCatalogue& messyCatalogue() {
  // Built on the first call and shared afterwards, so the reference stays valid between tests.
  static const MusicBrainzCatalogue catalogue(catalogueRecordings());
  return catalogue;
}

// Has the shape of an HttpTestServer::Answerer and keeps no state between requests. It looks at
// the duration field only; a fingerprint in the request has no influence on the result.
HttpTestServer::Reply messyAcoustIDAnswer(const HttpTestServer::Request& request) {
  using Json = nlohmann::json;
  // A missing duration counts as 0, which is near no length here and gives an empty result list
  // with status "ok". Text that isn't a number makes std::stod throw.
  const double duration = std::stod(request.formItem("duration").value_or("0"));
  Json results = Json::array();
  for (const auto& recording : messyCatalogue().recordings()) {
    // Lengths are in milliseconds, the request in seconds. A difference of exactly one second
    // still matches: 249 keeps both recording 11 (248.0) and recording 5 (249.0), while 249.2
    // keeps only recording 5.
    if (!recording.lengthMs || std::abs(*recording.lengthMs / 1000.0 - duration) > 1.0) continue;
    Json artists = Json::array();
    for (const auto& credit : recording.credit) {
      artists.push_back({{"id", credit.artist.id},
                         {"name", credit.artist.name},
                         {"joinphrase", credit.joinphrase}});
    }
    // Each match becomes a result of its own with the same score, so the score can't rank several
    // matches. Json::array keeps the single recording inside a list.
    results.push_back({{"id", "fp-" + recording.id},
                       {"score", 0.96},
                       {"recordings", Json::array({{{"id", recording.id},
                                                    {"title", recording.title},
                                                    {"duration", *recording.lengthMs / 1000.0},
                                                    {"artists", artists}}})}});
  }
  return HttpTestServer::Reply::ok(Json{{"status", "ok"}, {"results", results}}.dump());
}

// Writes the whole list in order, so the path at position i belongs to messySongs()[i].
std::vector<std::string> writeMessySongs(const std::string& folder) {
  std::vector<std::size_t> all(messySongs().size());
  for (std::size_t index = 0; index < all.size(); ++index) all[index] = index;
  return writeMessySongs(folder, all);
}

// Paths come back in the order of `indices`, and a repeated index gives its path twice. An index
// out of range throws std::out_of_range. When any step throws, the files already written stay in
// the folder.
std::vector<std::string> writeMessySongs(const std::string& folder,
                                         const std::vector<std::size_t>& indices) {
  std::vector<std::string> paths;
  // One segment path serves all the songs; its name must differ from every song's.
  const std::string segment = folder + "/tone-segment.mp3";
  for (std::size_t index : indices) {
    const MessySong& song = messySongs().at(index);
    const std::string path = folder + "/" + song.name;
    if (!makeLongTone(path, song.seconds, segment)) {
      throw std::runtime_error("ffmpeg could not make " + path);
    }
    // Tagging comes second because it needs the finished file. A song without frames skips it and
    // stays as makeLongTone left it.
    if (!song.frames.empty() && !setID3Frames(path, song.frames)) {
      throw std::runtime_error("mutagen could not tag " + path);
    }
    paths.push_back(path);
  }
  return paths;
}

}  // namespace orv::test

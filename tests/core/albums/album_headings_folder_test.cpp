// Album headings over a folder as a user would drop it: real MP3 files tagged
// by another tool, found by the library scan, read by the tag engine, their
// disc suffixes moved into the disc fields, then grouped the way the review
// list groups them (album-name key, then owner).
#include <map>

#include <gtest/gtest.h>

#include "albums/album_headings.h"
#include "albums/compilation_detection.h"
#include "library/library_scanner.h"
#include "tagging/file_tag_engine.h"
#include "testlib/tagged_mp3.h"
#include "testlib/temp_dir.h"
#include "textkeys/album_disc_text.h"

namespace orv {
namespace {

struct Row {
  std::string file;
  TagSet proposed;
};

struct Group {
  std::string key;
  std::string title;
  std::vector<std::size_t> rows;
  std::optional<std::string> artist;
};

// Rows sharing an album-name key are split by owner; groups keep the order in
// which their first row comes.
std::vector<Group> regroup(const std::vector<Row>& rows) {
  std::vector<std::string> nameKeys;
  std::map<std::string, std::vector<std::size_t>> rowsByName;
  std::vector<std::optional<AlbumHeading::Facts>> facts;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TagSet& t = rows[i].proposed;
    facts.push_back(AlbumHeading::facts(t.album, t.albumArtist, t.artist, {}, t.compilation, {}));
    if (!facts.back()) continue;
    if (rowsByName.count(facts.back()->nameKey) == 0) nameKeys.push_back(facts.back()->nameKey);
    rowsByName[facts.back()->nameKey].push_back(i);
  }
  std::vector<std::string> groupKeyOfRow(rows.size());
  for (const std::string& nameKey : nameKeys) {
    std::vector<AlbumHeading::Facts> named;
    for (std::size_t i : rowsByName[nameKey]) named.push_back(*facts[i]);
    const std::vector<std::string> owners = AlbumHeading::owners(named, {}, false);
    for (std::size_t j = 0; j < owners.size(); ++j) {
      groupKeyOfRow[rowsByName[nameKey][j]] = nameKey + AlbumHeading::kKeySeparator + owners[j];
    }
  }
  std::vector<Group> groups;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!facts[i]) continue;
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const Group& g) { return g.key == groupKeyOfRow[i]; });
    if (it == groups.end()) {
      groups.push_back({groupKeyOfRow[i], *rows[i].proposed.album, {}, std::nullopt});
      it = std::prev(groups.end());
    }
    it->rows.push_back(i);
  }
  for (Group& group : groups) {
    std::vector<AlbumHeading::HeadingRow> pairs;
    for (std::size_t i : group.rows) {
      pairs.push_back({rows[i].proposed.albumArtist, rows[i].proposed.artist});
    }
    const std::size_t separator = group.key.find(AlbumHeading::kKeySeparator);
    group.artist = AlbumHeading::headingArtist(group.key.substr(separator + 1), pairs);
  }
  return groups;
}

TEST(AlbumHeadingsFolder, GroupsAMixedFolderIntoAlbums) {
  test::TempDir dir;
  const std::string music = dir.file("Music");
  using Frames = std::vector<std::pair<std::string, std::string>>;
  auto song = [&](std::string path, std::string title, std::string artist, std::string album,
                  Frames more = {}) {
    Frames frames = {{"TIT2", title}, {"TPE1", artist}, {"TALB", album}};
    frames.insert(frames.end(), more.begin(), more.end());
    return test::TaggedMp3{music + "/" + path, frames, false};
  };
  const std::vector<test::TaggedMp3> files = {
      // A various-artists compilation.
      song("Compilations/Summer Hits/01.mp3", "Sunburn", "Kit Ember", "Summer Hits 2020",
           {{"TPE2", "Various Artists"}, {"TCMP", "1"}}),
      song("Compilations/Summer Hits/02.mp3", "Tidal", "Nova Lark", "Summer Hits 2020",
           {{"TPE2", "Various Artists"}, {"TCMP", "1"}}),
      song("Compilations/Summer Hits/03.mp3", "Heatwave", "The Orbiters", "Summer Hits 2020",
           {{"TPE2", "Various Artists"}, {"TCMP", "1"}}),
      // One album split over two discs by the album text.
      song("Kit Ember/Anthology CD1/01.mp3", "First Light", "Kit Ember", "Anthology (Disc 1)",
           {{"TPE2", "Kit Ember"}, {"TPOS", "1/2"}}),
      song("Kit Ember/Anthology CD1/02.mp3", "Embers", "Kit Ember", "Anthology (Disc 1)",
           {{"TPE2", "Kit Ember"}, {"TPOS", "1/2"}}),
      song("Kit Ember/Anthology CD2/01.mp3", "Ashes", "Kit Ember", "Anthology [disc two]",
           {{"TPE2", "Kit Ember"}, {"TPOS", "2/2"}}),
      // One artist written three ways, sharing an album name with another artist.
      song("Nova Lark/Greatest Hits/01.mp3", "Skyline", "Nova Lark", "Greatest Hits",
           {{"TPE2", "Nova Lark"}}),
      song("Nova Lark/Greatest Hits/02.mp3", "Moonrise", "NOVA LARK", "Greatest Hits"),
      song("Nova Lark/Greatest Hits/03.mp3", "Drift", "NovaLark feat. Kit Ember", "Greatest Hits"),
      song("Kit Ember/Greatest Hits/01.mp3", "Cinder", "Kit Ember", "Greatest Hits",
           {{"TPE2", "Kit Ember"}}),
  };
  ASSERT_TRUE(test::makeTaggedMp3s(dir.file("work"), files)) << "ffmpeg or python3-mutagen failed";

  // None of the files has a cover, so the scan puts all of them on the worklist.
  auto engine = std::make_shared<FileTagEngine>();
  const LibraryScanner::Result scan = LibraryScanner(engine).scan(music, {});
  ASSERT_EQ(scan.summary, (LibraryScanner::Summary{10, 10, 0}));

  std::vector<Row> rows;
  for (const std::string& file : scan.worklist) {
    const TagSet current = engine->read(file);
    rows.push_back({file, AlbumDiscText::movingDiscText(current, current)});
  }
  const std::vector<Group> groups = regroup(rows);

  std::vector<AlbumHeading::Heading> headings;
  for (const Group& g : groups) headings.push_back({g.key, g.title, g.artist});
  const std::vector<std::string> titles = AlbumHeading::displayTitles(headings);

  struct Expected {
    std::string key;
    std::string title;
    std::size_t size;
  };
  const std::string sep(1, AlbumHeading::kKeySeparator);
  // Walk order: Compilations, Kit Ember (Anthology CD1, CD2, Greatest Hits), Nova Lark.
  const std::vector<Expected> expected = {
      {"summer hits 2020" + sep + "various artists", "Summer Hits 2020", 3},
      {"anthology" + sep + "kitember", "Anthology", 3},
      {"greatest hits" + sep + "kitember", "Greatest Hits - Kit Ember", 1},
      {"greatest hits" + sep + "novalark", "Greatest Hits - Nova Lark", 3},
  };
  ASSERT_EQ(groups.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(groups[i].key, expected[i].key) << i;
    EXPECT_EQ(titles[i], expected[i].title) << i;
    EXPECT_EQ(groups[i].rows.size(), expected[i].size) << i;
  }
  EXPECT_EQ(groups[0].artist, "Various Artists");
  EXPECT_EQ(groups[1].artist, "Kit Ember");
  EXPECT_EQ(groups[3].artist, "Nova Lark");

  // The split album keeps its discs in the disc fields.
  std::vector<std::int64_t> discs;
  for (std::size_t i : groups[1].rows) discs.push_back(rows[i].proposed.discNumber.value_or(0));
  EXPECT_EQ(discs, (std::vector<std::int64_t>{1, 1, 2}));

  // The compilation's songs are by different artists: it stays a compilation.
  std::vector<CompilationDetection::Member> members;
  for (std::size_t i : groups[0].rows) {
    members.push_back({std::nullopt, rows[i].proposed.artist, {}, rows[i].proposed.albumArtist});
  }
  EXPECT_EQ(CompilationDetection::decideForGroup(members),
            (CompilationDetection::Decision{true, "Various Artists"}));
}

}  // namespace
}  // namespace orv

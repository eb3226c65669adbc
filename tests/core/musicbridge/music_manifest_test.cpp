#include "musicbridge/music_manifest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "musicbridge/private_temp_folder.h"
#include "support/text.h"
#include "support/uuid.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

unsigned modeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(MusicManifest, LinesAreTabSeparatedAndJoinedByLineFeeds) {
  EXPECT_EQ(MusicManifest::artworkText({{"A1", "/tmp/x/ov-art-1.img"}, {"B2", "/tmp/x/b.img"}}),
            "A1\t/tmp/x/ov-art-1.img\nB2\t/tmp/x/b.img");
  EXPECT_EQ(MusicManifest::detailsText(
                {{"A1", {"name", "Halo"}}, {"A1", {"genre", ""}}, {"B2", {"track number", "0"}}}),
            "A1\tname\tHalo\nA1\tgenre\t\nB2\ttrack number\t0");
  EXPECT_EQ(MusicManifest::artworkText({}), "");
}

TEST(MusicManifest, AJobWhoseCellWouldSplitARowIsLeftOut) {
  // Cells are not quoted: a tab would shift the cells, a line break would
  // make a row of its own (here one that names another track).
  const std::vector<MusicDetailsJob> jobs = {
      {"A1", {"name", "Kept"}},        {"A1\nB2\tgenre\tInjected", {"name", "x"}},
      {"A1", {"album", "Two\tcells"}}, {"A1", {"album", "Line\u2028separator"}},
      {"A1", {"compo\rser", "x"}},     {"A1", {"artist", "Also kept"}},
  };
  EXPECT_EQ(MusicManifest::detailsText(jobs), "A1\tname\tKept\nA1\tartist\tAlso kept");
  EXPECT_EQ(MusicManifest::artworkText({{"A1", "/img\n.img"}, {"B2", "/b.img"}}), "B2\t/b.img");
}

TEST(MusicManifest, NamesCarryAFreshUuid) {
  const std::string first = MusicManifest::fileName(MusicManifest::artworkPrefix);
  const std::string second = MusicManifest::fileName(MusicManifest::detailsPrefix);
  ASSERT_TRUE(text::startsWith(first, "ov-sync-") && text::endsWith(first, ".tsv"));
  ASSERT_TRUE(text::startsWith(second, "ov-details-") && text::endsWith(second, ".tsv"));
  const std::string uuid = first.substr(8, 36);
  EXPECT_TRUE(Uuid::isValid(uuid));
  EXPECT_EQ(uuid, text::uppercased(uuid));
  EXPECT_NE(first.substr(8), MusicManifest::fileName(MusicManifest::artworkPrefix).substr(8));
}

TEST(PrivateTempFolder, IsPrivateAndGoesWithEverythingInIt) {
  test::TempDir base;
  const mode_t before = ::umask(0);  // the modes must not depend on the umask
  std::string folderPath;
  {
    auto folder = PrivateTempFolder::make(base.path());
    ASSERT_TRUE(folder.has_value());
    folderPath = folder->path();
    EXPECT_EQ(modeOf(folderPath), 0700u);
    const auto file = folder->write("ov-sync-A.tsv", std::string_view("A1\t/x.img"));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(*file, folderPath + "/ov-sync-A.tsv");
    EXPECT_EQ(modeOf(*file), 0600u);
    // No partial file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folderPath), {}), 1);
    // A name is written once; names with a folder part are refused.
    EXPECT_FALSE(folder->write("ov-sync-A.tsv", std::string_view("again")).has_value());
    EXPECT_FALSE(folder->write("../escape.tsv", std::string_view("x")).has_value());
    EXPECT_FALSE(folder->write("", std::string_view("x")).has_value());
    // Moving hands the folder over without removing it.
    PrivateTempFolder moved = std::move(*folder);
    folder.reset();
    EXPECT_TRUE(std::filesystem::exists(folderPath));
  }
  ::umask(before);
  EXPECT_FALSE(std::filesystem::exists(folderPath));
  EXPECT_TRUE(std::filesystem::is_empty(base.path()));
}

TEST(PrivateTempFolder, AMissingBaseGivesNoFolder) {
  test::TempDir base;
  EXPECT_FALSE(PrivateTempFolder::make(base.file("missing")).has_value());
}

}  // namespace
}  // namespace orv

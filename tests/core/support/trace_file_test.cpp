#include "support/trace_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "testlib/temp_dir.h"

namespace orv {
namespace {

std::string contents(const std::string& path) {
  auto bytes = test::readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(TraceFile, CreatesPrivateFileAndAppendsEscapedLines) {
  test::TempDir dir;
  std::string path = dir.file("trace.log");
  ASSERT_TRUE(TraceFile::appendLine(path, {"1.0", "200", "https://x/a"}));
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // A value holding a tab or a line break cannot add a field or a line.
  ASSERT_TRUE(TraceFile::appendLine(path, {"2.0", "a\tb\nc\\d\re"}));
  EXPECT_EQ(contents(path), "1.0\t200\thttps://x/a\n2.0\ta\\tb\\nc\\\\d\\re\n");
}

TEST(TraceFile, NeverReplacesAnExistingFile) {
  test::TempDir dir;
  std::string path = dir.file("kept.log");
  test::writeFile(path, std::string("earlier line\n"));
  chmod(path.c_str(), 0644);
  ASSERT_TRUE(TraceFile::appendLine(path, {"x"}));
  EXPECT_EQ(contents(path), "earlier line\nx\n");
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);  // an existing file keeps its mode

  // A path that exists but cannot be opened for writing is left alone.
  std::string folder = dir.file("folder");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  EXPECT_FALSE(TraceFile::appendLine(folder, {"x"}));
  struct stat folderInfo {};
  ASSERT_EQ(stat(folder.c_str(), &folderInfo), 0);
  EXPECT_TRUE(S_ISDIR(folderInfo.st_mode));
  // No folder is created for a missing one.
  EXPECT_FALSE(TraceFile::appendLine(dir.file("missing/t.log"), {"x"}));
}

TEST(TraceFile, AppendFollowsTheVariable) {
  test::TempDir dir;
  std::string path = dir.file("var.log");
  unsetenv("ORV_TEST_TRACE");
  TraceFile::append("ORV_TEST_TRACE", 1.25, {"nothing"});
  setenv("ORV_TEST_TRACE", path.c_str(), 1);
  TraceFile::append("ORV_TEST_TRACE", 1700000000.06, {"event", "value"});
  unsetenv("ORV_TEST_TRACE");
  EXPECT_EQ(contents(path), "1700000000.1\tevent\tvalue\n");
}

}  // namespace
}  // namespace orv

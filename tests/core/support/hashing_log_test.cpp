/*
 * Checks that file, in-memory and streamed SHA-256 agree with each other and with the sha256sum
 * program, and that log records reach the installed sink and are formatted with their category and
 * level.
 */
#include <gtest/gtest.h>

#include <thread>

#include "support/hashing.h"
#include "support/log.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

TEST(Hashing, FileDigestMatchesAnIndependentTool) {
  test::TempDir dir;
  std::string content(3 * 1024 * 1024 + 17, '\0');
  // The pattern repeats every 251 bytes, which does not divide a power of two, so neighbouring 1
  // MiB blocks differ and a swapped or repeated block would show.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 31 % 251);
  test::writeFile(dir.file("f.bin"), content);
  std::error_code ec;
  const std::string ours = Hashing::sha256HexOfFile(dir.file("f.bin"), ec);
  ASSERT_FALSE(ec);
  std::string theirs;
  ASSERT_EQ(test::runProgram({"sha256sum", dir.file("f.bin")}, &theirs), 0);
  // sha256sum prints the digest as 64 hex digits and then the file name.
  EXPECT_EQ(ours, theirs.substr(0, 64));
  EXPECT_EQ(ours, Hashing::sha256Hex(std::string_view(content)));

  Hashing::Sha256 streamed;
  streamed.update(content.data(), 5);
  streamed.update(content.data() + 5, content.size() - 5);
  EXPECT_EQ(streamed.finishHex(), ours);

  EXPECT_EQ(Hashing::sha256HexOfFile(dir.file("missing"), ec), "");
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

TEST(Log, LinesCarrySubsystemCategoryAndLevel) {
  std::vector<Log::Record> seen;
  std::mutex m;
  Log::Sink previous = Log::setSink([&](const Log::Record& r) {
    std::lock_guard lock(m);
    seen.push_back(r);
  });
  Log::info("musicbrainz", "GET /ws/2/recording");
  std::thread([] { Log::error("shazam", "no match"); }).join();
  // The sink refers to local variables, so it must be replaced before they go out of scope.
  Log::setSink(previous);
  ASSERT_EQ(seen.size(), 2u);
  // A record logged with info is labelled "default" in the line.
  EXPECT_EQ(Log::formatLine(seen[0]),
            "com.xvq.orvellion[musicbrainz] default: GET /ws/2/recording");
  EXPECT_EQ(Log::formatLine(seen[1]), "com.xvq.orvellion[shazam] error: no match");
}

}  // namespace
}  // namespace orv

#include "shell/instance_socket.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "testlib/temp_dir.h"

namespace orv {
namespace {

// Another user's id: "nobody" on Debian.
constexpr uid_t kOtherUser = 65534;

// Without $XDG_RUNTIME_DIR, or with one this user may not trust (su keeps
// the other user's), the socket goes into a folder of the temporary folder
// that only this user can enter; a folder there that someone else made, or a
// link, is never used.
TEST(InstanceSocket, LivesOnlyInAFolderNoOtherUserCanEnter) {
  if (::geteuid() != 0) GTEST_SKIP() << "making another user's folders needs root";
  const uid_t me = ::geteuid();
  test::TempDir dir;
  const std::string fallback = "orvellion-" + std::to_string(me);
  struct Case {
    const char* name;
    std::optional<std::string> runtime;  // relative to `dir`, or as given when not starting there
    const char* tempFolder;              // the temporary folder, inside `dir`
    std::function<void(const std::string& temp)> prepare;
    std::optional<std::string> socket;  // relative to `dir`; absent: no socket
  };
  auto makeRuntime = [&](mode_t mode, uid_t owner) {
    return [&, mode, owner](const std::string&) {
      std::filesystem::create_directory(dir.file("run"));
      ASSERT_EQ(::chmod(dir.file("run").c_str(), mode), 0);
      ASSERT_EQ(::chown(dir.file("run").c_str(), owner, owner), 0);
    };
  };
  const auto nothing = [](const std::string&) {};
  const Case cases[] = {
      {"a private runtime folder", "run", "t1", makeRuntime(0700, me),
       std::string("run/orvellion-instance")},
      {"a runtime folder others may enter", "run", "t2", makeRuntime(0755, me),
       "t2/" + fallback + "/orvellion-instance"},
      {"another user's runtime folder", "run", "t3", makeRuntime(0700, kOtherUser),
       "t3/" + fallback + "/orvellion-instance"},
      {"a relative runtime folder", std::string("relative/run"), "t4", nothing,
       "t4/" + fallback + "/orvellion-instance"},
      {"no runtime folder", std::nullopt, "t5", nothing, "t5/" + fallback + "/orvellion-instance"},
      {"a folder another user made first", std::nullopt, "t6",
       [&](const std::string& temp) {
         std::filesystem::create_directory(temp + "/" + fallback);
         ASSERT_EQ(::chmod((temp + "/" + fallback).c_str(), 0700), 0);
         ASSERT_EQ(::chown((temp + "/" + fallback).c_str(), kOtherUser, kOtherUser), 0);
       },
       std::nullopt},
      {"a link to a private folder", std::nullopt, "t7",
       [&](const std::string& temp) {
         std::filesystem::create_directory(temp + "/elsewhere");
         ASSERT_EQ(::chmod((temp + "/elsewhere").c_str(), 0700), 0);
         std::filesystem::create_directory_symlink(temp + "/elsewhere", temp + "/" + fallback);
       },
       std::nullopt},
      {"a folder of this user others may enter", std::nullopt, "t8",
       [&](const std::string& temp) {
         std::filesystem::create_directory(temp + "/" + fallback);
         ASSERT_EQ(::chmod((temp + "/" + fallback).c_str(), 0755), 0);
       },
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir.file("run"));
    const std::string temp = dir.file(c.tempFolder);
    std::filesystem::create_directory(temp);
    c.prepare(temp);
    std::optional<std::string> runtime = c.runtime;
    if (runtime && runtime->find('/') == std::string::npos) runtime = dir.file(*runtime);
    std::string problem;
    const auto socket = InstanceSocket::path(runtime, temp, me, &problem);
    if (!c.socket) {
      EXPECT_FALSE(socket) << *socket;
      EXPECT_EQ(problem, temp + "/" + fallback + " is not a folder that only this user can enter");
      continue;
    }
    ASSERT_TRUE(socket) << problem;
    EXPECT_EQ(*socket, dir.file(*c.socket));
    // A folder made for it is private.
    EXPECT_TRUE(InstanceSocket::isPrivateFolder(std::filesystem::path(*socket).parent_path(), me));
  }
}

}  // namespace
}  // namespace orv

/*
 * Checks that a song is replaced by an edited copy in one step, and that a failure before that
 * step leaves the song alone and removes the copy. AtomicWriter::write makes a hidden copy beside
 * the song, calls the before hook, the edit and the after hook on it, and then swaps it in. The
 * tests observe this from inside the hooks and through a replaceable flush, which can fail for the
 * copy or for the folder. Others cover how hidden copies are named and how leftover ones are found
 * and removed. Tests that need special permissions or mounts skip themselves where the system does
 * not grant them.
 */
#include "safety/atomic_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>
#include <thread>

#include "safety/file_identity_reader.h"
#include "support/file_io.h"
#include "support/hashing.h"
#include "support/path_parts.h"
#include "testlib/permission_bound.h"
#include "testlib/private_mount.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

using test::TempDir;

// Includes hidden files, so a forgotten copy shows up. The set makes comparisons independent of
// the order in which the folder is read.
std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string contentOf(const std::string& path) {
  auto bytes = test::readFile(path);
  return {bytes.begin(), bytes.end()};
}

// The content is captured by value because the edit runs after this function has returned.
AtomicWriter::Edit writing(std::string content) {
  return [content](const std::string& temp) { test::writeFile(temp, content); };
}

TEST(AtomicWriter, SwapsInTheEditedCopyAndKeepsWhatTheUserHad) {
  TempDir dir;
  std::string path = dir.file("Song.mp3");
  test::writeFile(path, "old content");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  // Giving a file to another owner normally needs root, so the owner is checked later only if this
  // call worked.
  bool canChown = ::chown(path.c_str(), 1234, 5678) == 0;
  // One attribute has an empty value, to show that it is carried over and not taken for a missing
  // one.
  FileIdentityReader::setXattrs({{"user.rating", {'5'}}, {"user.empty", {}}}, path);
  // Read after mode, owner and attributes are set, so that it describes the file just as write
  // will find it.
  FileIdentity before = FileIdentityReader::identity(path);

  std::vector<std::string> calls;
  AtomicWriter::BeforeState seen;
  // The hooks are passed as before, after, edit but run as before, edit, after. The calls list
  // records the real order.
  AtomicWriter::write(
      path, true,
      [&](const AtomicWriter::BeforeState& state) {
        calls.push_back("before");
        seen = state;
        // The copy is already complete when the before hook runs, so a caller can read the old
        // content from it.
        EXPECT_EQ(contentOf(state.tempURL), "old content");
      },
      [&](const std::string& temp) {
        calls.push_back("after");
        EXPECT_EQ(temp, seen.tempURL);
        // The after hook sees the edited copy while the song itself still has its old content.
        EXPECT_EQ(contentOf(path), "old content");  // not swapped yet
      },
      [&](const std::string& temp) {
        calls.push_back("edit");
        test::writeFile(temp, "new content");
      });

  EXPECT_EQ(calls, (std::vector<std::string>{"before", "edit", "after"}));
  EXPECT_EQ(seen.url, path);
  EXPECT_EQ(PathParts::parentFolder(seen.tempURL), dir.path());
  EXPECT_TRUE(AtomicWriter::isOwnTemp(PathParts::fileName(seen.tempURL), "Song.mp3"));
  EXPECT_EQ(seen.identity, before);
  // The hash describes the content before the edit, not the edited copy.
  EXPECT_EQ(seen.sha256, Hashing::sha256Hex(std::string_view("old content")));
  EXPECT_EQ(seen.xattrs.size(), 2u);

  EXPECT_EQ(contentOf(path), "new content");
  EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"Song.mp3"}));
  FileIdentity after = FileIdentityReader::identity(path);
  // The swap puts another file under the name, so the inode changes while mode, owner and
  // attributes have to be carried over.
  EXPECT_NE(after.inode, before.inode);
  EXPECT_EQ(after.mode, 0640);
  if (canChown) {
    EXPECT_EQ(after.uid, 1234u);
    EXPECT_EQ(after.gid, 5678u);
  }
  EXPECT_EQ(FileIdentityReader::listXattrs(path), seen.xattrs);
}

TEST(AtomicWriter, WithoutPreservingTheCopyKeepsOnlyWhatTheEditLeft) {
  TempDir dir;
  std::string path = dir.file("song.flac");
  test::writeFile(path, "old");
  FileIdentityReader::setXattrs({{"user.rating", {'5'}}}, path);
  // Empty hooks are allowed. With false as the second argument the attributes are not copied, so
  // user.rating is gone from the result.
  AtomicWriter::write(path, false, {}, {}, writing("new"));
  EXPECT_EQ(contentOf(path), "new");
  EXPECT_TRUE(FileIdentityReader::listXattrs(path).empty());
}

TEST(AtomicWriter, NameWithoutExtensionGetsNoTrailingExtension) {
  TempDir dir;
  std::string path = dir.file("Song");
  test::writeFile(path, "old");
  std::string tempName;
  // This edit only notes the name and leaves the copy unchanged, which still counts as a
  // successful write.
  AtomicWriter::write(path, false, {}, {},
                      [&](const std::string& temp) { tempName = PathParts::fileName(temp); });
  // A UUID in text form has 36 characters and the prefix has 16, so the whole name has 52. A song
  // without an extension gets nothing after the UUID.
  ASSERT_EQ(tempName.size(), std::string(".Song.orvellion-").size() + 36);
  EXPECT_EQ(tempName.substr(0, 16), ".Song.orvellion-");
  EXPECT_TRUE(AtomicWriter::isOwnTemp(tempName, "Song"));
}

// Every failure before the swap leaves the file as it was (or as another
// program left it) and no hidden copy behind.
TEST(AtomicWriter, FailuresBeforeTheSwapLeaveTheFileAndNoCopy) {
  using Hook = std::function<void(const std::string& path, const std::string& temp)>;
  // The hooks receive the song's path and the copy's path. The expected check receives the path
  // too, since it is not known until the loop makes a folder for the case.
  struct Case {
    const char* name;
    Hook before, edit, after;
    bool failCopyFlush = false;
    std::function<bool(const std::exception&, const std::string& path)> expected;
    std::string contentAfter = "original";
  };
  // Builds the expected error from the path at run time and compares it by value; an exception of
  // another type does not match.
  auto isError = [](std::function<OrvellionError(const std::string&)> make) {
    return [make](const std::exception& e, const std::string& path) {
      auto* error = dynamic_cast<const OrvellionError*>(&e);
      return error && *error == make(path);
    };
  };
  auto noop = [](const std::string&, const std::string&) {};
  // Errors of the program's own type come through unchanged, whichever step threw them. Another
  // exception from the edit is wrapped as a tag engine failure that keeps its text, as "disk on
  // fire" shows. The later cases let the edit succeed but disturb the song itself, which must be
  // noticed before the swap.
  const Case cases[] = {
      {"before hook fails",
       [](const std::string&, const std::string&) {
         throw OrvellionError::journalUnavailable("disk full");
       },
       noop, noop, false,
       isError([](const std::string&) { return OrvellionError::journalUnavailable("disk full"); })},
      {"edit fails with our error", noop,
       [](const std::string&, const std::string&) {
         throw OrvellionError::tagEngineFailure("bad frame");
       },
       noop, false,
       isError([](const std::string&) { return OrvellionError::tagEngineFailure("bad frame"); })},
      {"edit fails otherwise", noop,
       [](const std::string&, const std::string& temp) {
         test::writeFile(temp, "half written");
         throw std::runtime_error("disk on fire");
       },
       noop, false, isError([](const std::string&) {
         return OrvellionError::tagEngineFailure("disk on fire");
       })},
      {"after hook fails", noop, noop,
       [](const std::string&, const std::string&) {
         throw OrvellionError::journalUnavailable("marker");
       },
       false,
       isError([](const std::string&) { return OrvellionError::journalUnavailable("marker"); })},
      {"copy cannot be flushed", noop, noop, noop, true,
       [](const std::exception& e, const std::string&) {
         // Only the kind is compared, because the message is reworded on its way out; its wording
         // has a test of its own.
         auto* error = dynamic_cast<const OrvellionError*>(&e);
         return error && error->kind() == OrvellionError::Kind::ioFailure;
       }},
      {"another program rewrites the file", noop,
       [](const std::string& path, const std::string&) {
         std::error_code ec;
         // Cuts "original" to "ori". The write must stop and keep this version, since the copy was
         // made from the longer one.
         std::filesystem::resize_file(path, 3, ec);  // same inode, new content
       },
       noop, false, isError(OrvellionError::fileModifiedDuringWrite), "ori"},
      {"the file is replaced by an equal one", noop,
       [](const std::string& path, const std::string&) {
         // The new file has the same bytes but another inode, so comparing content alone would
         // miss the replacement.
         test::writeFile(path + ".new", "original");
         std::filesystem::rename(path + ".new", path);
       },
       noop, false, isError(OrvellionError::fileModifiedDuringWrite)},
      {"a hard link appears", noop,
       [](const std::string& path, const std::string&) {
         // The second name raises the link count to 2, the number carried by the expected error.
         std::filesystem::create_hard_link(path, path + ".link");
       },
       noop, false,
       isError([](const std::string& p) { return OrvellionError::hardlinkRefused(p, 2); })},
      {"the file disappears", noop,
       [](const std::string& path, const std::string&) { std::filesystem::remove(path); }, noop,
       false,
       [](const std::exception& e, const std::string&) {
         // With the song gone the system's error is expected, not one of the program's own. The
         // empty content at the end of this case turns off the later content check, as no file is
         // left to read.
         return dynamic_cast<const std::system_error*>(&e) != nullptr;
       },
       ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::string path = dir.file("song.mp3");
    test::writeFile(path, "original");
    std::string tempSeen;
    // Stands in for the device flush. It fails only for the hidden copy, whose path is known once
    // the before hook has run, and does nothing for other paths.
    AtomicWriter::Flush flush = [&](const std::string& p) {
      if (c.failCopyFlush && p == tempSeen) throw OrvellionError::ioFailure("fsync failed");
    };
    try {
      AtomicWriter::write(
          path, true,
          [&](const AtomicWriter::BeforeState& s) {
            // Noted before the case's own hook is called, since that hook may throw.
            tempSeen = s.tempURL;
            c.before(path, s.tempURL);
          },
          [&](const std::string& temp) { c.after(path, temp); },
          [&](const std::string& temp) {
            c.edit(path, temp);
            // Cases whose edit left the copy alone get new content here. Without it a swap made by
            // mistake would go unnoticed, as the song would still read "original".
            if (std::filesystem::exists(temp) && contentOf(temp) == "original") {
              test::writeFile(temp, "edited");
            }
          },
          flush);
      ADD_FAILURE() << c.name << ": the write succeeded";
    } catch (const std::exception& e) {
      EXPECT_TRUE(c.expected(e, path)) << c.name << ": " << e.what();
    }
    std::set<std::string> names = namesIn(dir.path());
    for (const auto& name : names) {
      // Only hidden copies are forbidden, not extra files in general: the hard link case leaves
      // its own song.mp3.link in the folder.
      EXPECT_FALSE(AtomicWriter::isOwnTemp(name, "song.mp3")) << c.name << " left " << name;
    }
    if (!c.contentAfter.empty()) {
      EXPECT_EQ(contentOf(path), c.contentAfter) << c.name;
    }
  }
}

// A song in a folder the user cannot write: no copy can be made beside it,
// and the failure names the song's file and its folder, never the hidden
// copy; the system's own words stay. Run bound by the permission bits, so
// that the folder refuses even the superuser.
TEST(AtomicWriter, ASongInAFolderThatIsNotWritableIsNamedByItsOwnFile) {
  TempDir dir;
  const std::string folder = dir.file("locked");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string path = folder + "/Small Hours.mp3";
  test::writeFile(path, "audio");
  // Locked only after the song has been written into it. Mode 0555 still lets the folder be listed
  // and entered, but no file can be created there.
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  // The call below hands back just a number, so the message travels through this file. It lies in
  // the outer folder, which stays writable.
  const std::string report = dir.file("report.txt");
  const int result = test::runBoundByPermissions([&] {
    std::ofstream out(report);
    try {
      AtomicWriter::write(path, true, {}, {}, writing("new"));
      out << "written";
    } catch (const std::system_error& e) {
      out << e.what();
      // 0 stands for the expected permission error and 10 for another system error. A write that
      // succeeded or an exception of another type ends in 11.
      return e.code().value() == EACCES ? 0 : 10;
    } catch (const std::exception& e) {
      out << e.what();
    }
    return 11;
  });
  // Made writable again before the checks and before a possible skip, so that the folder's content
  // can be deleted when the test ends.
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  if (result == test::kPowersKept) GTEST_SKIP() << "the permission powers cannot be given up here";
  const std::string message = contentOf(report);
  EXPECT_EQ(result, 0) << message;
  EXPECT_EQ(message, path + " couldn't be changed: the folder " + folder +
                         " is not writable: Permission denied");
  EXPECT_EQ(contentOf(path), "audio");
  // The message must not mention a hidden copy, and the folder must not hold one either.
  EXPECT_EQ(namesIn(folder), (std::set<std::string>{"Small Hours.mp3"}));
}

// Whatever a step on the hidden copy meets, the message names the song's
// file: the copy's flush, and the callers' hooks that read or mark the copy.
TEST(AtomicWriter, FailuresOnTheHiddenCopyNameTheSongsFile) {
  using Hook = std::function<void(const std::string& temp)>;
  // The expected text is a function because the path differs for each case's temporary folder.
  struct Case {
    const char* name;
    bool failCopyFlush = false;
    Hook before, after;
    std::function<std::string(const std::string& path)> expected;
  };
  auto noop = [](const std::string&) {};
  // The copy's name can reach a message in different ways. A failed flush gets a new sentence that
  // keeps only the system's words at the end. In a system error the copy's full path is replaced
  // by the song's path. Where a hook used the bare file name, the song's bare name takes its
  // place, without the folder.
  const Case cases[] = {
      {"the copy cannot be flushed", true, noop, noop,
       [](const std::string& path) {
         return "File operation failed: " + path +
                " couldn't be changed: its new version couldn't be saved to the disk: "
                "Input/output error";
       }},
      {"a hook cannot read the copy", false,
       [](const std::string& temp) {
         throw std::system_error(std::error_code(ENOENT, std::system_category()),
                                 "cannot open " + temp);
       },
       noop,
       [](const std::string& path) {
         return "cannot open " + path + ": No such file or directory";
       }},
      {"a hook names the copy by its name", false, noop,
       [](const std::string& temp) {
         throw OrvellionError::journalUnavailable(PathParts::fileName(temp) + " was not marked");
       },
       [](const std::string&) {
         return std::string("The undo history is unavailable: Small Hours.mp3 was not marked");
       }},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.file("Small Hours.mp3");
    test::writeFile(path, "original");
    std::string tempSeen;
    AtomicWriter::Flush flush = [&](const std::string& p) {
      if (c.failCopyFlush && p == tempSeen) {
        // The text deliberately names the hidden copy, so the test can tell that this name does
        // not reach the caller.
        throw OrvellionError::ioFailure("fsync failed for " + p + ": Input/output error");
      }
    };
    // Stays empty if the write succeeds, so the comparison below fails as well in that case.
    std::string message;
    try {
      AtomicWriter::write(
          path, false,
          [&](const AtomicWriter::BeforeState& s) {
            tempSeen = s.tempURL;
            c.before(s.tempURL);
          },
          c.after, writing("edited"), flush);
      ADD_FAILURE() << c.name << ": the write succeeded";
    } catch (const std::exception& e) {
      message = e.what();
    }
    EXPECT_EQ(message, c.expected(path)) << c.name;
    EXPECT_EQ(contentOf(path), "original") << c.name;
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"Small Hours.mp3"})) << c.name;
  }
}

// Both kinds of link are refused for the same practical reason: a rename replaces one name only.
// It would turn the symbolic link into a plain file, and it would leave the other hard-linked name
// with the old content.
TEST(AtomicWriter, LinksAreRefusedBeforeAnyCopyExists) {
  TempDir dir;
  test::writeFile(dir.file("real.mp3"), "audio");
  ASSERT_EQ(::symlink(dir.file("real.mp3").c_str(), dir.file("link.mp3").c_str()), 0);
  test::writeFile(dir.file("shared.mp3"), "audio");
  ASSERT_EQ(::link(dir.file("shared.mp3").c_str(), dir.file("twin.mp3").c_str()), 0);
  // Taken once the links exist, so it holds four names, and a copy left by either refused write
  // would make a fifth.
  auto before = namesIn(dir.path());
  bool edited = false;
  auto edit = [&](const std::string&) { edited = true; };

  try {
    AtomicWriter::write(dir.file("link.mp3"), true, {}, {}, edit);
    ADD_FAILURE() << "wrote through a link";
  } catch (const OrvellionError& e) {
    EXPECT_EQ(e, OrvellionError::symlinkRefused(dir.file("link.mp3")));
  }
  try {
    AtomicWriter::write(dir.file("shared.mp3"), true, {}, {}, edit);
    ADD_FAILURE() << "wrote a hard-linked file";
  } catch (const OrvellionError& e) {
    // The 2 is the link count: shared.mp3 and twin.mp3 are names of one file.
    EXPECT_EQ(e, OrvellionError::hardlinkRefused(dir.file("shared.mp3"), 2));
  }
  // The refusal must come before the edit is called, not only before the swap.
  EXPECT_FALSE(edited);
  EXPECT_EQ(namesIn(dir.path()), before);
}

TEST(AtomicWriter, FolderFlushFailureAfterTheSwapSaysTheFileChanged) {
  TempDir dir;
  std::string path = dir.file("song.mp3");
  test::writeFile(path, "old");
  AtomicWriter::Flush flush = [&](const std::string& p) {
    // Fails for the folder alone, so the copy's flush passes and the error comes after the rename.
    if (p == dir.path()) throw OrvellionError::ioFailure("fsync failed for " + p + ": I/O error");
  };
  // A separate exception type lets callers tell this from the failures that left the song
  // untouched: the new content is already in place, but the rename may not survive a power loss.
  EXPECT_THROW(AtomicWriter::write(path, false, {}, {}, writing("new"), flush),
               AtomicWriter::SwapNotDurable);
  EXPECT_EQ(contentOf(path), "new");
  EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"song.mp3"}));
}

TEST(AtomicWriter, DeviceFlushFailsForWhatCannotBeOpened) {
  TempDir dir;
  std::string missing = dir.file("missing");
  // The path has to be opened before it can be flushed, and the message says that opening was the
  // step that failed.
  try {
    DeviceFlush::flush(missing);
    FAIL() << "flushed a missing file";
  } catch (const OrvellionError& e) {
    EXPECT_EQ(e, OrvellionError::ioFailure("open for fsync failed for " + missing +
                                           ": No such file or directory"));
  }
  // A folder can be flushed like a file; write depends on this to make the rename durable.
  EXPECT_NO_THROW(DeviceFlush::flush(dir.path()));
}

// Some file systems keep no folder data of their own and answer a folder's
// flush with EINVAL: the rename that came before stands, so the flush counts
// as made, and every write there is not reported as not yet durable.
TEST(AtomicWriter, AFolderTheSystemCannotFlushCountsAsFlushed) {
  EXPECT_NO_THROW(DeviceFlush::flush("/proc"));
  // The quiet form reports success by its return value instead of by not throwing.
  EXPECT_TRUE(DeviceFlush::flushQuietly("/proc"));
}

// A reader never sees a half-written file: only the old or the new content.
TEST(AtomicWriter, TheSwapIsOneStepForReaders) {
  TempDir dir;
  std::string path = dir.file("song.mp3");
  // The two contents differ in both letter and length, so a mixture, a cut version or an empty
  // file matches neither of them.
  const std::string oldContent(256 * 1024, 'o');
  const std::string newContent(300 * 1024, 'n');
  test::writeFile(path, oldContent);
  // Shared between the two threads, hence atomic.
  std::atomic<bool> done{false};
  std::atomic<int> torn{0}, reads{0};
  std::thread reader([&] {
    while (!done) {
      std::string seen = contentOf(path);
      if (seen != oldContent && seen != newContent) ++torn;
      ++reads;
    }
  });
  // Even rounds write the new content and odd rounds the old, so each of the 20 swaps changes what
  // the reader can find.
  for (int i = 0; i < 20; ++i) {
    const std::string& next = i % 2 == 0 ? newContent : oldContent;
    AtomicWriter::write(path, false, {}, {}, [&](const std::string& temp) {
      // Leaves the copy half written for a moment. An edit made directly on the song would expose
      // this state to the reader.
      test::writeFile(temp, next.substr(0, next.size() / 2));  // a slow, two-step edit
      test::writeFile(temp, next);
    });
  }
  // Must be set before the join, as the reader loops until it sees it.
  done = true;
  reader.join();
  // Without at least one read, a torn count of zero would prove nothing.
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(torn.load(), 0);
}

TEST(AtomicWriter, OwnTempNames) {
  const std::string uuid = "0F8FAD5B-D9CB-469F-A165-70867728950E";
  struct Case {
    std::string candidate, file;
    bool own;
  };
  // The extension after the UUID may be missing and the hex digits may be in lower case. Refused
  // are a UUID that is one character short or long, one with an underscore for a hyphen, a copy of
  // another song, and a name without the leading dot.
  const Case cases[] = {
      {".Song.mp3.orvellion-" + uuid + ".mp3", "Song.mp3", true},
      {".Song.mp3.orvellion-" + uuid, "Song.mp3", true},
      {".Song.mp3.orvellion-0f8fad5b-d9cb-469f-a165-70867728950e.mp3", "Song.mp3", true},
      {".Song.orvellion-" + uuid, "Song", true},
      {".Song.mp3.orvellion-" + uuid.substr(1) + ".mp3", "Song.mp3", false},
      {".Song.mp3.orvellion-" + uuid + "A.mp3", "Song.mp3", false},
      {".Song.mp3.orvellion-0F8FAD5B_D9CB-469F-A165-70867728950E.mp3", "Song.mp3", false},
      {".Other.mp3.orvellion-" + uuid + ".mp3", "Song.mp3", false},
      {"Song.mp3.orvellion-" + uuid + ".mp3", "Song.mp3", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AtomicWriter::isOwnTemp(c.candidate, c.file), c.own) << c.candidate;
  }
  // The extension appears twice: once within the song's full name and again at the end, so the
  // copy keeps the song's file type.
  EXPECT_EQ(AtomicWriter::tempName("Song.mp3", uuid), ".Song.mp3.orvellion-" + uuid + ".mp3");
}

TEST(AtomicWriter, LeftoverRemovalTakesOnlyOwnRegularCopies) {
  TempDir dir;
  const std::string uuid = "0F8FAD5B-D9CB-469F-A165-70867728950E";
  const std::string uuid2 = "1F8FAD5B-D9CB-469F-A165-70867728950E";
  std::string path = dir.file("Song.mp3");
  test::writeFile(path, "audio");
  std::string ownCopy = AtomicWriter::tempName("Song.mp3", uuid);
  // Written by hand because tempName would add the extension, and the form without it has to be
  // found too.
  std::string ownBare = ".Song.mp3.orvellion-" + uuid2;
  std::string folderCopy =
      AtomicWriter::tempName("Song.mp3", "2F8FAD5B-D9CB-469F-A165-70867728950E");
  std::string linkCopy = AtomicWriter::tempName("Song.mp3", "3F8FAD5B-D9CB-469F-A165-70867728950E");
  std::string otherCopy = AtomicWriter::tempName("Other.mp3", uuid);
  test::writeFile(dir.file(ownCopy), "x");
  test::writeFile(dir.file(ownBare), "x");
  // The folder and the symbolic link below bear names that match a copy of this song. They must
  // still stay, because only regular files are removed.
  std::filesystem::create_directory(dir.file(folderCopy));
  ASSERT_EQ(::symlink(path.c_str(), dir.file(linkCopy).c_str()), 0);
  test::writeFile(dir.file(otherCopy), "x");

  auto removed = AtomicWriter::removeLeftoverTemps(path);
  // Compared as a set, since the order of removal depends on how the folder is read.
  EXPECT_EQ(std::set<std::string>(removed.begin(), removed.end()),
            (std::set<std::string>{ownCopy, ownBare}));
  EXPECT_EQ(namesIn(dir.path()),
            (std::set<std::string>{"Song.mp3", folderCopy, linkCopy, otherCopy}));
  // A folder that does not exist gives an empty list and no exception.
  EXPECT_TRUE(AtomicWriter::removeLeftoverTemps(dir.file("nowhere/Song.mp3")).empty());
}

// The copies of long names are cut to fit the folder and still found. Two
// names alike in what a copy keeps of them cannot be told apart by their
// copies, so the copies of both go; the songs themselves always stay.
TEST(AtomicWriter, LeftoverRemovalFindsTheCutCopiesOfLongNames) {
  TempDir dir;
  // Asked of the folder itself, because the longest name allowed depends on the file system.
  const std::size_t limit = FileIO::nameLimit(dir.path());
  // This name has 222 characters. The leading dot, the marker, the UUID and the second extension
  // add 53, which makes 275 and is more than the usual limit of 255, so the copy's name must be
  // cut.
  const std::string part1 = std::string(210, 'x') + " Part 1.flac";
  const std::string part2 = std::string(210, 'x') + " Part 2.flac";
  // Differs from the other two from character 151 on, early enough to remain in the cut name, so
  // its copy can be told apart.
  const std::string other = std::string(150, 'x') + std::string(60, 'y') + ".flac";
  const std::string copy1 =
      AtomicWriter::tempName(part1, "0F8FAD5B-D9CB-469F-A165-70867728950E", limit);
  const std::string copy2 =
      AtomicWriter::tempName(part2, "1F8FAD5B-D9CB-469F-A165-70867728950E", limit);
  const std::string otherCopy =
      AtomicWriter::tempName(other, "2F8FAD5B-D9CB-469F-A165-70867728950E", limit);
  // A folder with a cut name that matches; it must survive just as one with a full name does.
  const std::string folderCopy =
      AtomicWriter::tempName(part1, "3F8FAD5B-D9CB-469F-A165-70867728950E", limit);
  for (const std::string& name : {part1, part2, other, copy1, copy2, otherCopy}) {
    test::writeFile(dir.file(name), "audio");
  }
  std::filesystem::create_directory(dir.file(folderCopy));

  // The sweep is asked about part 1 only, yet copy2 goes too, because the two names differ only in
  // the part that was cut off.
  const std::vector<std::string> removed = AtomicWriter::removeLeftoverTemps(dir.file(part1));
  EXPECT_EQ(std::set<std::string>(removed.begin(), removed.end()),
            (std::set<std::string>{copy1, copy2}));
  EXPECT_EQ(namesIn(dir.path()),
            (std::set<std::string>{part1, part2, other, otherCopy, folderCopy}));
}

// The sweep tells whether the folder was reached, whether the file is there,
// and which copies could not be removed, so that a caller knows whether the
// copies are really gone.
TEST(AtomicWriter, LeftoverSweepTellsWhatItReached) {
  TempDir dir;
  const std::string path = dir.file("Song.flac");
  const std::string copy =
      AtomicWriter::tempName("Song.flac", "0F8FAD5B-D9CB-469F-A165-70867728950E");
  test::writeFile(path, "audio");
  test::writeFile(dir.file(copy), "audio");

  // The usual case: the folder is read, the song is found, and its single copy is listed by file
  // name, not by full path.
  AtomicWriter::LeftoverSweep sweep = AtomicWriter::sweepLeftoverTemps(path);
  EXPECT_TRUE(sweep.finished);
  EXPECT_TRUE(sweep.sawFile);
  EXPECT_EQ(sweep.removed, std::vector<std::string>{copy});
  EXPECT_TRUE(sweep.stuck.empty());

  // The folder can be read but has no such song, so the sweep finishes without having seen the
  // file.
  sweep = AtomicWriter::sweepLeftoverTemps(dir.file("Gone.flac"));
  EXPECT_TRUE(sweep.finished);
  EXPECT_FALSE(sweep.sawFile);

  // Here the folder itself is missing. A caller must not conclude from the empty result that the
  // copies are gone, and finished being false says so.
  sweep = AtomicWriter::sweepLeftoverTemps(dir.file("unmounted/Song.flac"));
  EXPECT_FALSE(sweep.finished);
  EXPECT_FALSE(sweep.sawFile);

  // A disk mounted read-only keeps its copy.
  const std::string disk = dir.file("disk");
  ASSERT_EQ(::mkdir(disk.c_str(), 0700), 0);
  // The mount lets the test make a file system read-only without touching the real disk. The
  // callback's number is returned as the result.
  const int result = test::runWithPrivateMount(disk, "tmpfs", [&] {
    test::writeFile(disk + "/Song.flac", "audio");
    test::writeFile(disk + "/" + copy, "audio");
    // Switched to read-only only after the song and its copy are written. A refusal is passed on
    // as unavailable, so that the test is skipped and not failed.
    if (!test::remountReadOnly(disk)) return test::kMountUnavailable;
    const AtomicWriter::LeftoverSweep readOnly =
        AtomicWriter::sweepLeftoverTemps(disk + "/Song.flac");
    // The sweep still finishes and sees the song; the copy that it could not delete is listed as
    // stuck and not as removed.
    return readOnly.finished && readOnly.sawFile && readOnly.removed.empty() &&
                   readOnly.stuck == std::vector<std::string>{copy}
               ? 0
               : 1;
  });
  if (result == test::kMountUnavailable) GTEST_SKIP() << "no private mounts here";
  EXPECT_EQ(result, 0);
}

TEST(AtomicWriter, WorksOnAFileSystemWithoutAttributes) {
  TempDir dir;
  std::string mountPoint = dir.file("ramfs");
  ASSERT_EQ(::mkdir(mountPoint.c_str(), 0700), 0);
  // The write asks for attributes to be preserved although the file system has none. This must not
  // make it fail, and a result of 10 means that the new content did not arrive.
  int result = test::runWithPrivateMount(mountPoint, "ramfs", [&] {
    std::string path = mountPoint + "/song.mp3";
    test::writeFile(path, "old");
    AtomicWriter::write(path, true, {}, {}, writing("new"));
    return contentOf(path) == "new" ? 0 : 10;
  });
  if (result == test::kMountUnavailable) GTEST_SKIP() << "no private mounts here";
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace orv

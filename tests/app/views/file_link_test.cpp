// File links and the paths they name, byte for byte.
#include "views/file_link.h"

#include <limits.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(FileLinkTest, APathAndItsLinkNameTheSameBytes) {
  // Plain, with a blank and a "%", in UTF-8, and "café" written in Latin-1.
  for (const std::string path :
       {"/music/a song.mp3", "/music/100%.mp3", "/music/caf\xc3\xa9.mp3", "/music/caf\xe9.mp3"}) {
    SCOPED_TRACE(path);
    const QUrl link = FileLink::link(path);
    EXPECT_TRUE(link.isLocalFile());
    EXPECT_EQ(FileLink::localPath(link), path);
  }
  // A name in UTF-8 gets the link Qt makes of it.
  EXPECT_EQ(FileLink::link("/music/caf\xc3\xa9 1.mp3"),
            QUrl::fromLocalFile(QString::fromUtf8("/music/caf\xc3\xa9 1.mp3")));
  EXPECT_EQ(FileLink::link("/music/caf\xe9.mp3").toEncoded(), "file:///music/caf%E9.mp3");
  EXPECT_FALSE(FileLink::localPath(QUrl("https://example.com/a.mp3")));
}

// A link names a file of this computer with no host, "localhost" or this
// computer's own name, in any case; a link to another computer, or whose
// path holds a NUL byte (which the file system would read only up to it),
// names none.
TEST(FileLinkTest, OnlyLinksOfThisComputerWithoutANulByteNameAPath) {
  char name[HOST_NAME_MAX + 1] = {};
  ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
  const QByteArray host(name);
  using R = FileLink::Refusal;
  struct Case {
    QByteArray link;
    std::optional<std::string> path;
    std::optional<R> refusal;
    std::string named;
  };
  const Case cases[] = {
      {"file:///m/a.mp3", "/m/a.mp3", std::nullopt, "/m/a.mp3"},
      {"file:/m/a.mp3", "/m/a.mp3", std::nullopt, "/m/a.mp3"},
      {"file://localhost/m/caf%E9.mp3", "/m/caf\xe9.mp3", std::nullopt, "/m/caf\xe9.mp3"},
      {"file://LocalHost/m/a.mp3", "/m/a.mp3", std::nullopt, "/m/a.mp3"},
      {"file://" + host + "/m/a.mp3", "/m/a.mp3", std::nullopt, "/m/a.mp3"},
      {"file://" + host.toUpper() + "/m/a.mp3", "/m/a.mp3", std::nullopt, "/m/a.mp3"},
      {"file://server/share/song.mp3", std::nullopt, R::otherComputer, "/share/song.mp3"},
      {"file://" + host + ".example/m/a.mp3", std::nullopt, R::otherComputer, "/m/a.mp3"},
      {"file://127.0.0.1/m/a.mp3", std::nullopt, R::otherComputer, "/m/a.mp3"},
      {"file:///m/Nordlys.mp3%00/Tidal.flac", std::nullopt, R::nulByte,
       std::string("/m/Nordlys.mp3\0/Tidal.flac", 26)},
      {"file://localhost/m/a%00.mp3", std::nullopt, R::nulByte, std::string("/m/a\0.mp3", 9)},
      {"file://server/a%00.mp3", std::nullopt, R::otherComputer, std::string("/a\0.mp3", 7)},
      {"https://server/a.mp3", std::nullopt, std::nullopt, "/a.mp3"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.link.toStdString());
    const QUrl link = QUrl::fromEncoded(k.link);
    EXPECT_EQ(FileLink::localPath(link), k.path);
    EXPECT_EQ(FileLink::refusal(link), k.refusal);
    EXPECT_EQ(FileLink::namedPath(link), k.named);
    // A refused link goes on as its text, which no path can be.
    if (k.refusal) {
      EXPECT_TRUE(FileLink::isLinkText(link.toEncoded().toStdString()));
    }
  }
  EXPECT_FALSE(FileLink::isLinkText("/m/file:a.mp3"));
}

}  // namespace
}  // namespace orv

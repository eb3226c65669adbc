// File links and the paths they name, byte for byte.
#include "views/file_link.h"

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

}  // namespace
}  // namespace orv

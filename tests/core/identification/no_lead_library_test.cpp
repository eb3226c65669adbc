// A messy library identified without any recognition hint, against a music
// database with a catalogue of its own: every song's own recording is its
// first option, and every song costs a handful of requests at most.
#include <gtest/gtest.h>

#include <iostream>

#include "end_to_end_rig.h"
#include "testlib/messy_library.h"
#include "testlib/musicbrainz_catalogue.h"

namespace orv {
namespace {

// More than a plain search asks, less than a file should ever cost.
constexpr std::size_t kMostRequests = 4;

TEST(NoLeadLibrary, EachSongLeadsWithItsOwnRecording) {
  test::EndToEndRig rig;  // the recogniser hears nothing
  test::messyCatalogue().serve(rig.server);
  const std::vector<std::string> paths = test::writeMessySongs(rig.dir.path());

  const auto& songs = test::messySongs();
  for (std::size_t i = 0; i < songs.size(); ++i) {
    SCOPED_TRACE(songs[i].what);
    const std::size_t asked = rig.server.requests().size();
    const auto row = rig.identify(paths[i]);
    const std::size_t requests = rig.server.requests().size() - asked;

    EXPECT_FALSE(row.verdict.candidate);
    EXPECT_EQ(row.proposed, row.current);
    if (row.options.empty()) {
      ADD_FAILURE() << "no options";
      continue;
    }
    EXPECT_EQ(row.options.front().candidate.recordingID, songs[i].recordingID)
        << row.options.front().candidate.title.value_or("-") << " | "
        << row.options.front().candidate.artistCredit.value_or("-") << " | "
        << row.options.front().candidate.releaseGroupTitle.value_or("-");
    EXPECT_LE(requests, kMostRequests);
    std::cout << "[ requests ] " << songs[i].name << ": " << requests << "\n";
  }
}

}  // namespace
}  // namespace orv

// What the client asks the service: the exact request of every operation.

#include <gtest/gtest.h>

#include <functional>

#include "shaped_answers.h"

namespace orv {
namespace {

using test::kArtist;
using test::kGroup;

// Each operation is called once and the request line it produced is compared as a whole, so a
// change in the escaping, the order of the parameters or a limit fails here. All cases share one
// client and therefore its memory.
TEST(ClientRequests, EveryOperationAsksItsExactURL) {
  test::ClientRig rig;
  test::routeRealAnswers(rig);
  MusicBrainzClient& mb = *rig.client;
  struct Case {
    const char* operation;
    // Takes no client, because each call uses the shared one through mb.
    std::function<void()> call;
    const char* target;
  };
  // Lengths are given in seconds and sent in milliseconds, so this window becomes dur:[200000 TO
  // 214000] in the queries below.
  const LengthRange window{200, 214};
  // clang-format off
  const std::vector<Case> cases = {
      {"searchRecordings", [&] { mb.searchRecordings("Alone Again Or", "Calexico", 25); },
       "/ws/2/recording?query=recording%3A%22Alone%20Again%20Or%22%20AND%20artist%3A%22Calexico%22&fmt=json&limit=25"},
      {"searchRecordings with a window",
       [&] { mb.searchRecordings("Alone Again Or", std::nullopt, 25, window); },
       "/ws/2/recording?query=recording%3A%22Alone%20Again%20Or%22%20AND%20dur%3A%5B200000%20TO%20214000%5D&fmt=json&limit=25"},
      {"searchStudioAlbumRecordings",
       [&] { mb.searchStudioAlbumRecordings("Alone Again Or", "Calexico", 25, std::nullopt); },
       "/ws/2/recording?query=recording%3A%22Alone%20Again%20Or%22%20AND%20artist%3A%22Calexico%22%20AND%20primarytype%3Aalbum%20AND%20status%3Aofficial%20AND%20NOT%20secondarytype%3A%2A&fmt=json&limit=25"},
      {"searchStudioAlbumRecordings with a window",
       [&] { mb.searchStudioAlbumRecordings("Alone Again Or", "Calexico", 25, window); },
       "/ws/2/recording?query=recording%3A%22Alone%20Again%20Or%22%20AND%20artist%3A%22Calexico%22%20AND%20primarytype%3Aalbum%20AND%20status%3Aofficial%20AND%20NOT%20secondarytype%3A%2A%20AND%20dur%3A%5B200000%20TO%20214000%5D&fmt=json&limit=25"},
      {"searchRecordingsOnRelease",
       [&] {
         // The blank artist adds no artist clause at all. The quotes and the backslash in the
         // release title each get a backslash in front before the percent encoding, so a quote is
         // sent as %5C%22 and a backslash as %5C%5C; without that the title would end its quoted
         // phrase early.
         mb.searchRecordingsOnRelease("Alone Again Or", "  ", "Feast \"of\" Wire \\ II", 10,
                                      window);
       },
       "/ws/2/recording?query=recording%3A%22Alone%20Again%20Or%22%20AND%20release%3A%22Feast%20%5C%22of%5C%22%20Wire%20%5C%5C%20II%22%20AND%20dur%3A%5B200000%20TO%20214000%5D&fmt=json&limit=10"},
      {"lookupByISRC", [&] { mb.lookupByISRC(" usa4c0409001 "); },
       "/ws/2/isrc/USA4C0409001?inc=artist-credits%2Breleases&fmt=json"},
      {"lookupRecording", [&] { mb.lookupRecording("9408b8ce-9b95-4fb0-ac70-595d054a15c6"); },
       "/ws/2/recording/9408b8ce-9b95-4fb0-ac70-595d054a15c6?inc=releases%2Brelease-groups%2Bartist-credits%2Bisrcs%2Bmedia&fmt=json"},
      {"artist", [&] { mb.artist("Bob Dylan", "Robert Zimmerman"); },
       "/ws/2/artist?query=artist%3A%22Bob%20Dylan%22%20AND%20alias%3A%22Robert%20Zimmerman%22&fmt=json&limit=5"},
      {"artistMBID", [&] { mb.artistMBID("Bob & Dylan+"); },
       "/ws/2/artist?query=artist%3A%22Bob%20%26%20Dylan%2B%22&fmt=json&limit=10"},
      {"albumReleaseGroups", [&] { mb.albumReleaseGroups(kArtist); },
       "/ws/2/release-group?artist=72c536dc-7137-4477-a521-567eeb840fa8&type=album&release-group-status=website-default&limit=100&offset=0&fmt=json"},
      {"releaseTrackTitles", [&] { mb.releaseTrackTitles(kGroup); },
       "/ws/2/release?release-group=a22417bc-7068-3caa-8572-52af24a486eb&limit=1&inc=recordings&fmt=json"},
      {"releaseFrontIDs", [&] { mb.releaseFrontIDs("b2e8a4d0-0000-4000-8000-000000000001"); },
       "/ws/2/release?release-group=b2e8a4d0-0000-4000-8000-000000000001&limit=100&fmt=json"},
      {"albumNameKnown", [&] { mb.albumNameKnown("Oops!…I Did It Again"); },
       "/ws/2/release-group?query=releasegroup%3A%22Oops%21%E2%80%A6I%20Did%20It%20Again%22&limit=25&fmt=json"},
      {"firstReleaseDate", [&] { mb.firstReleaseDate(kGroup); },
       "/ws/2/release-group/a22417bc-7068-3caa-8572-52af24a486eb?fmt=json"},
      {"albumTrackPlace",
       [&] { mb.albumTrackPlace(kGroup, "rec", "Alone Again Or (Remastered) feat. X", 3.0); },
       "/ws/2/recording?query=rgid%3Aa22417bc-7068-3caa-8572-52af24a486eb%20AND%20%28recording%3A%22Alone%20Again%20Or%22%20OR%20dur%3A%5B0%20TO%2010000%5D%29&fmt=json&limit=100"},
      {"albumEditions", [&] { mb.albumEditions(kGroup, "Alone Again Or", std::nullopt); },
       "/ws/2/recording?query=rgid%3Aa22417bc-7068-3caa-8572-52af24a486eb%20AND%20recording%3A%22Alone%20Again%20Or%22&fmt=json&limit=100"},
      {"songEditions",
       [&] {
         // The title is sent as given, "(Live)" included, while albumTrackPlace above drops
         // "(Remastered) feat. X" first. The window is joined by OR, so a recording may match by
         // title or by length; fractions survive, 210.25 becoming 210250.
         mb.songEditions(kGroup, "Alone Again Or (Live)", LengthRange{195.5, 210.25});
       },
       "/ws/2/recording?query=rgid%3Aa22417bc-7068-3caa-8572-52af24a486eb%20AND%20%28recording%3A%22Alone%20Again%20Or%20%28Live%29%22%20OR%20dur%3A%5B195500%20TO%20210250%5D%29&fmt=json&limit=100"},
      {"albumsHoldingSong",
       [&] {
         // Titles are split into words that must all occur, and the bracketed part is dropped, so
         // "Alone (Again) Or" asks for Alone and Or. Each title is tried as a name and as an
         // alias. Group ids are trimmed, put in lower case and escaped, and the artist id does not
         // appear in the query.
         mb.albumsHoldingSong({"Alone Again Or", "Alone (Again) Or"},
                              {" A22417BC-7068-3CAA-8572-52AF24A486EB ", "g\"2", "g3"}, kArtist);
       },
       "/ws/2/recording?query=%28recording%3A%28%28%22Alone%22%20AND%20%22Again%22%20AND%20%22Or%22%29%20OR%20%28%22Alone%22%20AND%20%22Or%22%29%29%20OR%20alias%3A%28%28%22Alone%22%20AND%20%22Again%22%20AND%20%22Or%22%29%20OR%20%28%22Alone%22%20AND%20%22Or%22%29%29%29%20AND%20rgid%3A%28a22417bc-7068-3caa-8572-52af24a486eb%20OR%20g%5C%222%20OR%20g3%29&fmt=json&limit=100"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    // The shared memory makes the order of the cases matter. songEditions also needs the group's
    // first date, and asks for only the search here because the firstReleaseDate case ran earlier;
    // on a fresh client it would make two requests.
    const std::size_t before = rig.asked();
    c.call();
    const auto targets = rig.targets();
    // Exactly one new request is required. A case answered from memory would add none, and the
    // check below would then compare the target of the case before it, so the test stops here
    // instead.
    ASSERT_EQ(targets.size(), before + 1);
    EXPECT_EQ(targets.back(), c.target);
  }
  // Every request names the client and asks for JSON.
  for (const auto& request : rig.server.requests()) {
    // The agent string is made of the program name, the version the build defines and the contact
    // address, and it must be the same for every operation.
    EXPECT_EQ(request.header("User-Agent"),
              std::string("Orvellion/") + ORV_VERSION + " ( tests@example.org )");
    EXPECT_EQ(request.header("Accept"), "application/json");
  }
}

}  // namespace
}  // namespace orv

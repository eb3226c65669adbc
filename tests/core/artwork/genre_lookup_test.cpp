// The genre look-up through the store's song search, against a loopback
// server: the remembered answers, the pacing and retries, and the trace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fetcher_rig.h"
#include "support/task_context.h"

namespace orv {
namespace {

using test::FetcherRig;
using test::HttpTestServer;
using Reply = HttpTestServer::Reply;

// An answer of the store for songs by The Quiet Hours.
std::string storeAnswer(const std::vector<std::pair<std::string, std::string>>& albumsAndGenres,
                        const std::string& track = "Night Drive") {
  // The texts are pasted into the JSON without escaping, so an album, genre or track with a quote
  // or backslash would make the answer unreadable. Artist and track are the same in each result;
  // only album and genre differ. An empty list still gives a well-formed answer with `resultCount`
  // 0.
  std::string results;
  for (const auto& [album, genre] : albumsAndGenres) {
    if (!results.empty()) results += ",";
    results += R"({"wrapperType":"track","kind":"song","artistName":"The Quiet Hours",)"
               R"("collectionName":")" +
               album + R"(","trackName":")" + track + R"(","primaryGenreName":")" + genre +
               R"(","trackTimeMillis":241000,"country":"USA"})";
  }
  return R"({"resultCount":)" + std::to_string(albumsAndGenres.size()) + R"(,"results":[)" +
         results + "]}";
}

// The trace file of the genre look-up, for the test's extent.
class GenreTrace {
 public:
  // `folder_` is built before this body runs, so the path exists by then. On the way out the
  // variable is unset before `folder_` is destroyed.
  GenreTrace() { setenv(ArtworkFetcher::genreTraceVariable, path().c_str(), 1); }
  ~GenreTrace() { unsetenv(ArtworkFetcher::genreTraceVariable); }
  std::string path() const { return folder_.file("genre.log"); }
  std::string text() const {
    const auto bytes = test::readFile(path());
    return std::string(bytes.begin(), bytes.end());
  }

 private:
  test::TempDir folder_;
};

class GenreLookupTest : public ::testing::Test {
 protected:
  // Artist "The Quiet Hours" and title "Night Drive" match what `storeAnswer` writes by default,
  // so a miss for this song comes from the album or from the request.
  static Candidate song() { return test::candidateOn({}); }
  // Counts what reached the server, so a look-up answered from memory leaves the number unchanged.
  std::size_t searches() const { return rig.requestsFor("/search"); }

  FetcherRig rig;
};

TEST_F(GenreLookupTest, TheGenreOfTheAlbumIsFoundAndRemembered) {
  rig.server.route(
      "/search",
      Reply::ok(storeAnswer({{"Lanterns (Deluxe Edition)", "Pop"}, {"Lanterns", "Alternative"}})));
  // The fixture has already built the fetcher here, so the trace checks below also need the
  // variable to be read after construction.
  GenreTrace trace;
  EXPECT_EQ(rig.fetcher->storeGenre(song(), "Lanterns"), "Alternative");
  EXPECT_EQ(rig.fetcher->storeGenre(song(), "Lanterns"), "Alternative");
  EXPECT_EQ(searches(), 1u);
  const auto asked = rig.server.requests("/search").at(0);
  EXPECT_EQ(asked.target, "/search?term=The%20Quiet%20Hours%20Night%20Drive&entity=song&limit=25");
  EXPECT_EQ(asked.header("Accept"), "image/*,*/*;q=0.8");

  // Another album of the same song: its own genre, from the same search.
  EXPECT_EQ(rig.fetcher->storeGenre(song(), "Lanterns (Deluxe Edition)"), "Pop");
  // The count stays at 1 because a search belongs to artist and title; the album only chooses
  // among its results.
  EXPECT_EQ(searches(), 1u);
  // A song the answer does not hold: a remembered miss, and no new line.
  EXPECT_FALSE(rig.fetcher->storeGenre(song(), "Tidewater"));
  EXPECT_FALSE(rig.fetcher->storeGenre(song(), "Tidewater"));
  EXPECT_EQ(searches(), 1u);
  // Five look-ups leave three lines: a repeat answered from memory writes none, and a miss is
  // written once with "-" in place of the genre.
  EXPECT_EQ(trace.text(),
            "The Quiet Hours\tNight Drive\tLanterns\tAlternative\n"
            "The Quiet Hours\tNight Drive\tLanterns (Deluxe Edition)\tPop\n"
            "The Quiet Hours\tNight Drive\tTidewater\t-\n");

  // Must drop the kept search as well as the chosen genres, or the count below would stay at 1.
  rig.fetcher->forgetAnswers();
  EXPECT_EQ(rig.fetcher->storeGenre(song(), "Lanterns"), "Alternative");
  EXPECT_EQ(searches(), 2u);
}

TEST_F(GenreLookupTest, SongsWithoutAUsableArtistAskNothing) {
  rig.server.route("/search", Reply::ok(storeAnswer({{"Lanterns", "Pop"}})));
  // Both candidates keep the title "Night Drive", so it is the artist alone that stops the
  // request.
  Candidate nobody = test::candidateOn({}, {});
  nobody.artistCredit.reset();
  EXPECT_FALSE(rig.fetcher->storeGenre(nobody, "Lanterns"));
  EXPECT_FALSE(rig.fetcher->storeGenre(test::candidateOn({}, {"Various Artists"}), "Lanterns"));
  EXPECT_EQ(searches(), 0u);
  // Without a title the artist alone is searched; no song fits, and that is remembered.
  Candidate untitled = song();
  untitled.title.reset();
  EXPECT_FALSE(rig.fetcher->storeGenre(untitled, "Lanterns"));
  EXPECT_FALSE(rig.fetcher->storeGenre(untitled, "Lanterns"));
  EXPECT_EQ(searches(), 1u);
  EXPECT_EQ(rig.server.requests("/search").at(0).target,
            "/search?term=The%20Quiet%20Hours&entity=song&limit=25");
}

TEST_F(GenreLookupTest, OverloadIsRetriedAfterTenAndThirtySeconds) {
  // The replies are used up in order, one for each request: two overloads, then the answer.
  rig.server.script("/search", {Reply::withStatus(503), Reply::withStatus(503),
                                Reply::ok(storeAnswer({{"Lanterns", "Alternative"}}))});
  const double start = rig.clock.now();
  EXPECT_EQ(rig.fetcher->storeGenre(song(), "Lanterns"), "Alternative");
  EXPECT_EQ(searches(), 3u);
  // The pauses (the pacing waits nothing here: the pauses are longer).
  std::vector<FakeClock::Sleep> sleeps;
  for (const auto& sleep : rig.clock.sleeps()) {
    if (sleep.target > sleep.from) sleeps.push_back(sleep);
  }
  ASSERT_EQ(sleeps.size(), 2u);
  EXPECT_DOUBLE_EQ(sleeps[0].target - sleeps[0].from, 10.0);
  EXPECT_DOUBLE_EQ(sleeps[1].target - sleeps[1].from, 30.0);
  // 10 + 30 = 40, so nothing else moved the fake clock, the three-second pacing included.
  EXPECT_DOUBLE_EQ(rig.clock.now() - start, 40.0);
}

TEST_F(GenreLookupTest, SearchesAreAtLeastThreeSecondsApart) {
  rig.server.route("/search", Reply::ok(storeAnswer({{"Lanterns", "Alternative"}})));
  Candidate other = song();
  // A different title is needed, since the same one would be served from the kept search without
  // any wait. The answer holds no such song, but only the timing counts here.
  other.title = "Harbour Lights";
  const double start = rig.clock.now();
  rig.fetcher->storeGenre(song(), "Lanterns");
  rig.fetcher->storeGenre(other, "Lanterns");
  EXPECT_EQ(searches(), 2u);
  // The first search goes out at once and the second waits out the full interval, because the fake
  // clock does not move between them by itself.
  EXPECT_DOUBLE_EQ(rig.clock.now() - start, 3.0);
}

TEST_F(GenreLookupTest, SearchesThatGotNoUsableAnswerAreNotRemembered) {
  struct Case {
    std::string name;
    std::vector<Reply> replies;
    // Requests sent by one look-up, retries included. The overload is asked three times; the 404
    // and the bodies that cannot be read are not retried.
    std::size_t requests;
  };
  for (const Case& c : std::vector<Case>{
           {"three overloads", {Reply::withStatus(429)}, 3},
           {"not found", {Reply::withStatus(404)}, 1},
           {"a body cut short",
            {Reply::ok(R"({"resultCount":1,"results":[{"artistName":"The)")},
            1},
           {"a member of the wrong type", {Reply::ok(R"({"results":[{"trackName":7}]})")}, 1},
       }) {
    SCOPED_TRACE(c.name);
    // Each case gets its own server and fetcher, so request counts start at zero and no scripted
    // reply or kept answer carries over.
    FetcherRig fresh;
    fresh.server.script("/search", c.replies);
    EXPECT_FALSE(fresh.fetcher->storeGenre(song(), "Lanterns"));
    EXPECT_EQ(fresh.requestsFor("/search"), c.requests);
    // Asked again next time: nothing was remembered.
    fresh.fetcher->storeGenre(song(), "Lanterns");
    // The overload case reaches 6 and the others 2. A remembered failure would leave the count at
    // `c.requests`.
    EXPECT_EQ(fresh.requestsFor("/search"), 2 * c.requests);
  }
}

TEST_F(GenreLookupTest, ACancelledLookupAsksNothing) {
  rig.server.route("/search", Reply::ok(storeAnswer({{"Lanterns", "Pop"}})));
  {
    // The stop is requested before the look-up starts, and the block ends the scope so that the
    // look-up after it runs uncancelled.
    std::stop_source stop;
    stop.request_stop();
    CancellationScope cancelled(stop.get_token());
    EXPECT_FALSE(rig.fetcher->storeGenre(song(), "Lanterns"));
  }
  EXPECT_EQ(searches(), 0u);
  // Getting "Pop" shows that the cancelled look-up was not remembered as a miss.
  EXPECT_EQ(rig.fetcher->storeGenre(song(), "Lanterns"), "Pop");
}

TEST_F(GenreLookupTest, OnlyTheLatest64SearchesAreKept) {
  // An empty but readable answer is kept like any other, unlike the failures in the test above.
  rig.server.route("/search", Reply::ok(storeAnswer({})));
  auto titled = [](int i) {
    Candidate c = song();
    c.title = "Song " + std::to_string(i);
    return c;
  };
  // Songs 0 to 64 are 65 different searches, one more than is kept, so the last one pushes out
  // song 0.
  for (int i = 0; i < 65; ++i) rig.fetcher->storeGenre(titled(i), "Lanterns");
  EXPECT_EQ(searches(), 65u);
  // Another album of song 64 comes from the kept search; of song 0, it does not.
  rig.fetcher->storeGenre(titled(64), "Tidewater");
  // "Tidewater" was not asked before, so no remembered genre can serve it; the unchanged count
  // must come from the kept search.
  EXPECT_EQ(searches(), 65u);
  rig.fetcher->storeGenre(titled(0), "Tidewater");
  EXPECT_EQ(searches(), 66u);
}

}  // namespace
}  // namespace orv

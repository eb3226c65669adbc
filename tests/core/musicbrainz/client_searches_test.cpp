// Recording searches: a duration window split while its pages come back
// full, and what the plain search logs.

#include <gtest/gtest.h>

#include "shaped_answers.h"
#include "support/orvellion_error.h"

namespace orv {
namespace {

using test::Reply;

// Page size of the windowed searches. A page of 100 hits counts as full, one of 99 does not.
constexpr std::int64_t kLimit = 100;

// The target of the windowed recording search for "Alone Again Or" in `window`.
std::string windowTarget(test::ClientRig& rig, LengthRange window, bool studio = false) {
  // The server is routed by exact target, so the query has to be put together in the order the
  // client uses: title, studio clause, then the length clause. A difference in one character
  // leaves the route unmatched.
  std::string query = MusicBrainzRequest::luceneQuery("Alone Again Or", std::nullopt);
  if (studio) query += " AND primarytype:album AND status:official AND NOT secondarytype:*";
  const std::string url = rig.client->requests().recordingSearchURL(
      query + MusicBrainzRequest::lengthClause(window), kLimit);
  // Cuts off the base URL, because the server records and routes only path and query.
  return url.substr(rig.server.url("").size());
}

// Keeps the order of the hits, so comparing two such lists checks the ranking as well as the
// content.
std::vector<std::string> idsOf(const std::vector<Candidate>& candidates) {
  std::vector<std::string> ids;
  for (const Candidate& c : candidates) ids.push_back(c.recordingID);
  return ids;
}

// Works on a copy of the first list and keeps repeats, which is how a page with ids already seen
// in another half is built.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The window 200 to 214 is halved at 207, and the next half starts a millisecond later at 207.001.
// The middle of 207.001 and 214 is 210.5005, which is cut to 210.5, so the last quarter starts at
// 210.501.
TEST(ClientSearches, AFullPageIsSplitDepthFirstAndTheHalvesMerged) {
  for (const bool studio : {false, true}) {
    SCOPED_TRACE(studio ? "studio" : "recordings");
    test::ClientRig rig;
    const LengthRange whole{200, 214};
    const LengthRange first{200, 207};
    const LengthRange second{207.001, 214};
    const LengthRange secondFirst{207.001, 210.5};
    const LengthRange secondSecond{210.501, 214};
    // The whole window's page is full and short of the total; so is the
    // second half's. Hits repeat across halves.
    const auto firstIDs = test::numberedIDs("a", 0, 100);
    // 10 repeats of the first half (a90 to a99) and 20 new ids make the 30 hits its total
    // announces.
    const auto lowIDs = joined(test::numberedIDs("a", 90, 100), test::numberedIDs("b", 0, 20));
    // Repeats b10 to b19 of the page before it; with 20 new b and c ids beyond those 10 repeats
    // and 10 more b ids, it reaches its total of 40.
    const auto highIDs = joined(test::numberedIDs("b", 10, 30), test::numberedIDs("c", 0, 20));
    // 100 hits of 250 is a full page short of its total, so it is split. The 100 of 100 routed
    // next is full but complete and is kept; the 100 of 120 after that is split again.
    rig.server.route(windowTarget(rig, whole, studio),
                     Reply::ok(test::searchAnswer(test::numberedIDs("w", 0, 100), 250)));
    rig.server.route(windowTarget(rig, first, studio),
                     Reply::ok(test::searchAnswer(firstIDs, 100)));
    rig.server.route(windowTarget(rig, second, studio),
                     Reply::ok(test::searchAnswer(test::numberedIDs("x", 0, 100), 120)));
    rig.server.route(windowTarget(rig, secondFirst, studio),
                     Reply::ok(test::searchAnswer(lowIDs, 30)));
    rig.server.route(windowTarget(rig, secondSecond, studio),
                     Reply::ok(test::searchAnswer(highIDs, 40)));

    // Both searches must split and merge alike; only the studio clause in the query differs.
    const auto search = [&] {
      return studio ? rig.client->searchStudioAlbumRecordings("Alone Again Or", std::nullopt,
                                                              kLimit, whole)
                    : rig.client->searchRecordings("Alone Again Or", std::nullopt, kLimit, whole);
    };
    const auto found = search();

    // Order matters here: the first half is asked before the second, and the quarters follow only
    // once the second half's page proved incomplete.
    EXPECT_EQ(rig.targets(),
              (std::vector<std::string>{
                  windowTarget(rig, whole, studio), windowTarget(rig, first, studio),
                  windowTarget(rig, second, studio), windowTarget(rig, secondFirst, studio),
                  windowTarget(rig, secondSecond, studio)}));
    // The halves meet without overlap, cut to whole milliseconds.
    EXPECT_NE(rig.targets()[1].find("dur%3A%5B200000%20TO%20207000%5D"), std::string::npos);
    EXPECT_NE(rig.targets()[2].find("dur%3A%5B207001%20TO%20214000%5D"), std::string::npos);
    EXPECT_NE(rig.targets()[4].find("dur%3A%5B210501%20TO%20214000%5D"), std::string::npos);
    // The pages that were split give nothing of their own; a repeat keeps
    // its first place.
    EXPECT_EQ(idsOf(found), joined(joined(firstIDs, test::numberedIDs("b", 0, 30)),
                                   test::numberedIDs("c", 0, 20)));
    // The list comes back equal while the request count stays at 5, so the repeat is answered
    // without the server.
    EXPECT_EQ(search(), found);  // only the merged list is remembered
    EXPECT_EQ(rig.asked(), 5u);
  }
}

// A split needs three things at once: a full page, a total above it and a window wide enough. Each
// case takes away one of them, or the total itself.
TEST(ClientSearches, APageIsKeptWholeUnlessItIsFullShortOfTheTotalAndWideEnough) {
  struct Case {
    const char* name;
    LengthRange window;
    std::string page;
  };
  const auto hundred = test::numberedIDs("r", 0, 100);
  const std::vector<Case> cases = {
      {"every hit on the page", {200, 214}, test::searchAnswer(hundred, 100)},
      {"fewer hits than the page size",
       {200, 214},
       test::searchAnswer(test::numberedIDs("r", 0, 99), 250)},
      {"narrower than a second", {200, 200.8}, test::searchAnswer(hundred, 250)},
      {"no total",
       {200, 214},
       test::Json{{"recordings", test::Json::parse(test::searchAnswer(hundred, 0))["recordings"]}}
           .dump()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ClientRig rig;
    // Routed by path alone, so the halves of a wrongly split window would be answered too and show
    // up as more than one request.
    rig.server.route("/ws/2/recording", Reply::ok(c.page));
    const auto found =
        rig.client->searchRecordings("Alone Again Or", std::nullopt, kLimit, c.window);
    EXPECT_EQ(rig.asked(), 1u);
    EXPECT_EQ(found.size(), test::Json::parse(c.page)["recordings"].size());
  }
}

// The first half's 10 good hits are dropped with the failure, since a partial list would look like
// a complete one.
TEST(ClientSearches, AFailingHalfFailsTheWholeSearchAndNothingIsKept) {
  test::ClientRig rig;
  const LengthRange whole{200, 214};
  rig.server.route(windowTarget(rig, whole),
                   Reply::ok(test::searchAnswer(test::numberedIDs("w", 0, 100), 250)));
  rig.server.route(windowTarget(rig, {200, 207}),
                   Reply::ok(test::searchAnswer(test::numberedIDs("a", 0, 10), 10)));
  rig.server.route(windowTarget(rig, {207.001, 214}), Reply::withStatus(500));
  for (std::size_t round = 1; round <= 2; ++round) {
    try {
      rig.client->searchRecordings("Alone Again Or", std::nullopt, kLimit, whole);
      // Without this a search that returned normally would skip the catch block and its check of
      // the error text.
      ADD_FAILURE() << "no failure";
    } catch (const OrvellionError& error) {
      EXPECT_EQ(error.text(), "HTTP 500");
    }
    // Each round asks for the whole window and both halves again, 3 then 6 requests, because
    // neither the failure nor the pages before it were remembered.
    EXPECT_EQ(rig.asked(), 3 * round);
  }
  EXPECT_TRUE(rig.log.messages(Log::Level::Error).empty());  // only the plain search logs
}

TEST(ClientSearches, ThePlainSearchLogsItsAnswerAndItsFailure) {
  test::ClientRig rig;
  rig.server.route("/ws/2/recording",
                   Reply::ok(test::sharedAnswer("musicbrainz-ws2/recording-search.json")));
  rig.client->searchRecordings("Alone Again Or", "Calexico", 25);
  rig.client->searchRecordings("Alone Again Or", "Calexico", 25);  // from memory: no line
  // The window makes this a new question that does reach the server, yet it adds no log line. Its
  // 9 hits are below the limit of 25, so nothing is split.
  rig.client->searchRecordings("Alone Again Or", std::nullopt, 25, LengthRange{1, 500});
  // Replaces the answer for the path; the next title has not been asked before, so it cannot be
  // served from memory.
  rig.server.route("/ws/2/recording", Reply::withStatus(404));
  EXPECT_THROW(rig.client->searchRecordings("Nowhere", std::nullopt, 25), OrvellionError);

  EXPECT_EQ(
      rig.log.messages(Log::Level::Default),
      std::vector<std::string>{"search 'Alone Again Or' artist=Calexico: HTTP 200 -> 9 hit(s)"});
  // A missing artist is written as nil, and the failure goes to the error level instead of the
  // default one.
  EXPECT_EQ(rig.log.messages(Log::Level::Error),
            std::vector<std::string>{"search 'Nowhere' artist=nil: HTTP 404 FAIL"});
  for (const auto& record : rig.log.records()) EXPECT_EQ(record.category, "musicbrainz");
}

}  // namespace
}  // namespace orv

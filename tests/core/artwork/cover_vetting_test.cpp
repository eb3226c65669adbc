// The vetting of a fetched cover against the album's release printings,
// served by a loopback archive.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fetcher_rig.h"
#include "support/file_io.h"

namespace orv {
namespace {

using test::BoundRecord;
using test::FetcherRig;
using test::HttpTestServer;
using test::kGroup;
namespace Pictures = test::CoverPictures;
using Reply = HttpTestServer::Reply;

// The cover-vetting trace file, for the test's extent.
class VettingTrace {
 public:
  // Member initialisers run before this body, so folder_ already exists when path() is called.
  // Nothing creates the log file itself here, which lets a test check that no trace was written at
  // all.
  VettingTrace() { setenv(ArtworkFetcher::vettingTraceVariable, path().c_str(), 1); }
  // The body runs before folder_ is destroyed, so the variable is gone before the folder it points
  // into.
  ~VettingTrace() { unsetenv(ArtworkFetcher::vettingTraceVariable); }
  std::string path() const { return folder_.file("vet.log"); }
  std::string text() const {
    const auto bytes = test::readFile(path());
    return std::string(bytes.begin(), bytes.end());
  }

 private:
  test::TempDir folder_;
};

// A release id of the album's printings, numbered from 1.
std::string releaseID(int n) {
  char id[40];
  // Zero padding to twelve digits keeps the id at 36 characters, which fits the 40-byte buffer
  // with its terminator: 1 gives dddddddd-0000-4000-8000-000000000001.
  std::snprintf(id, sizeof id, "dddddddd-0000-4000-8000-%012d", n);
  return id;
}

Artwork front(const std::string& file) {
  return Pictures::artwork(file);
}

// Wraps a test picture as if a fetch from the given source had returned it. Both pixel sizes are
// dereferenced unchecked, so the picture must carry them.
ArtworkFetcher::Result fetched(const std::string& file,
                               ArtworkFetcher::Source source = ArtworkFetcher::Source::archive) {
  const Artwork a = front(file);
  return {a, *a.pixelWidth, *a.pixelHeight, source};
}

std::vector<Artwork> fronts(const std::vector<std::string>& files) {
  std::vector<Artwork> out;
  for (const auto& f : files) out.push_back(front(f));
  return out;
}

// Its one group bears the title that vet() passes as the album, so the release group is found in
// the candidate without looking through the owner's albums.
Candidate candidate() {
  return test::candidateOn({test::albumGroup(kGroup, "Lanterns")});
}

// The fetcher, its loopback archive and the album browsing of one vetting.
struct VettingRig {
  // The album's printings: release n serves the picture at 250 pixels ("503":
  // it never answers).
  void printings(const std::vector<std::string>& pictures, const std::string& group = kGroup) {
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      const std::string id = releaseID(static_cast<int>(i) + 1);
      // A release that will answer 503 is listed too, so it counts among the "releases with a
      // front" although its picture cannot be read.
      ids.push_back(id);
      if (pictures[i] == "503") {
        rig.server.route(test::releasePath(id, 250), Reply::withStatus(503));
      } else {
        rig.serveThroughArchive(test::releasePath(id, 250), pictures[i]);
      }
    }
    // An empty picture list still registers the group, with no ids; that is how the "0 releases
    // with a front" case differs from a failing list.
    releases.fronts(group, ids);
  }
  // Counts requests, not releases, so a repeated request for the same release counts again: one
  // good release and one answering 503 make 3, as the second is asked twice.
  std::size_t printingsAsked() const {
    std::size_t n = 0;
    for (const auto& r : rig.server.requests()) n += r.path.starts_with("/release/") ? 1 : 0;
    return n;
  }
  // The album title is fixed at "Lanterns"; rowAlbum is what a test varies to make the row agree,
  // disagree or propose nothing. With browsing false a null pointer is passed, leaving the
  // candidate's own groups as the one source for the album.
  std::optional<Artwork> vet(const std::optional<ArtworkFetcher::Result>& cover,
                             const std::vector<Artwork>& file,
                             const std::optional<std::string>& rowAlbum = "Lanterns",
                             const std::optional<std::string>& owner = "The Quiet Hours",
                             const Candidate& c = candidate(), bool browsing = true) {
    return rig.fetcher->vetted(cover, c, file, "Lanterns", rowAlbum, owner,
                               browsing ? releases.browsing() : nullptr);
  }

  FetcherRig rig;
  test::CoverReleases releases;
};

class CoverVettingTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on pictures that
  // could not be made.
  void SetUp() override { ASSERT_TRUE(Pictures::ready()) << "ImageMagick failed"; }
  // GoogleTest builds a new fixture for each test, so request counts and remembered release fronts
  // start empty.
  VettingRig v;
};

TEST_F(CoverVettingTest, CoversThatChangeNothingToCheckPassWithoutLookups) {
  VettingTrace trace;
  // No cover goes in, so none comes out, even though the file has a front of its own.
  EXPECT_FALSE(v.vet(std::nullopt, fronts({"b.jpg"})));
  // The file's only front is this very cover.
  EXPECT_EQ(v.vet(fetched("a.jpg"), fronts({"a.jpg"}))->sha256Hex, front("a.jpg").sha256Hex);
  // The row proposes another album, or none.
  EXPECT_TRUE(v.vet(fetched("a.jpg"), fronts({"b.jpg"}), "Harbour Lights"));
  // A title of spaces is a present value, yet it must count as no proposal, just like nullopt
  // below.
  EXPECT_TRUE(v.vet(fetched("a.jpg"), fronts({"b.jpg"}), "  "));
  EXPECT_TRUE(v.vet(fetched("a.jpg"), fronts({"b.jpg"}), std::nullopt));
  EXPECT_TRUE(v.releases.calls().empty());
  EXPECT_EQ(v.printingsAsked(), 0u);
  // A cover that passes unchecked leaves no trace line, so the file is never created.
  EXPECT_FALSE(FileIO::entryExists(trace.path()));
}

TEST_F(CoverVettingTest, VerdictsFromTheAlbumsPrintings) {
  struct Case {
    std::string name;
    std::string fetchedCover;
    std::vector<std::string> file;
    std::vector<std::string> printings;
    // The last two columns of the expected trace line.
    std::string detail, verdict;
    // The picture that should come back, or nullopt where the file's cover stays. It need not be
    // the fetched one: in the "own printing alone" case b.jpg is fetched and the printing
    // a-250.jpg is returned.
    std::optional<std::string> result;
    // Whether the bound record should be marked as having had no answer. This holds for the rows
    // with a 503 release, whether or not another release was read.
    bool marks = false;
    std::size_t asked = 0;
  };
  // The order of the printings matters, since reading stops at the first one that settles the
  // case. With b.jpg in the file, b-250.jpg in first place matches at once and a-250.jpg is never
  // requested (1 asked); with a-250.jpg and c-250.jpg nothing matches, both are read and a.jpg
  // replaces the file's cover.
  const std::vector<Case> cases{
      {"no printing looks like the file: replaces",
       "a.jpg",
       {"b.jpg"},
       {"a-250.jpg", "c-250.jpg"},
       "2 releases with a front, 2 read",
       "replaces",
       "a.jpg",
       false,
       2},
      {"a printing shows the file's cover: kept",
       "a.jpg",
       {"b.jpg"},
       {"b-250.jpg", "a-250.jpg"},
       "2 releases with a front, 1 read",
       "keeps file cover",
       std::nullopt,
       false,
       1},
      {"a printing like the stray",
       "a.jpg",
       {"a-300-q40.jpg", "b.jpg"},
       {"b-250.jpg", "a-250.jpg"},
       "2 releases with a front, 1 read",
       "keeps file cover, a printing like the other picture",
       std::nullopt,
       false,
       1},
      {"no printing like the stray: dropped",
       "a.jpg",
       {"a-300-q40.jpg", "b.jpg"},
       {"a-250.jpg", "c-250.jpg"},
       "2 releases with a front, 2 read",
       "drops another front cover",
       "a.jpg",
       false,
       2},
      {"a stray with an unanswered release",
       "a.jpg",
       {"a-300-q40.jpg", "b.jpg"},
       {"a-250.jpg", "503"},
       "2 releases with a front, 1 read",
       "keeps file cover, a printing read unanswered",
       std::nullopt,
       true,
       3},
      {"the file keeps its own printing alone",
       "b.jpg",
       {"a-300-q40.jpg", "c.jpg"},
       {"a-250.jpg"},
       "1 releases with a front, 1 read",
       "keeps own printing alone",
       "a-250.jpg",
       false,
       1},
      {"a release unanswered beside the own printing",
       "b.jpg",
       {"a-300-q40.jpg", "c.jpg"},
       {"503", "a-250.jpg"},
       "2 releases with a front, 1 read",
       "keeps file cover, a printing read unanswered",
       std::nullopt,
       true,
       3},
      {"every release unanswered",
       "a.jpg",
       {"b.jpg"},
       {"503"},
       "1 releases with a front, 0 read",
       "unanswered, asks again",
       std::nullopt,
       true,
       2},
      {"strays and no printing at all",
       "a.jpg",
       {"a-300-q40.jpg", "b.jpg"},
       {},
       "0 releases with a front, 0 read",
       "keeps file cover, no printing read",
       std::nullopt,
       false,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each row keeps the request count at that row's own and stops fronts remembered
    // from an earlier row from hiding requests.
    VettingRig r;
    r.printings(c.printings);
    // Declared inside the loop, so each row gets its own folder and text() holds a single line.
    VettingTrace trace;
    // Must be in place before vet() runs, because the mark is read from its record afterwards.
    BoundRecord bound;
    const auto result = r.vet(fetched(c.fetchedCover), fronts(c.file));
    // Comparing optional digests lets "no result" equal "no result" and differ from any picture,
    // without dereferencing an empty result.
    EXPECT_EQ(result ? std::optional<std::string>(result->sha256Hex) : std::nullopt,
              c.result ? std::optional<std::string>(front(*c.result).sha256Hex) : std::nullopt);
    EXPECT_EQ(bound.record->coverNoAnswer(), c.marks);
    EXPECT_EQ(r.printingsAsked(), c.asked);
    // The size in the second column is that of the fetched cover, even where another picture or
    // none is returned.
    EXPECT_EQ(trace.text(), "Lanterns\tfirst archive " +
                                std::to_string(front(c.fetchedCover).data.size()) + "B\t" +
                                c.detail + "\t" + c.verdict + "\n");
  }
}

TEST_F(CoverVettingTest, AtMost25PrintingsAreRead) {
  // None of the thirty resembles b.jpg, so no match ends the reading early and the limit alone
  // stops it.
  v.printings(std::vector<std::string>(30, "c-250.jpg"));
  VettingTrace trace;
  const auto result = v.vet(fetched("a.jpg", ArtworkFetcher::Source::fanart), fronts({"b.jpg"}));
  ASSERT_TRUE(result);
  EXPECT_EQ(v.printingsAsked(), 25u);
  EXPECT_EQ(trace.text(), "Lanterns\tfirst fanart " + std::to_string(front("a.jpg").data.size()) +
                              "B\t30 releases with a front, 25 read\treplaces\n");
  // Release fronts are remembered: vetting another song of the album reads nothing.
  v.vet(fetched("a.jpg"), fronts({"b.jpg"}));
  EXPECT_EQ(v.printingsAsked(), 25u);
}

TEST_F(CoverVettingTest, TheAlbumIsFoundAmongItsOwnersAlbumsWhenTheCandidateLacksIt) {
  v.releases.artist("The Quiet Hours", test::kArtist);
  v.releases.albums(test::kArtist, {AlbumRef{test::kOtherGroup, "Lanterns", "The Quiet Hours", true,
                                             false, "2001"}});
  // The printings hang on the other group, so they can be reached only through the owner's album
  // list.
  v.printings({"b-250.jpg"}, test::kOtherGroup);
  const Candidate elsewhere = test::candidateOn({test::albumGroup(kGroup, "Harbour Lights")});
  EXPECT_FALSE(
      v.vet(fetched("a.jpg"), fronts({"b.jpg"}), "Lanterns", "Various Artists", elsewhere));
  // The order is part of the check: artist id, that artist's albums, then the fronts of the group
  // titled "Lanterns". The artist asked for is not the "Various Artists" passed as owner.
  EXPECT_EQ(v.releases.calls(),
            (std::vector<std::string>{"artistMBID(The Quiet Hours)",
                                      "albumReleaseGroups(" + test::kArtist + ")",
                                      "releaseFrontIDs(" + test::kOtherGroup + ")"}));
  EXPECT_EQ(v.printingsAsked(), 1u);

  // A various-artists candidate leaves nobody to ask.
  VettingRig r;
  VettingTrace trace;
  // No groups and no real artist; the owner below is in capitals, so the name must be recognised
  // whatever its case.
  const Candidate compilation = test::candidateOn({}, {"Various Artists"});
  EXPECT_FALSE(
      r.vet(fetched("a.jpg"), fronts({"b.jpg"}), "Lanterns", "VARIOUS ARTISTS", compilation));
  EXPECT_TRUE(r.releases.calls().empty());
  EXPECT_EQ(trace.text(), "Lanterns\tfirst archive " + std::to_string(front("a.jpg").data.size()) +
                              "B\tno release group\tkeeps file cover\n");
}

TEST_F(CoverVettingTest, WithoutAlbumBrowsingAnUnknownAlbumKeepsTheFileCover) {
  VettingTrace trace;
  const Candidate elsewhere = test::candidateOn({test::albumGroup(kGroup, "Harbour Lights")});
  // Having no way to look is a settled verdict, "keeps file cover", unlike a lookup that fails,
  // which asks again.
  EXPECT_FALSE(
      v.vet(fetched("a.jpg"), fronts({"b.jpg"}), "Lanterns", "The Quiet Hours", elsewhere, false));
  EXPECT_EQ(trace.text(), "Lanterns\tfirst archive " + std::to_string(front("a.jpg").data.size()) +
                              "B\tno release group\tkeeps file cover\n");
}

TEST_F(CoverVettingTest, AFailingLookupAsksAgainLater) {
  for (const bool releaseList : {true, false}) {
    SCOPED_TRACE(releaseList ? "the release list" : "the owner");
    VettingRig r;
    if (releaseList) {
      r.releases.failFronts(kGroup);
    } else {
      r.releases.failArtist("The Quiet Hours");
    }
    // Each round must reach the lookup that fails. The release list is read once the group is
    // known, so that candidate has the album; the owner is asked only when the candidate lacks it.
    const Candidate c =
        releaseList ? candidate() : test::candidateOn({test::albumGroup(kGroup, "Harbour Lights")});
    VettingTrace trace;
    BoundRecord bound;
    EXPECT_FALSE(r.vet(fetched("a.jpg"), fronts({"b.jpg"}), "Lanterns", "The Quiet Hours", c));
    EXPECT_TRUE(bound.record->coverNoAnswer());
    EXPECT_NE(trace.text().find("\tunanswered, asks again\n"), std::string::npos);
  }
  // Without a bound record the verdict is the same.
  VettingRig r;
  r.releases.failFronts(kGroup);
  EXPECT_FALSE(r.vet(fetched("a.jpg"), fronts({"b.jpg"})));
}

TEST_F(CoverVettingTest, TheTraceFileIsCreatedThenAppendedTo) {
  v.printings({"b-250.jpg"});
  VettingTrace trace;
  v.vet(fetched("a.jpg"), fronts({"b.jpg"}));
  // Spaces around the row's album must not make it a different album; otherwise this call would
  // pass unchecked and write no second line.
  v.vet(fetched("a.jpg"), fronts({"b.jpg"}), " Lanterns ");
  const std::string line = "Lanterns\tfirst archive " + std::to_string(front("a.jpg").data.size()) +
                           "B\t1 releases with a front, 1 read\tkeeps file cover\n";
  EXPECT_EQ(trace.text(), line + line);
}

}  // namespace
}  // namespace orv

// The request URLs of the MusicBrainz client, checked against Python's
// urllib.parse as an independent encoder.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "musicbrainz/musicbrainz_urls.h"
#include "support/settings_store.h"
#include "support/text.h"
#include "testlib/temp_dir.h"

namespace orv {
namespace {

using Request = MusicBrainzRequest;

// The base address ends in a slash while the expected URLs have a single one before `ws`, so the
// request has to drop it.
const Request kRequest(Request::Settings{.baseURL = "https://mb.example.test/",
                                         .contact = "ops@example.test"});

// Builds the same URLs with Python for every title given.
constexpr const char* kPythonBuilder = R"PY(
import sys, urllib.parse as u
base = sys.argv[1]
def esc(t): return t.replace('\\', '\\\\').replace('"', '\\"')
def ph(t): return '"' + esc(t) + '"'
def url(path, items): return base + path + '?' + u.urlencode(items, quote_via=u.quote, safe='')
for t in sys.argv[2:]:
    lines = [
        url('/ws/2/recording', [('query', 'recording:' + ph(t) + ' AND artist:' + ph(t.strip())), ('fmt', 'json'), ('limit', '25')]),
        url('/ws/2/artist', [('query', 'artist:' + ph(t)), ('fmt', 'json'), ('limit', '10')]),
        url('/ws/2/artist', [('query', 'artist:' + ph(t) + ' AND alias:' + ph(t)), ('fmt', 'json'), ('limit', '5')]),
        url('/ws/2/release-group', [('query', 'releasegroup:' + ph(t)), ('limit', '5'), ('fmt', 'json')]),
        url('/ws/2/recording', [('query', 'rgid:' + esc(t) + ' AND (recording:' + ph(t) + ' OR dur:[125 TO 401])'), ('fmt', 'json'), ('limit', '10')]),
        url('/ws/2/release-group', [('artist', t), ('type', 'album'), ('release-group-status', 'website-default'), ('limit', '100'), ('offset', '200'), ('fmt', 'json')]),
        url('/ws/2/release', [('release-group', t), ('limit', '1'), ('inc', 'recordings'), ('fmt', 'json')]),
        base + '/ws/2/recording/' + u.quote(t.strip(), safe='') + '?inc=releases%2Brelease-groups%2Bartist-credits%2Bisrcs%2Bmedia&fmt=json',
    ]
    sys.stdout.buffer.write(('\n'.join(lines) + '\n').encode('utf-8'))
)PY";

TEST(MusicBrainzURLs, QueryValuesMatchAnIndependentEncoder) {
  const std::vector<std::string> titles{
      R"(Say "Hello" \ World)",
      "Florence + the Machine",
      "+44",
      "Rock & Roll",
      "a=b&c=d;x?y#z",
      "Ça va? 100% #1",
      "Песня о друге",
      "東京の夜",
      "🎸 Guitar 😀 (Live) [2011]",
      "Tab\tand\nline",
      "Don't (Stop) [Live]",
      "~._- *:/",
      "trailing\\",
  };
  // With `-c`, Python's sys.argv[0] is "-c" itself, so the base address becomes sys.argv[1] and
  // the titles start at sys.argv[2], where the script expects them.
  std::vector<std::string> argv{"/usr/bin/python3", "-c", kPythonBuilder,
                                "https://mb.example.test"};
  argv.insert(argv.end(), titles.begin(), titles.end());
  std::string output;
  ASSERT_EQ(test::runProgram(argv, &output), 0) << output;
  // One line holds one URL. The title with a line break doesn't upset this, because the break is
  // percent-encoded as %0A.
  const std::vector<std::string> lines = text::split(output, "\n");

  std::size_t i = 0;
  for (const std::string& t : titles) {
    // These eight calls must stay in the order of the eight entries in the Python `lines` list,
    // since the two sides are matched by position alone. The order of the query items counts too:
    // the release group search puts `limit` before `fmt`, the recording search after it. The range
    // of 0.1255 to 0.4001 seconds must give the 125 TO 401 written in the script.
    const std::vector<std::string> ours{
        kRequest.recordingSearchURL(Request::luceneQuery(t, t), 25),
        kRequest.artistSearchURL(t),
        kRequest.artistAliasQueryURL(t, t),
        kRequest.releaseGroupNameQueryURL(t, 5),
        kRequest.onReleaseGroupQueryURL(t, t, Request::LengthRange{0.1255, 0.4001}, 10),
        kRequest.albumBrowseURL(t, 200),
        kRequest.releaseTracklistURL(t),
        kRequest.recordingLookupURL(t),
    };
    for (const std::string& url : ours) {
      // `i` runs on across all titles, up to 13 times 8 URLs, so output that is too short ends the
      // test here instead of indexing past the end.
      ASSERT_LT(i, lines.size());
      EXPECT_EQ(url, lines[i]) << "title: " << t;
      ++i;
    }
  }
}

// The service's address is a setting, and the User-Agent always names a
// contact: the support address unless the settings name another.
TEST(MusicBrainzURLs, TheServiceAndTheContactAreSettings) {
  // The version is spelled out in this test, so these strings have to change together with
  // ORV_VERSION.
  EXPECT_EQ(Request().userAgent(), "Orvellion/1.0.4 ( support@orvellion.app )");
  InMemorySettingsStore settings;
  const Request plain(Request::Settings::from(settings));
  EXPECT_EQ(plain.endpoint(), "https://musicbrainz.org/ws/2/recording");
  EXPECT_EQ(plain.userAgent(), "Orvellion/1.0.4 ( support@orvellion.app )");

  // Blanks around both values are trimmed, and the slash at the end of the address is dropped as
  // well, or the endpoint would contain a double slash.
  settings.setString(Request::Settings::baseURLSetting, " http://127.0.0.1:9/ ");
  settings.setString(SupportContact::addressSetting, " help@example.org ");
  const Request set(Request::Settings::from(settings));
  EXPECT_EQ(set.endpoint(), "http://127.0.0.1:9/ws/2/recording");
  EXPECT_EQ(set.userAgent(), "Orvellion/1.0.4 ( help@example.org )");

  // An empty contact counts as not set, so the default contact returns instead of a User-Agent
  // with empty brackets.
  settings.setString(Request::Settings::baseURLSetting, "  ");
  settings.setString(SupportContact::addressSetting, "");
  EXPECT_EQ(Request(Request::Settings::from(settings)).userAgent(),
            "Orvellion/1.0.4 ( support@orvellion.app )");
}

TEST(MusicBrainzURLs, PlusSignsAndBlanksNeverTravelBare) {
  // Servers that read a query as form data turn a bare plus into a blank, which would lose the
  // plus of the name. The plus therefore travels as %2B and each blank as %20.
  const std::string url = kRequest.artistSearchURL("Florence + the Machine");
  EXPECT_EQ(
      url,
      "https://mb.example.test/ws/2/artist?query=artist%3A%22Florence%20%2B%20the%20Machine%22"
      "&fmt=json&limit=10");
  // The code is put in upper case, and the plus that joins the `inc` values is encoded like one
  // inside a title.
  EXPECT_EQ(
      kRequest.isrcURL("usabc1234567"),
      "https://mb.example.test/ws/2/isrc/USABC1234567?inc=artist-credits%2Breleases&fmt=json");
}

TEST(MusicBrainzURLs, PathsAndIdentifiers) {
  EXPECT_EQ(
      kRequest.isrcURL(" usabc1234567\n"),
      "https://mb.example.test/ws/2/isrc/USABC1234567?inc=artist-credits%2Breleases&fmt=json");
  // An identifier in the path is trimmed, while the one that `releaseFrontsURL` puts in the query
  // below keeps its blanks as %20. Callers of the latter have to pass it without blanks.
  EXPECT_EQ(kRequest.releaseGroupLookupURL(" abc "),
            "https://mb.example.test/ws/2/release-group/abc?fmt=json");
  EXPECT_EQ(kRequest.releaseFrontsURL(" abc "),
            "https://mb.example.test/ws/2/release?release-group=%20abc%20&limit=100&fmt=json");
  // An identifier cannot reach another path or add query items.
  EXPECT_EQ(kRequest.recordingLookupURL("../../x?fmt=xml&a=b"),
            "https://mb.example.test/ws/2/recording/..%2F..%2Fx%3Ffmt%3Dxml%26a%3Db"
            "?inc=releases%2Brelease-groups%2Bartist-credits%2Bisrcs%2Bmedia&fmt=json");
  EXPECT_EQ(kRequest.endpoint(), "https://mb.example.test/ws/2/recording");
  EXPECT_EQ(MusicBrainzRequest().endpoint(), "https://musicbrainz.org/ws/2/recording");
  // Here the version comes from the build's macro, so this check follows a version change by
  // itself.
  EXPECT_EQ(kRequest.userAgent(),
            std::string("Orvellion/") + ORV_VERSION + " ( ops@example.test )");
}

TEST(MusicBrainzURLs, SearchPhrases) {
  EXPECT_EQ(Request::phrase(R"(a "b" \c\)"), R"("a \"b\" \\c\\")");
  // Backslash and quote each gain a backslash of their own, so two characters become four.
  // Escaping the quotes first would go wrong, as the backslashes just added would then be doubled.
  EXPECT_EQ(Request::escape(R"(\")"), R"(\\\")");
  // Inside a quoted phrase, operators and punctuation are plain text to Lucene, so they pass
  // unchanged.
  EXPECT_EQ(Request::phrase("AND OR (x):*"), R"("AND OR (x):*")");
  // An artist made of blanks counts as no artist, otherwise the query would demand an empty
  // phrase. The title keeps its outer blanks, whereas an artist is trimmed, as the last case
  // shows.
  EXPECT_EQ(Request::luceneQuery(" Song ", std::string("  \t ")), R"(recording:" Song ")");
  EXPECT_EQ(Request::luceneQuery(" Song ", std::nullopt), R"(recording:" Song ")");
  EXPECT_EQ(Request::luceneQuery("Song", std::string(" The Band ")),
            R"(recording:"Song" AND artist:"The Band")");
}

TEST(MusicBrainzURLs, LengthClause) {
  using Range = Request::LengthRange;
  struct Case {
    std::optional<Range> range;
    const char* clause;
  };
  // Ranges are in seconds and the clause in milliseconds. The start rounds down and the end up, so
  // rounding can't shut out a length at the edge: 0.1255 s is 125.5 ms and gives 125, 0.4001 s is
  // 400.1 ms and gives 401. A negative start becomes 0, and a range whose end is not above zero
  // gives no clause at all.
  const Case cases[] = {
      {Range{0.1255, 0.4001}, " AND dur:[125 TO 401]"},
      {Range{-3, 2}, " AND dur:[0 TO 2000]"},
      {Range{180, 240.0004}, " AND dur:[180000 TO 240001]"},
      {Range{0, 0}, ""},
      {Range{-1, -0.5}, ""},
      {std::nullopt, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Request::lengthClause(c.range), c.clause);

  // Without a range the title is required and the query has no brackets. With one, the title and
  // the length are alternatives joined by OR, as in the Python builder.
  EXPECT_EQ(kRequest.onReleaseGroupQueryURL("rg", "S", std::nullopt, 3),
            kRequest.recordingSearchURL(R"(rgid:rg AND recording:"S")", 3));
}

TEST(MusicBrainzURLs, AlbumSongQuery) {
  struct Case {
    std::vector<std::string> titles;
    std::vector<std::string> ids;
    std::optional<std::string> query;
  };
  // Each title becomes its words joined by AND, without bracketed parts and the "feat." tail; the
  // titles are joined by OR. Equal results are merged with case kept apart: "Song feat. Somebody"
  // and "Song (Remix)" both give "Song", and "song" stays separate. Words with an apostrophe are
  // left out, so "Don't Stop" searches for "Stop". A title left with no words cancels the whole
  // query, even beside a usable one, because the rest would leave that title unsearched. Ids are
  // trimmed, put in lower case and escaped, and blank ones are dropped.
  const Case cases[] = {
      {{"Blue Morning (Live)"},
       {" ABC ", "", "d\"ef"},
       R"((recording:(("Blue" AND "Morning")) OR alias:(("Blue" AND "Morning"))) AND rgid:(abc OR d\"ef))"},
      {{"Song feat. Somebody", "song", "Song (Remix)"},
       {"g"},
       R"((recording:(("Song") OR ("song")) OR alias:(("Song") OR ("song"))) AND rgid:(g))"},
      {{"Café Ωmega 2"},
       {"g"},
       R"((recording:(("Café" AND "Ωmega" AND "2")) OR alias:(("Café" AND "Ωmega" AND "2"))) AND rgid:(g))"},
      {{"Don't Stop"}, {"g"}, R"((recording:(("Stop")) OR alias:(("Stop"))) AND rgid:(g))"},
      {{"Don't"}, {"g"}, std::nullopt},
      {{"Fine", "Can't"}, {"g"}, std::nullopt},
      {{"Love(Live)Song"}, {"g"}, std::nullopt},  // words depend on bracket spacing
      {{"Song"}, {" ", ""}, std::nullopt},
      {{}, {"g"}, std::nullopt},
  };
  for (const Case& c : cases) {
    // The case without titles needs its own label, as `titles[0]` would read past the end of an
    // empty vector.
    EXPECT_EQ(Request::albumSongQuery(c.titles, c.ids), c.query)
        << (c.titles.empty() ? "(none)" : c.titles[0]);
  }
  EXPECT_FALSE(kRequest.albumSongQueryURL({"Don't"}, {"g"}));
  // The expected URL is put together from the query text checked above, so this pins the remaining
  // items, their order and the limit of 100.
  EXPECT_EQ(kRequest.albumSongQueryURL({"Song"}, {"g"}),
            MusicBrainzRequest::withQuery(kRequest.endpoint(),
                                          {{"query", *Request::albumSongQuery({"Song"}, {"g"})},
                                           {"fmt", "json"},
                                           {"limit", "100"}}));
}

}  // namespace
}  // namespace orv

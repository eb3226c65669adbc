/*
 * Answers recording searches and look-ups from a list of recordings held in memory. A search
 * parses its query into a tree of nodes, tests each recording against that tree, scores the hits
 * by the tree's first recording phrase and writes them as JSON; a look-up goes from the id
 * straight to the same JSON writer. Unreadable queries are reported by exceptions inside the
 * parser and the matcher, which the search turns into an empty result and the HTTP handler into
 * status 400. Nothing here changes the recordings after construction, so hits can point into the
 * list.
 */
#include "testlib/musicbrainz_catalogue.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "support/text.h"

namespace orv::test {

namespace {

using Json = nlohmann::json;

// --- Texts as the service's analyser reads them.

std::vector<std::string> words(std::string_view s) {
  // The whole text is folded before it is cut, so both sides of a comparison meet in the same
  // form. Every character that is no letter or number separates words: "AC/DC" becomes "ac" and
  // "dc".
  const std::string folded = text::fold(
      s, {.caseInsensitive = true, .diacriticInsensitive = true, .widthInsensitive = true});
  std::vector<std::string> out;
  std::string word;
  for (char32_t c : text::toUtf32(folded)) {
    if (text::isLetterOrNumber(c)) {
      word += text::fromCodePoint(c);
    } else if (!word.empty()) {
      out.push_back(std::move(word));
      // A moved-from string has no guaranteed content, so it is emptied before the next word.
      word.clear();
    }
  }
  // The last word has no separator after it when the text ends in a letter or number.
  if (!word.empty()) out.push_back(std::move(word));
  return out;
}

// The phrase's words stand together, in order, among the text's.
bool holdsPhrase(std::string_view textValue, std::string_view phrase) {
  const std::vector<std::string> wanted = words(phrase);
  const std::vector<std::string> have = words(textValue);
  // `std::search` finds an empty sequence at the start, so without this a phrase of punctuation
  // alone would match every text that has a word.
  if (wanted.empty()) return false;
  return std::search(have.begin(), have.end(), wanted.begin(), wanted.end()) != have.end();
}

// Compares whole values with only case set aside, unlike `holdsPhrase`; used for types and
// statuses.
bool sameWord(std::string_view a, std::string_view b) {
  return text::lowercased(a) == text::lowercased(b);
}

// The credit as printed: "A" with the join phrase " feat. ", then "B", gives "A feat. B".
std::string creditLine(const std::vector<CatalogueCredit>& credit) {
  std::string line;
  for (const CatalogueCredit& c : credit) {
    line += (c.creditedAs.empty() ? c.artist.name : c.creditedAs) + c.joinphrase;
  }
  return line;
}

// --- The query: clauses joined by AND, OR and NOT, with brackets.

struct Node {
  // `all` and `any` have two or more parts and `negated` exactly one; only a `clause` uses `field`
  // and `value`.
  enum class Kind { all, any, negated, clause };
  Kind kind = Kind::clause;
  std::vector<Node> parts;
  std::string field;
  std::string value;
};

// A recursive descent in which `either` calls `both`, `both` calls `single`, and `single` reads a
// NOT, a bracket or a clause. AND therefore binds tighter than OR: `a:1 OR b:2 AND c:3` becomes
// any(a, all(b, c)). The reader keeps only a view, so the query text must outlive it.
class QueryReader {
 public:
  explicit QueryReader(std::string_view query) : q_(query) {}

  Node read() {
    Node node = either();
    skipBlanks();
    // Text left over, such as a closing bracket without an opening one, makes the query unreadable
    // instead of being dropped.
    if (at_ != q_.size()) fail();
    return node;
  }

 private:
  [[noreturn]] void fail() const {
    throw std::invalid_argument("unreadable query at " + std::to_string(at_));
  }
  void skipBlanks() {
    while (at_ < q_.size() && q_[at_] == ' ') ++at_;
  }
  bool takeWord(std::string_view word) {
    skipBlanks();
    if (q_.substr(at_, word.size()) != word) return false;
    const std::size_t after = at_ + word.size();
    // The operator must end at a blank, an opening bracket or the end of the query; otherwise a
    // field whose name starts with "NOT" would be cut in two.
    if (after < q_.size() && q_[after] != ' ' && q_[after] != '(') return false;
    at_ = after;
    return true;
  }
  Node either() {
    Node first = both();
    if (!takeWord("OR")) return first;
    Node node{Node::Kind::any, {std::move(first)}, {}, {}};
    do node.parts.push_back(both());
    while (takeWord("OR"));
    return node;
  }
  Node both() {
    Node first = single();
    if (!takeWord("AND")) return first;
    Node node{Node::Kind::all, {std::move(first)}, {}, {}};
    do node.parts.push_back(single());
    while (takeWord("AND"));
    return node;
  }
  Node single() {
    // NOT covers just the next clause or bracket: `NOT a:1 AND b:2` becomes all(negated(a), b).
    if (takeWord("NOT")) return Node{Node::Kind::negated, {single()}, {}, {}};
    skipBlanks();
    if (at_ < q_.size() && q_[at_] == '(') {
      ++at_;
      Node inner = either();
      skipBlanks();
      if (at_ >= q_.size() || q_[at_] != ')') fail();
      ++at_;
      return inner;
    }
    return clause();
  }
  Node clause() {
    const std::size_t colon = q_.find(':', at_);
    if (colon == std::string_view::npos) fail();
    Node node;
    // Everything up to the colon is the field name, so a stray word before it ends up in the name
    // and `matches` rejects the field when it gets to that clause.
    node.field = std::string(q_.substr(at_, colon - at_));
    at_ = colon + 1;
    if (at_ < q_.size() && q_[at_] == '"') {
      ++at_;
      while (at_ < q_.size() && q_[at_] != '"') {
        // The backslash is dropped and the character after it taken as it is, so an escaped quote
        // does not end the phrase.
        if (q_[at_] == '\\' && at_ + 1 < q_.size()) ++at_;
        node.value += q_[at_++];
      }
      if (at_ >= q_.size()) fail();
      ++at_;
    } else if (at_ < q_.size() && q_[at_] == '[') {
      const std::size_t close = q_.find(']', at_);
      if (close == std::string_view::npos) fail();
      // The brackets are left out: `[1000 TO 2000]` is kept as `1000 TO 2000`, the form `inRange`
      // takes apart.
      node.value = std::string(q_.substr(at_ + 1, close - at_ - 1));
      at_ = close + 1;
    } else {
      while (at_ < q_.size() && q_[at_] != ' ' && q_[at_] != ')') node.value += q_[at_++];
    }
    if (node.field.empty() || node.value.empty()) fail();
    return node;
  }

  std::string_view q_;
  std::size_t at_ = 0;
};

// Both ends belong to the range, and a recording without a length is in none. The bounds are
// parsed first, so a bound that is no number throws whether or not the recording has a length.
bool inRange(const std::optional<std::int64_t>& length, const std::string& range) {
  const std::size_t to = range.find(" TO ");
  if (to == std::string::npos) throw std::invalid_argument("unreadable range " + range);
  const std::int64_t low = std::stoll(range.substr(0, to));
  const std::int64_t high = std::stoll(range.substr(to + 4));
  return length && *length >= low && *length <= high;
}

// Each clause is tested on its own, so two release clauses joined by AND may be met by two
// different releases of the recording. A recording without releases fails every release clause and
// so passes a negated one.
bool matches(const Node& node, const CatalogueRecording& r) {
  switch (node.kind) {
    case Node::Kind::all:
      return std::all_of(node.parts.begin(), node.parts.end(),
                         [&](const Node& n) { return matches(n, r); });
    case Node::Kind::any:
      return std::any_of(node.parts.begin(), node.parts.end(),
                         [&](const Node& n) { return matches(n, r); });
    case Node::Kind::negated:
      return !matches(node.parts.front(), r);
    case Node::Kind::clause:
      break;
  }
  const auto anyRelease = [&](auto test) {
    return std::any_of(r.releases.begin(), r.releases.end(), test);
  };
  const std::string& f = node.field;
  if (f == "recording") return holdsPhrase(r.title, node.value);
  if (f == "artist") {
    // The whole line is tried first, as a phrase may run across two credited names; the artists'
    // own names then cover a credit printed under another name.
    if (holdsPhrase(creditLine(r.credit), node.value)) return true;
    return std::any_of(r.credit.begin(), r.credit.end(), [&](const CatalogueCredit& c) {
      return holdsPhrase(c.artist.name, node.value);
    });
  }
  if (f == "release") {
    return anyRelease([&](const CatalogueRelease& rel) {
      return holdsPhrase(rel.title.empty() ? rel.group.title : rel.title, node.value);
    });
  }
  if (f == "rgid") {
    return anyRelease([&](const CatalogueRelease& rel) { return rel.group.id == node.value; });
  }
  if (f == "dur") return inRange(r.lengthMs, node.value);
  if (f == "primarytype") {
    return anyRelease(
        [&](const CatalogueRelease& rel) { return sameWord(rel.group.primaryType, node.value); });
  }
  if (f == "status") {
    return anyRelease(
        [&](const CatalogueRelease& rel) { return sameWord(rel.status, node.value); });
  }
  if (f == "secondarytype") {
    // `*` needs at least one secondary type to be there, so `NOT secondarytype:*` keeps the
    // recordings none of whose releases has any.
    return anyRelease([&](const CatalogueRelease& rel) {
      return std::any_of(
          rel.group.secondaryTypes.begin(), rel.group.secondaryTypes.end(),
          [&](const std::string& t) { return node.value == "*" || sameWord(t, node.value); });
    });
  }
  // AND and OR stop at the first part that decides them, so this is reached only if a recording's
  // test gets as far as the clause.
  throw std::invalid_argument("unknown field " + f);
}

// The first recording phrase of the query, if any.
std::optional<std::string> recordingPhrase(const Node& node) {
  if (node.kind == Node::Kind::clause) {
    return node.field == "recording" ? std::optional<std::string>(node.value) : std::nullopt;
  }
  // A negated phrase is one the hits lack, so it cannot be the measure of their titles.
  if (node.kind == Node::Kind::negated) return std::nullopt;
  for (const Node& part : node.parts) {
    if (auto phrase = recordingPhrase(part)) return phrase;
  }
  return std::nullopt;
}

// Only word counts are compared, since `matches` has already judged the words: a two-word phrase
// and a three-word title give 67. Here `have` is above `wanted` at the division, so it is never
// zero.
int scoreOf(const CatalogueRecording& r, const std::optional<std::string>& phrase) {
  if (!phrase) return 100;
  const std::size_t wanted = words(*phrase).size();
  const std::size_t have = words(r.title).size();
  if (have <= wanted) return 100;
  return static_cast<int>(
      std::lround(100.0 * static_cast<double>(wanted) / static_cast<double>(have)));
}

// --- Answers shaped like the service's.

Json creditJson(const std::vector<CatalogueCredit>& credit, bool withAliases) {
  Json list = Json::array();
  for (const CatalogueCredit& c : credit) {
    Json artist = {{"id", c.artist.id}, {"name", c.artist.name}, {"sort-name", c.artist.name}};
    if (withAliases && !c.artist.aliases.empty()) {
      Json aliases = Json::array();
      for (const std::string& alias : c.artist.aliases) {
        aliases.push_back({{"sort-name", alias},
                           {"name", alias},
                           {"locale", nullptr},
                           {"type", nullptr},
                           {"primary", nullptr},
                           {"begin-date", nullptr},
                           {"end-date", nullptr}});
      }
      artist["aliases"] = aliases;
    }
    Json entry = {{"name", c.creditedAs.empty() ? c.artist.name : c.creditedAs},
                  {"artist", artist}};
    if (!c.joinphrase.empty()) entry["joinphrase"] = c.joinphrase;
    list.push_back(entry);
  }
  return list;
}

// The score also tells the two kinds of answer apart: with one (a search) the artists carry their
// aliases, without one (a look-up) the groups carry their first release date.
Json recordingJson(const CatalogueRecording& r, std::optional<int> score) {
  Json releases = Json::array();
  std::string firstDate;
  for (const CatalogueRelease& rel : r.releases) {
    Json group = {
        {"id", rel.group.id}, {"title", rel.group.title}, {"primary-type", rel.group.primaryType}};
    if (!rel.group.secondaryTypes.empty()) group["secondary-types"] = rel.group.secondaryTypes;
    if (!score && !rel.group.firstReleaseDate.empty()) {
      group["first-release-date"] = rel.group.firstReleaseDate;
    }
    Json track = {
        {"id", rel.id + "-track"}, {"number", std::to_string(rel.track)}, {"title", r.title}};
    if (r.lengthMs) track["length"] = *r.lengthMs;
    // Each release is written with a single medium that lists this recording's track alone. The
    // offset counts from zero, so track 3 has offset 2.
    releases.push_back({{"id", rel.id},
                        {"count", 1},
                        {"title", rel.title.empty() ? rel.group.title : rel.title},
                        {"status", rel.status},
                        {"release-group", group},
                        {"date", rel.date},
                        {"country", "XW"},
                        {"track-count", rel.trackCount},
                        {"media", Json::array({{{"position", 1},
                                                {"format", "Digital Media"},
                                                {"track", Json::array({track})},
                                                {"track-count", rel.trackCount},
                                                {"track-offset", rel.track - 1}}})}});
    // Dates are compared as text, which puts them in time order as long as the year comes first,
    // then month and day; "1999" sorts before "1999-05". Releases without a date are passed over.
    if (!rel.date.empty() && (firstDate.empty() || rel.date < firstDate)) firstDate = rel.date;
  }
  Json out = {{"id", r.id},
              {"title", r.title},
              {"video", nullptr},
              {"artist-credit", creditJson(r.credit, score.has_value())},
              {"releases", releases}};
  if (score) out["score"] = *score;
  if (r.lengthMs) out["length"] = *r.lengthMs;
  if (!firstDate.empty()) out["first-release-date"] = firstDate;
  if (!r.disambiguation.empty()) out["disambiguation"] = r.disambiguation;
  return out;
}

}  // namespace

MusicBrainzCatalogue::MusicBrainzCatalogue(std::vector<CatalogueRecording> recordings)
    : recordings_(std::move(recordings)) {}

std::optional<std::string> MusicBrainzCatalogue::searchAnswer(std::string_view query,
                                                              std::int64_t limit) const {
  struct Hit {
    const CatalogueRecording* recording;
    int score;
  };
  std::vector<Hit> hits;
  try {
    const Node node = QueryReader(query).read();
    const std::optional<std::string> phrase = recordingPhrase(node);
    for (const CatalogueRecording& r : recordings_) {
      if (matches(node, r)) hits.push_back({&r, scoreOf(r, phrase)});
    }
  } catch (const std::exception&) {
    // Catches what the parser, the range bounds and the field names throw, so one bad clause voids
    // the whole search, not just one recording.
    return std::nullopt;
  }
  // The sort must be stable to keep catalogue order among equal scores.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const Hit& a, const Hit& b) { return a.score > b.score; });
  Json recordings = Json::array();
  for (std::size_t i = 0; i < hits.size() && static_cast<std::int64_t>(i) < limit; ++i) {
    recordings.push_back(recordingJson(*hits[i].recording, hits[i].score));
  }
  // `count` is the number of all hits, also when `limit` cut the list shorter.
  return Json{{"created", "2026-01-01T00:00:00.000Z"},
              {"count", hits.size()},
              {"offset", 0},
              {"recordings", recordings}}
      .dump();
}

std::optional<std::string> MusicBrainzCatalogue::lookupAnswer(std::string_view id) const {
  for (const CatalogueRecording& r : recordings_) {
    if (r.id == id) return recordingJson(r, std::nullopt).dump();
  }
  return std::nullopt;
}

void MusicBrainzCatalogue::serve(HttpTestServer& server) const {
  using Reply = HttpTestServer::Reply;
  server.answer("/ws/2/recording", [this](const HttpTestServer::Request& request) {
    const std::string path = request.path;
    if (path == "/ws/2/recording") {
      const auto query = request.queryItem("query");
      const std::int64_t limit = std::stoll(request.queryItem("limit").value_or("25"));
      // A request without a query is answered like one with an unreadable query.
      const auto body = query ? searchAnswer(*query, limit) : std::nullopt;
      return body ? Reply::ok(*body)
                  : Reply::withStatus(400, R"({"error":"Invalid search query"})");
    }
    const std::string prefix = "/ws/2/recording/";
    // The rest of the path is taken as the id; an id not in the catalogue falls through to the 404
    // below.
    if (path.starts_with(prefix)) {
      if (auto body = lookupAnswer(path.substr(prefix.size()))) return Reply::ok(*body);
    }
    return Reply::withStatus(404, R"({"error":"Not Found"})");
  });
}

}  // namespace orv::test

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testlib/http_test_server.h"

// A MusicBrainz web service with a catalogue of its own, for the tests that
// run the identification over many songs: it answers the recording searches
// by reading their query text and the recording look-ups by id, shaped like
// the real service's answers, rather than from canned replies per request.
namespace orv::test {

struct CatalogueArtist {
  std::string id;
  std::string name;
  std::vector<std::string> aliases;  // listed in search answers, not searched
};

// One name of an artist credit.
struct CatalogueCredit {
  CatalogueArtist artist;
  std::string creditedAs;  // empty: the artist's own name
  std::string joinphrase;  // written after the name
};

struct CatalogueGroup {
  std::string id;
  std::string title;
  std::string primaryType = "Album";
  std::vector<std::string> secondaryTypes;
  std::string firstReleaseDate;
};

struct CatalogueRelease {
  std::string id;
  std::string title;  // empty: the group's title
  std::string date;
  CatalogueGroup group;
  std::string status = "Official";
  int track = 1;
  int trackCount = 10;
};

struct CatalogueRecording {
  std::string id;
  std::string title;
  std::optional<std::int64_t> lengthMs;
  std::vector<CatalogueCredit> credit;
  std::vector<CatalogueRelease> releases;
  std::string disambiguation;
};

// The search reads the query texts the client writes: clauses joined by AND,
// OR and NOT, in brackets or not, of the fields recording, artist and
// release (a phrase in double quotes), rgid (an id), dur ([low TO high] in
// milliseconds), primarytype, status and secondarytype ("*": any). Texts
// match as the service's analyser reads them: case, diacritics and
// punctuation aside, a phrase matches a run of whole words. The artist field
// holds the credit as written and the artists' own names, not their
// aliases. A hit's score is 100 when its title is the searched phrase and
// less the more words the title has besides; hits come best first, then in
// catalogue order. A query it cannot read gets status 400.
class MusicBrainzCatalogue {
 public:
  explicit MusicBrainzCatalogue(std::vector<CatalogueRecording> recordings);

  // Answers /ws/2/recording (searches) and /ws/2/recording/<id> (look-ups) on
  // the server; other paths stay as the server has them. The catalogue must
  // outlive the server's use of it.
  void serve(HttpTestServer& server) const;

  // The answer body of a search, or none when the query cannot be read.
  std::optional<std::string> searchAnswer(std::string_view query, std::int64_t limit) const;
  // The answer body of a look-up, or none for an unknown id.
  std::optional<std::string> lookupAnswer(std::string_view id) const;

  const std::vector<CatalogueRecording>& recordings() const { return recordings_; }

 private:
  std::vector<CatalogueRecording> recordings_;
};

}  // namespace orv::test

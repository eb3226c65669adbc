#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/settings_store.h"
#include "support/support_contact.h"

// The requests of the MusicBrainz web service (version 2, JSON): every GET the
// client sends, and the pieces of search-query text (Lucene syntax).
//
// Query values are percent-encoded in full: only the unreserved characters
// A-Z a-z 0-9 - . _ ~ are sent as they are, so a "+" in a title reaches the
// server as a plus sign, never as a blank. Texts put into a path are encoded
// the same way, so an identifier can never add path segments or query items.
namespace orv {

class MusicBrainzRequest {
 public:
  // Where the service is and who asks. The contact goes into the User-Agent.
  struct Settings {
    std::string baseURL = "https://musicbrainz.org";  // scheme and host, no path
    std::string contact = SupportContact::defaultAddress;

    // The setting that overrides the base URL, beside the cover services' own.
    static constexpr const char* baseURLSetting = "OrvellionMusicBrainzBaseURL";

    // The defaults, with the base URL of the settings when present and not
    // blank, and the support address of the settings as the contact.
    static Settings from(const SettingsStore& settings);
  };

  // A closed range of seconds.
  struct LengthRange {
    double lower = 0;
    double upper = 0;
  };

  using QueryItems = std::vector<std::pair<std::string, std::string>>;

  MusicBrainzRequest();
  explicit MusicBrainzRequest(Settings settings);

  const Settings& settings() const { return settings_; }
  // "Orvellion/<version> ( <contact> )".
  std::string userAgent() const;

  // Endpoints (base URL followed by the path).
  std::string endpoint() const;                    // /ws/2/recording
  std::string recordingEndpoint() const;           // /ws/2/recording/
  std::string releaseGroupBrowseEndpoint() const;  // /ws/2/release-group
  std::string releaseBrowseEndpoint() const;       // /ws/2/release
  std::string isrcEndpoint() const;                // /ws/2/isrc/
  std::string artistEndpoint() const;              // /ws/2/artist

  std::string isrcURL(std::string_view isrc) const;
  std::string recordingLookupURL(std::string_view mbid) const;
  std::string releaseGroupLookupURL(std::string_view mbid) const;
  std::string releaseGroupNameQueryURL(std::string_view name, std::int64_t limit) const;
  std::string artistSearchURL(std::string_view name) const;
  std::string artistAliasQueryURL(std::string_view name, std::string_view alias) const;
  std::string albumBrowseURL(std::string_view artistMBID, std::int64_t offset) const;
  std::string releaseTracklistURL(std::string_view releaseGroupMBID) const;
  std::string releaseFrontsURL(std::string_view releaseGroupMBID) const;
  std::string onReleaseGroupQueryURL(std::string_view releaseGroupID, std::string_view title,
                                     const std::optional<LengthRange>& lengthRange,
                                     std::int64_t limit) const;
  // Absent when no sensible query can be formed (a title without words, no id).
  std::optional<std::string> albumSongQueryURL(
      const std::vector<std::string>& titles,
      const std::vector<std::string>& releaseGroupIDs) const;
  // A recording search: `endpoint()` with "query", "fmt" = "json", "limit".
  std::string recordingSearchURL(std::string_view query, std::int64_t limit) const;

  // --- Query text pieces ---

  // Backslashes doubled, then a backslash before every double quote.
  static std::string escape(std::string_view text);
  // The escaped text in double quotes.
  static std::string phrase(std::string_view text);
  // "recording:" + phrase(title) [+ " AND artist:" + phrase(trimmed artist)].
  static std::string luceneQuery(std::string_view title, const std::optional<std::string>& artist);
  // " AND dur:[lo TO hi]" in whole milliseconds, or empty.
  static std::string lengthClause(const std::optional<LengthRange>& range);
  // The words of a title that an album-song query asks for; empty when the
  // title has none or its words depend on the spacing around its brackets.
  static std::vector<std::string> albumSongWords(std::string_view title);
  // The album-song query text; absent as for albumSongQueryURL.
  static std::optional<std::string> albumSongQuery(const std::vector<std::string>& titles,
                                                   const std::vector<std::string>& releaseGroupIDs);

  // --- URL text ---

  // Every byte outside A-Z a-z 0-9 - . _ ~ as %XX (upper-case hex).
  static std::string percentEncode(std::string_view text);
  // `base` + "?" + name=value pairs joined by "&", names and values encoded.
  static std::string withQuery(std::string_view base, const QueryItems& items);

 private:
  Settings settings_;
  std::string base_;  // baseURL without trailing slashes
};

}  // namespace orv

// One libFuzzer entry over the decoders of web-service answers: every
// MusicBrainz answer decoder (raising, quiet and the checked read forms) and
// the artwork answers (fanart's covers, the store's song search and genre).
// The first byte picks the decoder (its value modulo the decoder count) and,
// above that, which names the decoder is asked about; the rest is the body.
// Besides crashes and sanitizer reports it checks the promises callers rely
// on: a decoder throws only what its header allows, and an unreadable body
// gives the empty answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "artwork/cover_requests.h"
#include "artwork/store_song_search.h"
#include "musicbrainz/musicbrainz_response.h"
#include "support/bytes.h"
#include "support/orvellion_error.h"

namespace {

using namespace orv;
namespace MB = MusicBrainzResponse;

void require(bool condition) {
  if (!condition) std::abort();
}

// The names a decoder is asked about; the seed corpus uses these.
struct Names {
  const char* artist;
  const char* alias;
  const char* title;
  const char* album;
  const char* releaseGroup;
};

const Names kNames[] = {
    {"Bob Dylan", "Robert Zimmerman", "Alone Again Or", "Nevermind",
     "e5c21634-6987-3984-85ef-898d66dc5d0a"},
    {"Björk", "Bjork", "Jóga", "Homogenic (Live)", "5AD5A8E4-6B1F-4C5B-9C4D-0C2A2F1B6F10"},
    {"AC/DC", "", " ", "", ""},
    {"", "x", "", "Greatest Hits [live]", "not-an-id"},
};

// A raising decoder: decodes, or throws musicBrainzLookupFailed and nothing else.
template <typename F>
void raising(F&& decode) {
  try {
    (void)decode();
  } catch (const OrvellionError& e) {
    require(e.kind() == OrvellionError::Kind::musicBrainzLookupFailed);
  }
}

// A strict reader: decodes, or throws DecodeError and nothing else.
template <typename F>
void strict(F&& read) {
  try {
    (void)read();
  } catch (const MB::DecodeError&) {
  }
}

template <typename T>
bool isEmpty(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return !value;
  } else if constexpr (requires { value.has_value(); }) {
    return !value.has_value();
  } else {
    return value.empty();
  }
}

// A quiet reading: an unreadable body gives the empty answer.
template <typename T>
void quiet(const MB::Reading<T>& reading) {
  if (reading.unreadable) require(isEmpty(reading.answer));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  constexpr unsigned kDecoders = 20;
  const unsigned which = data[0] % kDecoders;
  const Names& n = kNames[(data[0] / kDecoders) % std::size(kNames)];
  const std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  const Bytes bytes(data + 1, size - 1);

  switch (which) {
    case 0:
      raising([&] { return MB::decode(body); });
      break;
    case 1:
      raising([&] { return MB::decodeRecording(body); });
      break;
    case 2:
      raising([&] { return MB::decodeFirstReleaseDate(body); });
      break;
    case 3:
      raising([&] { return MB::decodeEditionDates(body, n.releaseGroup, n.title); });
      break;
    case 4:
      raising([&] {
        const auto entries = MB::decodeTrackPlaces(body);
        // Only places that fit their totals are taken.
        for (const auto& entry : entries) {
          const AlbumTrackPlace& p = entry.place;
          require(p.disc >= 1 && p.disc <= p.discTotal && p.track >= 1 && p.track <= p.trackTotal);
        }
        return entries;
      });
      break;
    case 5:
      raising([&] { return MB::decodeReleaseGroupTitles(body); });
      break;
    case 6:
      quiet(MB::readArtistID(body, n.artist));
      (void)MB::decodeArtistID(body, n.artist);
      break;
    case 7:
      quiet(MB::readHasAlias(body, n.artist, n.alias));
      (void)MB::decodeHasAlias(body, n.artist, n.alias);
      break;
    case 8: {
      const auto page = MB::readAlbumPage(body);
      if (page.unreadable) require(page.answer.albums.empty() && page.answer.listed == 0);
      require(page.answer.albums.size() <= page.answer.listed);
      (void)MB::decodeAlbumReleaseGroups(body);
      break;
    }
    case 9:
      quiet(MB::readReleaseTrackTitles(body));
      (void)MB::decodeReleaseTrackTitles(body);
      break;
    case 10:
      quiet(MB::readReleaseFrontIDs(body));
      (void)MB::decodeReleaseFrontIDs(body);
      break;
    case 11: {
      const std::set<std::string> asked{n.releaseGroup, "1b022e01-4da6-387b-8658-8678046e4cef"};
      if (const auto ids = MB::decodeSongAlbumIDs(body, asked)) {
        for (const auto& id : *ids) require(asked.count(id) != 0);
      }
      break;
    }
    case 12:
      (void)MB::decodeCount(body);
      break;
    case 13:
      strict([&] { return MB::readEnvelope(body); });
      break;
    case 14:
      strict([&] {
        const auto recording = MB::readRecording(body);
        (void)MB::candidate(recording);
        (void)MB::joinArtistCredit(recording.artistCredit);
        return recording;
      });
      break;
    case 15: {
      // Throws only for text that is not JSON at all.
      bool threw = false;
      try {
        (void)MB::readScore(body);
      } catch (const MB::DecodeError&) {
        threw = true;
      }
      require(threw == !nlohmann::json::accept(body.begin(), body.end()));
      break;
    }
    case 16: {
      const auto covers = ArtworkSource::readFanartAlbumCovers(bytes, n.releaseGroup);
      const auto loopback = ArtworkSource::readFanartAlbumCovers(bytes, n.releaseGroup, true);
      require(covers.has_value() == loopback.has_value());
      if (covers) {
        require(covers->size() <= loopback->size());
        for (const auto& url : *covers) require(url.starts_with("https://"));
      }
      (void)ArtworkSource::decodeFanartAlbumCovers(bytes, n.releaseGroup);
      break;
    }
    case 17:
      (void)ArtworkSource::ITunesResponse::decode(bytes);
      break;
    case 18: {
      const auto kept = ArtworkSource::guardedSongResults(bytes, n.artist, 1, n.title);
      const auto response = ArtworkSource::ITunesResponse::decode(bytes);
      if (!response) require(kept.empty());
      if (response && !kept.empty()) require(kept.size() <= response->results->size());
      (void)ArtworkSource::guardedSongResults(bytes, n.artist, 3, n.title);
      break;
    }
    case 19:
      (void)ArtworkSource::decodeITunesSongGenre(bytes, n.artist, 1, n.title, n.album);
      (void)ArtworkSource::decodeITunesSongGenre(bytes, n.artist, 2, n.title, std::nullopt);
      break;
  }
  return 0;
}

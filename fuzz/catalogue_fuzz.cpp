// One libFuzzer entry over catalogue files: unpacking (LookupXZ::decode) and
// parsing (LookupFileContents::parse and read), the row readers that take
// what a file holds (keys, release positions, song places, recording ids,
// candidates), and the catalogue client over files that hold the input.
//
// An input that begins with the xz magic bytes is unpacked as it is, under a
// small cap so that a bomb costs little. Any other input is the text of a
// file: it is parsed; one in four is also packed with xz and unpacked again
// (the same text back, or the not-UTF-8 failure), read by a client that finds
// it in every file it asks for (its file cache, an artist's rows across part
// files, the searches and album questions), and the packed stream is damaged
// at a place the input picks and unpacked once more. Besides crashes and
// sanitizer reports it checks the promises callers rely on: unpacking and the
// client fail only with OrvellionError::ioFailure, and parsing never fails.
#include <lzma.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/lookup_candidates.h"
#include "catalogue/lookup_file_contents.h"
#include "catalogue/lookup_files_client.h"
#include "catalogue/lookup_hit.h"
#include "catalogue/lookup_keys.h"
#include "catalogue/lookup_track_places.h"
#include "catalogue/lookup_xz.h"
#include "support/orvellion_error.h"

namespace {

using namespace orv;

constexpr std::size_t kCap = 8u << 20;
constexpr std::uint8_t kMagic[] = {0xFD, '7', 'z', 'X', 'Z', 0x00};

void require(bool condition) {
  if (!condition) std::abort();
}

// The text, or nothing after the one kind of failure allowed (whose detail
// is kept in `failure`).
std::optional<std::string> unpacked(std::span<const std::uint8_t> bytes,
                                    std::string* failure = nullptr) {
  try {
    return LookupXZ::decode(bytes, kCap);
  } catch (const OrvellionError& e) {
    require(e.kind() == OrvellionError::Kind::ioFailure);
    if (failure) *failure = e.text();
    return std::nullopt;
  }
}

// Reads what the rows hold the way the client does.
void readRows(const LookupFileContents& contents) {
  std::vector<std::string> positions;
  std::vector<LookupFilesMapping::Hit> hits;
  for (const LookupSongRow& song : contents.songs) {
    (void)LookupKeys::titleKey(song.title);
    (void)LookupKeys::artistKeys(song.credit);
    positions.push_back(song.position);
    LookupFilesMapping::Hit hit{song, {}, false};
    if (auto album = contents.albums.find(song.group); album != contents.albums.end()) {
      hit.album = album->second;
    }
    hits.push_back(std::move(hit));
  }
  if (!positions.empty()) (void)LookupFilesMapping::trackPlace(positions, positions.front());
  if (!hits.empty()) {
    const LookupSongRow& first = hits.front().song;
    (void)LookupFilesMapping::candidates(hits, {first.artistKey}, first.titleKey, std::nullopt,
                                         std::nullopt);
    (void)LookupFilesMapping::candidates(hits, {first.artistKey}, first.titleKey,
                                         LengthRange{100, 300}, first.title);
  }
  for (const auto& [group, album] : contents.albums) {
    (void)LookupKeys::albumFile(group);
    (void)LookupFilesMapping::RecordingID::parse(album.title);
    for (const LookupSongPlace& place : album.songPlaces) {
      (void)LookupFilesMapping::place(album.songPlaces, LookupKeys::titleKey(place.title), "",
                                      215.0);
    }
  }
  for (const auto& [key, parts] : contents.splits) {
    require(parts >= 1 && parts <= LookupFileContents::maximumParts);
    (void)LookupKeys::artistPartFile(key, "", parts);
  }
}

// Every file the client asks for holds the same packed text; of a split
// artist's part files only the first four exist, so that a split over
// thousands of parts is not read thousands of times.
class EveryFile final : public LookupFileFetching {
 public:
  explicit EveryFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  std::optional<Bytes> fileData(const std::string& name) override {
    const std::size_t dash = name.find('-');
    if (dash != std::string::npos && name.size() - dash > 2 + 1) return std::nullopt;
    if (dash != std::string::npos && name.substr(dash + 1) > "03") return std::nullopt;
    return Bytes(std::vector<std::uint8_t>(bytes_));
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The client's questions about the artist and title of the file's first song
// (or a fixed pair), with small limits so that the input meets them.
void askTheClient(std::vector<std::uint8_t> stream, const LookupFileContents& contents) {
  LookupFilesClient client(std::make_shared<EveryFile>(std::move(stream)), 4,
                           {.file = 1u << 20,
                            .cachedFiles = 2u << 20,
                            .artistRows = 1u << 20,
                            .cachedArtistRows = 2u << 20});
  std::string title = "Sommarnatt";
  std::string artist = "Zoë Vale";
  if (!contents.songs.empty()) {
    title = contents.songs.front().title;
    artist = contents.songs.front().credit;
  }
  try {
    for (const Candidate& candidate : client.searchRecordings(title, artist, 10)) {
      (void)client.lookupRecording(candidate.recordingID);
      for (const ReleaseGroupRef& group : candidate.releaseGroups) {
        (void)client.albumTrackPlace(group.id, candidate.recordingID, title, 215.0);
        (void)client.songEditions(group.id, title, std::nullopt);
      }
    }
    (void)client.searchRecordings(title, std::nullopt, 10);
    (void)client.artist(artist, title);
    if (const auto id = client.artistMBID(artist)) {
      for (const AlbumRef& album : client.albumReleaseGroups(*id)) {
        (void)client.releaseTrackTitles(album.id);
        (void)client.firstReleaseDate(album.id);
        (void)client.albumNameKnown(album.title);
      }
    }
  } catch (const OrvellionError& e) {
    require(e.kind() == OrvellionError::Kind::ioFailure);
  }
}

std::vector<std::uint8_t> packed(std::string_view text) {
  std::vector<std::uint8_t> out(lzma_stream_buffer_bound(text.size()));
  std::size_t written = 0;
  const lzma_ret code = lzma_easy_buffer_encode(0, LZMA_CHECK_CRC32, nullptr,
                                                reinterpret_cast<const std::uint8_t*>(text.data()),
                                                text.size(), out.data(), &written, out.size());
  require(code == LZMA_OK);
  out.resize(written);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (size >= sizeof kMagic && std::memcmp(data, kMagic, sizeof kMagic) == 0) {
    if (const auto text = unpacked(bytes)) readRows(LookupFileContents::parse(*text));
    return 0;
  }

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const LookupFileContents contents = LookupFileContents::parse(text);
  require(LookupFileContents::parse(text) == contents);
  readRows(contents);

  // Packing costs more than the rest: one text in four is packed.
  const std::uint32_t crc = LookupKeys::crc32(text);
  if (crc % 4 != 0) return 0;
  std::vector<std::uint8_t> stream = packed(text);
  std::string failure;
  const auto back = unpacked(stream, &failure);
  require(back ? *back == text : failure == "the catalogue file is not UTF-8 text");
  if (back) askTheClient(stream, contents);
  // Damaged where the input says: a byte flipped, or the stream cut short.
  const std::size_t at = (crc >> 2) % stream.size();
  if (crc & 0x80000000u) {
    stream.resize(at);
  } else {
    stream[at] ^= static_cast<std::uint8_t>(1u << ((crc >> 5) % 8));
  }
  (void)unpacked(stream);
  return 0;
}

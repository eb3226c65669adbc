#pragma once

// Reading of the shared answer records from parsed JSON (internal to the
// MusicBrainz answers).

#include "musicbrainz/json_reader.h"
#include "musicbrainz/musicbrainz_response.h"

namespace orv::MusicBrainzResponse {

Envelope readEnvelope(const JsonReader::Json& object);
Recording readRecordingValue(const JsonReader::Json& object, const JsonReader::Path& at);
ArtistCredit readArtistCreditValue(const JsonReader::Json& object, const JsonReader::Path& at);
Artist readArtistValue(const JsonReader::Json& object, const JsonReader::Path& at);

}  // namespace orv::MusicBrainzResponse

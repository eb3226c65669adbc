#pragma once

#include <optional>
#include <string>
#include <vector>

#include "musicbrainz/candidate.h"

// The small rules the identification applies to lists of recordings of one
// song (copies): an order that does not depend on the database's answer
// order, lengths corrected from the pressings, the copies by the file's own
// artist and on the file's own album, the candidate form of a recognition
// pick, and the performance date in a note. File duration 0 or less means the
// song's length was not measured.
namespace orv::ShazamPrimaryRules {

// |recording length - file duration|; infinite without a recording length.
double lengthDistance(const Candidate& copy, double fileDuration);

// The copy without a chosen album (title, id, kind, date), pressings and
// Discogs track place: what is left to choose again.
Candidate withoutChosenAlbum(const Candidate& copy);

// Stable: more release groups first, then the smaller recording id.
std::vector<Candidate> steadyOrder(const std::vector<Candidate>& copies);

// The copy with the length of its closest pressing, when its own length is
// unknown or more than 7 s off the file and a pressing lies within 7 s.
Candidate measuredByPressing(const Candidate& copy, double fileDuration);

// The first copy closest in length moved to the front; nothing moves when no
// copy has a length.
std::vector<Candidate> closestFirst(const std::vector<Candidate>& copies, double fileDuration);

// The album key of the file's album is not empty and some group's title has it.
bool namesAlbumExactly(const std::optional<std::string>& album,
                       const std::vector<ReleaseGroupRef>& groups);

// The copies of the file's title credited to the file's artist, in steady
// order, those naming the file's album first, then the closest in length.
std::vector<Candidate> fileArtistCopies(const std::vector<Candidate>& copies,
                                        const std::optional<std::string>& fileTitle,
                                        const std::optional<std::string>& fileArtist,
                                        const std::optional<std::string>& fileAlbum,
                                        double fileDuration);

// The copy is the file's song and title version, within 1 s of the file, on a
// release group named like the file's album that is no bootleg.
bool isFileAlbumCopy(const Candidate& copy, const std::optional<std::string>& fileTitle,
                     const std::optional<std::string>& fileArtist,
                     const std::optional<std::string>& fileAlbum, double fileDuration);

// The recording as the recognition-first stages score it: a passing one as a
// sure fingerprint match (score 1, 200 sources), another as a text match of
// score 0; chosen-album fields and pressings cleared.
Candidate scored(const Candidate& recording, bool passing);

// The first date of a year 1900 to 2099 (optionally with month and day) that
// stands as whole words in the note, typographic dashes read as "-".
std::optional<std::string> performanceDate(const std::optional<std::string>& note);

}  // namespace orv::ShazamPrimaryRules

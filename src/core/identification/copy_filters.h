#pragma once

#include <string>
#include <vector>

#include "identification/identification_run.h"
#include "matching/candidate_verdict.h"
#include "musicbrainz/candidate.h"

// The rules the stages of a run apply to lists of copies of the heard song
// and to options. Pure: they read the run's values as they stand at the call
// (the file length, the lead hint, the pick, the album-cut copy, the file's
// album) and keep the order of their input. Two candidates are the same
// recording when their recording ids are equal, as exact text.
namespace orv::CopyFilters {

using Options = std::vector<CandidateSelection::ScoredCandidate>;

// The list holds a candidate of the same recording.
bool holdsRecording(const std::vector<Candidate>& list, const Candidate& candidate);
// Some option's candidate is the same recording.
bool holdsRecording(const Options& options, const Candidate& candidate);

// The copy's recording length and the file length are both above 0 and at
// most 7 s apart. Released lengths do not count.
bool withinFileLength(const Candidate& copy, double fileDuration);

// The copies of the file's length in the lead hint's version (title and note
// kinds, and the mix label of a mix). None without a lead hint.
std::vector<Candidate> sameCopies(const IdentificationRun& run,
                                  const std::vector<Candidate>& copies);

// The copy is of the file's length, in the lead hint's version, the pick's
// song by its title and credit, with the pick's whole title, and shares a
// credited name with the pick (or one of them names none). False without a
// pick or lead hint.
bool isAlbumCopy(const IdentificationRun& run, const Candidate& copy);

// The copies that pass the album-copy test apart from the version test.
std::vector<Candidate> sameSong(const IdentificationRun& run, const std::vector<Candidate>& copies);

// The recording the confident row's verdict judges: the album-cut copy as a
// passing pick once stage 11 has found one, else the candidate unchanged.
Candidate rowRecording(const IdentificationRun& run, const Candidate& candidate);

// The release groups of every copy, in order; repeats stay.
std::vector<ReleaseGroupRef> releaseGroups(const std::vector<Candidate>& copies);

// Each copy ranked on its own (8, the file's album, studio albums first), the
// results joined in copy order.
Options oneOptionPerCopy(const IdentificationRun& run, const std::vector<Candidate>& copies);

// "Artist - Title", "-" for what is missing.
std::string description(const Candidate& candidate);

// "<recording id> <length>", the length in seconds in its shortest form with
// a fractional part ("212.0", "212.45"); "0.0" without one.
std::string lengthDescription(const Candidate& candidate);

// No option of `listed` is the option's recording.
bool notYetListed(const Options& listed, const CandidateSelection::ScoredCandidate& option);

// The options of other recordings than the candidate's (every option of its
// recording goes).
Options otherRecordings(const Options& options, const Candidate& candidate);

}  // namespace orv::CopyFilters

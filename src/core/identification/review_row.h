#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tagging/tag_diff.h"
#include "tagging/tag_set.h"

// The result of identifying one file. The identification service names it
// IdentificationService::ReviewRow; it lives on its own here so that the rules
// that fill a proposal (the genre fill) need not know the service.
//
// The verdict, fingerprint, option and hint records below are the least that
// the row carries today; the identification stages give them their full form.
namespace orv {

// The chosen match: its recording, whether it is confident, its score and its
// margin over the next match.
struct IdentificationVerdict {
  std::optional<std::string> recordingID;
  bool confident = false;
  double score = 0;
  double margin = 0;
  friend bool operator==(const IdentificationVerdict&, const IdentificationVerdict&) = default;
};

// The song's playing time in seconds (two decimals) and a fingerprint text
// that stays empty.
struct IdentificationFingerprint {
  double duration = 0;
  std::string fingerprint;
  friend bool operator==(const IdentificationFingerprint&,
                         const IdentificationFingerprint&) = default;
};

// One ranked match the user may pick instead: the recording, its adjusted
// score and the album it was kept on.
struct IdentificationOption {
  std::string recordingID;
  double score = 0;
  std::optional<std::string> releaseGroupID;
  friend bool operator==(const IdentificationOption&, const IdentificationOption&) = default;
};

// What the recognition service heard.
struct IdentificationHint {
  std::optional<std::string> title;
  std::optional<std::string> artist;
  std::optional<std::string> isrc;
  std::optional<std::string> appleMusicURL;
  friend bool operator==(const IdentificationHint&, const IdentificationHint&) = default;
};

struct IdentificationReviewRow {
  std::string url;  // the file's path
  TagSet current;
  TagSet proposed;
  TagDiff diff;
  IdentificationVerdict verdict;
  IdentificationFingerprint fingerprint;
  std::vector<IdentificationOption> options;
  std::optional<IdentificationHint> shazamHint;
  std::optional<std::string> keptOwnArtistsAlbum;

  friend bool operator==(const IdentificationReviewRow&, const IdentificationReviewRow&) = default;
};

}  // namespace orv

#pragma once

// A catalogue made from answers of the MusicBrainz web service, as a
// catalogue producer would make it: for the recordings of search or look-up
// answers, a song row per credited artist and album (release group), with the
// album's releases that carry it, the earliest date, the position on the
// earliest release and the recording's length; an album row per group,
// counting its releases by type and status; name rows for the artists'
// aliases. The offline catalogue then knows what the web service answered.

#include <nlohmann/json.hpp>

#include <vector>

#include "testlib/catalogue_folder.h"

namespace orv::test {

CatalogueFolder catalogueFromRecordings(const std::vector<nlohmann::json>& recordings);

}  // namespace orv::test

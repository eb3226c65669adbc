#include "identification/album_stages.h"

namespace orv::AlbumStages {

void run(IdentificationRun&) {}

}  // namespace orv::AlbumStages

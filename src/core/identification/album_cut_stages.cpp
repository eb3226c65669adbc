#include "identification/album_cut_stages.h"

namespace orv::AlbumCutStages {

void run(IdentificationRun&) {}

}  // namespace orv::AlbumCutStages

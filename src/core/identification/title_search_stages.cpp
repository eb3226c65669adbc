#include "identification/title_search_stages.h"

namespace orv::TitleSearchStages {

void run(IdentificationRun&) {}

}  // namespace orv::TitleSearchStages

#pragma once

#include <array>
#include <string>
#include <vector>

#include "support/settings_store.h"

// Settings that older layouts of the application wrote and nothing reads any
// more; they are removed at start-up.
namespace orv::LegacyDefaults {

inline const std::array<std::string, 8> classicLayoutKeys = {
    "OrvellionPotentialsCollapsed",
    "OrvellionReviewListPreview",
    "NSTableView Columns v3 OrvellionReviewColumns",
    "NSTableView Sort Ordering v2 OrvellionReviewColumns",
    "NSTableView Supports v2 OrvellionReviewColumns",
    "NSTableView Columns v3 OrvellionReviewColumnsV2",
    "NSTableView Sort Ordering v2 OrvellionReviewColumnsV2",
    "NSTableView Supports v2 OrvellionReviewColumnsV2",
};

// Removes every old key the store holds; gives the removed keys in list order.
std::vector<std::string> removeClassicLayoutLeftovers(SettingsStore& from);

}  // namespace orv::LegacyDefaults

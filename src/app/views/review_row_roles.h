#pragma once

#include <QString>
#include <QVariant>

#include "review/review_display.h"
#include "review/review_row.h"
#include "views/diff_line.h"
#include "views/review_row_values.h"

namespace orv {

class ThumbnailStore;

// The values the row views read, one per list role, computed from a row
// record: every text, colour and decision of a row is made here, so QML
// only draws. Texts from tags and answers are handed on as plain text.
namespace RowRoles {

// The picker's label limit and the fonts the fittings measure with.
inline constexpr double pickerLabelLimit = 158;
inline constexpr double pickerFontPixels = 12;
inline constexpr double subtitleFontPixels = 11.5;
inline constexpr double changeFontPixels = 11.5;

HeaderValue header(const ReviewHeader& header, bool journalAvailable);

QString title(const ReviewDisplay& d);
bool titleDim(const ReviewDisplay& d);
SubtitleValue subtitle(const ReviewDisplay& d);
ChangeValue change(const ReviewDisplay& d);
PillValue pill(const ReviewDisplay& d);
PickerValue picker(const ReviewDisplay& d);
ActionValue action(const ReviewDisplay& d);
ControlsValue controls(const ReviewDisplay& d);
OverridesValue overrides(const ReviewDisplay& d);
ThumbValue thumb(const ReviewDisplay& d, ThumbnailStore& store);
// Whether the row's tags can be edited (its accessible actions).
bool editable(const ReviewDisplay& d);

// The picker's label fitted into its button.
std::string pickerLabel(const ReviewDisplay& d);
std::string pickerFullLabel(const ReviewDisplay& d);
// A link the store badge may open: a web link (http or https) only.
bool isWebLink(const std::string& link);

}  // namespace RowRoles
}  // namespace orv

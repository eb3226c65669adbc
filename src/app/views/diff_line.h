#pragma once

#include <QMetaType>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "review/review_display.h"
#include "review/review_palette.h"

namespace orv {

// The line under a song's title that says what Apply would change: every
// changed field with its old (struck through) and new value, then the note
// on the cover. When the whole wording does not fit, the line falls back,
// step by step, to values cut to 30, then 20 characters, then to the names of
// the changed fields alone. The same place shows a write error, a failed
// row's reason or the note on why nothing changes.
namespace DiffLine {

enum class Tone { primary, secondary, tertiary, accentHi, red };

struct Segment {
  std::string text;
  Tone tone = Tone::secondary;
  bool struck = false;
  bool italic = false;
  friend bool operator==(const Segment&, const Segment&) = default;
};

// One way of drawing the line on one line of text.
struct Rendering {
  std::vector<Segment> segments;
  std::string text() const;
  friend bool operator==(const Rendering&, const Rendering&) = default;
};

// One fitting step: values whole (no budget) or cut to a budget, with the
// cover note long or short.
struct LineStep {
  std::optional<std::int64_t> budget;
  bool shortNote = false;
  friend bool operator==(const LineStep&, const LineStep&) = default;
};

enum class Kind {
  writeError,    // the write error, wrapped, in red
  changes,       // the fitted change line
  failedReason,  // a failed row's reason, in red
  emptyNote,     // the note on why nothing changes, fitted
  nothing,
};

struct Content {
  Kind kind = Kind::nothing;
  // The fitting candidates in order (changes, emptyNote); the last one is
  // drawn cut at its end when none fits.
  std::vector<Rendering> candidates;
  // The text of a write error or failed reason.
  std::string text;
  // Lines the failed reason may take; none: no limit.
  std::optional<std::int64_t> lineLimit;
  std::string tooltip;
  std::string spoken;
};

std::vector<LineStep> steps(const ReviewDisplay& display);
Rendering rendering(const ReviewDisplay& display, const LineStep& step);
// The cover-note tail of a change line; no segments without a note.
std::vector<Segment> coverNote(const ReviewDisplay& display, bool shortNote);
// The tooltip of the changes: one line per change, then the cover sentence.
std::string fullText(const ReviewDisplay& display);
std::string spoken(const ReviewDisplay& display);
Content content(const ReviewDisplay& display);

// The width of a text on one line, italic or not.
using Measure = std::function<double(std::string_view text, bool italic)>;
double widthOf(const Rendering& rendering, const Measure& measure);
// The first candidate that fits `width`, else the last.
std::size_t chosen(const std::vector<Rendering>& candidates, double width, const Measure& measure);

RgbColor colorOf(Tone tone);

// The fitting candidates as one value the list hands to its change lines
// unopened: QML passes it on without turning it into script objects.
struct Wordings {
  std::vector<Rendering> candidates;
  friend bool operator==(const Wordings&, const Wordings&) = default;
};

}  // namespace DiffLine
}  // namespace orv

Q_DECLARE_METATYPE(orv::DiffLine::Wordings)

#include "views/diff_line.h"

#include "support/text.h"

namespace orv::DiffLine {
namespace {

constexpr std::string_view kGap = "    ";
constexpr std::string_view kArrow = " \u2192 ";

Segment seg(std::string text, Tone tone, bool struck = false, bool italic = false) {
  return Segment{std::move(text), tone, struck, italic};
}

bool notePhrasesDiffer(const ReviewDisplay& d) {
  return d.coverNote && d.coverNote->longText() != d.coverNote->shortText();
}

Rendering summary(const ReviewDisplay& d) {
  return Rendering{{seg(ReviewFieldChange::labelSummary(d.changes), Tone::secondary)}};
}

std::vector<Rendering> changeCandidates(const ReviewDisplay& d) {
  std::vector<Rendering> out;
  for (const LineStep& step : steps(d)) out.push_back(rendering(d, step));
  if (!d.coverNote) {
    out.push_back(summary(d));
  } else {
    Rendering withLong = summary(d);
    for (Segment& s : coverNote(d, false)) withLong.segments.push_back(std::move(s));
    out.push_back(std::move(withLong));
    // The summary gives way while the short note stays whole.
    Rendering withShort = summary(d);
    for (Segment& s : coverNote(d, true)) withShort.segments.push_back(std::move(s));
    out.push_back(std::move(withShort));
  }
  return out;
}

std::vector<Rendering> noteCandidates(const std::string& note) {
  std::vector<Rendering> out{Rendering{{seg(note, Tone::tertiary, false, true)}}};
  if (auto shorter = ReviewMatchState::shortEmptyDiffNote(note)) {
    out.push_back(Rendering{{seg(*shorter, Tone::tertiary, false, true)}});
  }
  return out;
}

}  // namespace

std::string Rendering::text() const {
  std::string out;
  for (const Segment& s : segments) out += s.text;
  return out;
}

std::vector<LineStep> steps(const ReviewDisplay& d) {
  std::vector<LineStep> out;
  for (const auto& budget : ReviewFieldChange::changeLineBudgets()) {
    out.push_back({budget, false});
    if (notePhrasesDiffer(d)) out.push_back({budget, true});
  }
  return out;
}

std::vector<Segment> coverNote(const ReviewDisplay& d, bool shortNote) {
  if (!d.coverNote) return {};
  const std::string_view phrase = shortNote ? d.coverNote->shortText() : d.coverNote->longText();
  return {seg(std::string(kGap), Tone::tertiary), seg("Cover art: ", Tone::secondary),
          seg(std::string(phrase), Tone::tertiary, false, true)};
}

Rendering rendering(const ReviewDisplay& d, const LineStep& step) {
  Rendering out;
  bool first = true;
  for (const ReviewFieldChange& change : d.changes) {
    if (!first) out.segments.push_back(seg(std::string(kGap), Tone::tertiary));
    first = false;
    out.segments.push_back(seg(change.label + ": ", Tone::secondary));
    auto [oldValue, newValue] = change.values(step.budget);
    out.segments.push_back(seg(std::move(oldValue), Tone::tertiary, true));
    out.segments.push_back(seg(std::string(kArrow), Tone::tertiary));
    out.segments.push_back(
        seg(std::move(newValue), change.isArtworkGain ? Tone::accentHi : Tone::primary));
  }
  for (Segment& s : coverNote(d, step.shortNote)) out.segments.push_back(std::move(s));
  return out;
}

std::string fullText(const ReviewDisplay& d) {
  std::vector<std::string> lines;
  for (const ReviewFieldChange& c : d.changes) {
    lines.push_back(c.label + ": " + c.oldValue + std::string(kArrow) + c.newValue);
  }
  if (d.coverNote) lines.emplace_back(d.coverNote->tooltip());
  return text::join(lines, "\n");
}

std::string spoken(const ReviewDisplay& d) {
  std::string out = ReviewFieldChange::spokenSummary(d.changes);
  if (d.coverNote) out.append(" ").append(d.coverNote->spoken());
  return out;
}

Content content(const ReviewDisplay& d) {
  Content out;
  if (d.writeError) {
    out.kind = Kind::writeError;
    out.text = *d.writeError;
    out.tooltip = d.changes.empty() ? *d.writeError : *d.writeError + "\n\n" + fullText(d);
    out.spoken = *d.writeError;
  } else if (!d.changes.empty()) {
    out.kind = Kind::changes;
    out.candidates = changeCandidates(d);
    out.tooltip = fullText(d);
    out.spoken = spoken(d);
  } else if (d.state == ReviewMatchState::failed && !d.reasonUnderTitle() && d.statusLine) {
    out.kind = Kind::failedReason;
    out.text = *d.statusLine;
    out.lineLimit = d.reasonLineLimit();
    out.tooltip = *d.statusLine;
    out.spoken = *d.statusLine;
  } else if (d.emptyDiffNote) {
    out.kind = Kind::emptyNote;
    out.candidates = noteCandidates(*d.emptyDiffNote);
    out.tooltip = *d.emptyDiffNote;
    out.spoken = text::replaceAll(*d.emptyDiffNote, " \u2713", "");
  }
  return out;
}

double widthOf(const Rendering& r, const Measure& measure) {
  double width = 0;
  for (const Segment& s : r.segments) width += measure(s.text, s.italic);
  return width;
}

std::size_t chosen(const std::vector<Rendering>& candidates, double width, const Measure& measure) {
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (widthOf(candidates[i], measure) <= width) return i;
  }
  return candidates.empty() ? 0 : candidates.size() - 1;
}

RgbColor colorOf(Tone tone) {
  switch (tone) {
    case Tone::primary:
      return ReviewPalette::textPrimary;
    case Tone::secondary:
      return ReviewPalette::textSecondary;
    case Tone::tertiary:
      return ReviewPalette::textTertiary;
    case Tone::accentHi:
      return ReviewPalette::accentHi;
    case Tone::red:
      return ReviewPalette::red;
  }
  return ReviewPalette::textSecondary;
}

}  // namespace orv::DiffLine

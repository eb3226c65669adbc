#include "undo/journal_operation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace orv {

namespace JournalOperationStatuses {

namespace {
using S = JournalOperationStatus;
constexpr std::array<std::pair<S, std::string_view>, 8> kTexts = {{
    {S::pending, "pending"},
    {S::written, "written"},
    {S::committed, "committed"},
    {S::undone, "undone"},
    {S::orphaned, "orphaned"},
    {S::expired, "expired"},
    {S::needsAttention, "needs_attention"},
    {S::kept, "kept"},
}};
}  // namespace

std::string_view storedText(JournalOperationStatus status) {
  for (const auto& [s, text] : kTexts) {
    if (s == status) return text;
  }
  return "needs_attention";
}

JournalOperationStatus fromStoredText(std::string_view text) {
  for (const auto& [s, stored] : kTexts) {
    if (stored == text) return s;
  }
  return S::needsAttention;
}

}  // namespace JournalOperationStatuses

double toUnixSeconds(JournalTime time) {
  return std::chrono::duration<double>(time.time_since_epoch()).count();
}

JournalTime fromUnixSeconds(double seconds) {
  // A damaged row may hold any number: keep it inside what a time point can
  // hold (about 292 years either side of 1970) instead of overflowing.
  constexpr double kLimit = 9.0e9;
  if (!std::isfinite(seconds)) seconds = 0;
  seconds = std::clamp(seconds, -kLimit, kLimit);
  return JournalTime(
      std::chrono::duration_cast<JournalTime::duration>(std::chrono::duration<double>(seconds)));
}

}  // namespace orv

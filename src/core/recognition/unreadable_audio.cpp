/*
 * Turns the seconds that could be decoded and the seconds the file claims into one sentence for
 * the user, testing first for no sound, then for a cut-off one, then for a short one.
 */
#include "recognition/unreadable_audio.h"

#include <cmath>

#include "support/numbers.h"

namespace orv::UnreadableAudio {

namespace {

constexpr const char* kCannotRead =
    "Can't read this file's sound - it may be damaged, copy-protected, or in a format Orvellion "
    "can't read.  Nothing was changed.";

std::string counted(double value, const char* one, const char* many) {
  const auto n = static_cast<std::int64_t>(std::round(value));  // halves away from zero
  return n == 1 ? std::string("1 ") + one : numbers::format(n) + " " + many;
}

}  // namespace

std::string spoken(double seconds) {
  if (seconds < 1) return "less than a second";
  // 59.5 would round to 60, so minutes start there: 59.4 gives "59 seconds" and 59.5 gives "1
  // minute".
  if (seconds < 59.5) return counted(seconds, "second", "seconds");
  return counted(seconds / 60, "minute", "minutes");
}

std::string message(std::optional<double> p, std::optional<double> f) {
  if (!p) return kCannotRead;
  // Tested before the short case, so 4 of 200 seconds counts as damage; a claim under 10 seconds
  // skips this.
  if (f && *f >= 10 && *p < 0.5 * *f) {
    return "Damaged file - the sound stops after " + spoken(*p) + " (it should run " + spoken(*f) +
           ").  Nothing was changed.";
  }
  if (*p < 10) {
    return std::string("Too short to identify - the file is ") + (*p >= 1 ? "only " : "") +
           spoken(*p) + " long.  Nothing was changed.";
  }
  return kCannotRead;
}

}  // namespace orv::UnreadableAudio

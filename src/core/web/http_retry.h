#pragma once

#include <optional>
#include <string>
#include <string_view>

// What a retry loop needs besides its rate limiter: reading the Retry-After
// header and the wait between attempts. Times are seconds since
// 2001-01-01 00:00:00 UTC.
namespace orv::HTTPRetry {

// Seconds to wait as a Retry-After value asks: a non-negative number of
// seconds (fractions count), or an HTTP date (whose distance from `now`, 0 for
// a date in the past). Absent for an absent, blank or unreadable value.
std::optional<double> parseRetryAfter(const std::optional<std::string>& value, double now);

// The fixed-length HTTP date "Sun, 06 Nov 1994 08:49:37 GMT" (English names,
// read without any locale), as seconds since 2001. Absent when the text is
// not such a date.
std::optional<double> parseHttpDate(std::string_view text);

// The HTTP date of a time (seconds since 2001, whole seconds).
std::string formatHttpDate(double time);

// Waits `seconds` on the system clock; returns at once for 0 or less. A
// cancellation of the calling task ends the wait early and is swallowed: the
// caller tests for it afterwards.
void realSleep(double seconds);

}  // namespace orv::HTTPRetry

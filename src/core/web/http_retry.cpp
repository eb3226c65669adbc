/*
 * Turns Retry-After text into a wait in seconds, and carries out such waits on the system clock.
 * parseRetryAfter tries a plain number first, then hands the text to parseHttpDate, which reads
 * fixed columns with the name tables and digits(). Dates are worked out in Unix seconds; parsing
 * subtracts kSecondsFrom1970To2001 at the end and formatting adds it at the start, so the two must
 * change together.
 */
#include "web/http_retry.h"

#include <array>
#include <chrono>
#include <cmath>

#include "support/clock.h"
#include "support/numbers.h"
#include "support/task_context.h"
#include "support/text.h"

namespace orv::HTTPRetry {

namespace {

// Sunday must stay first: formatHttpDate indexes this with c_encoding(), which is 0 for Sunday.
constexpr std::array<std::string_view, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed",
                                                       "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Signs and spaces are refused as well as letters. Callers ask for at most four digits, so the int
// cannot overflow.
std::optional<int> digits(std::string_view text, std::size_t from, std::size_t count) {
  if (from + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::optional<double> parseHttpDate(std::string_view text) {
  // "Sun, 06 Nov 1994 08:49:37 GMT": 29 characters at fixed places.
  if (text.size() != 29) return std::nullopt;
  bool weekdayKnown = false;
  for (auto day : kWeekdays) weekdayKnown = weekdayKnown || text.substr(0, 3) == day;
  if (!weekdayKnown || text.substr(3, 2) != ", " || text[7] != ' ' || text[11] != ' ' ||
      text[16] != ' ' || text[19] != ':' || text[22] != ':' || text[25] != ' ') {
    return std::nullopt;
  }
  std::string_view zone = text.substr(26, 3);
  if (zone != "GMT" && zone != "UTC") return std::nullopt;
  auto day = digits(text, 5, 2);
  auto year = digits(text, 12, 4);
  auto hour = digits(text, 17, 2);
  auto minute = digits(text, 20, 2);
  auto second = digits(text, 23, 2);
  int month = 0;
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    if (text.substr(8, 3) == kMonths[i]) month = static_cast<int>(i) + 1;
  }
  if (!day || !year || !hour || !minute || !second || month == 0) return std::nullopt;
  // Second 60 is let through for leap seconds; 23:59:60 gives the same time as the next midnight.
  if (*hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
  std::chrono::year_month_day date{std::chrono::year(*year),
                                   std::chrono::month(static_cast<unsigned>(month)),
                                   std::chrono::day(static_cast<unsigned>(*day))};
  // Refuses days the month lacks, such as 30 Feb, before the conversion to a day count.
  if (!date.ok()) return std::nullopt;
  auto days = std::chrono::sys_days(date).time_since_epoch().count();
  // For 06 Nov 1994 08:49:37: 9075 days * 86400 + 31777 = 784111777. Dates before 2001 end up
  // negative after the subtraction.
  double unix = static_cast<double>(days) * 86400.0 + *hour * 3600.0 + *minute * 60.0 + *second;
  return unix - kSecondsFrom1970To2001;
}

std::string formatHttpDate(double time) {
  // Floor, not truncation, so that times before 2001 also round to the earlier second: -0.5
  // formats as 23:59:59 on 31 Dec 2000.
  auto seconds = static_cast<long long>(std::floor(time + kSecondsFrom1970To2001));
  auto days = std::chrono::floor<std::chrono::days>(
      std::chrono::sys_seconds(std::chrono::seconds(seconds)));
  std::chrono::year_month_day date(days);
  std::chrono::weekday weekday(days);
  // Since days was floored too, this stays within 0 to 86399 even before 1970.
  long long inDay = seconds - days.time_since_epoch().count() * 86400LL;
  auto two = [](long long value) {
    std::string text = value < 10 ? "0" : "";
    text += numbers::format(static_cast<std::int64_t>(value));
    return text;
  };
  std::string out(kWeekdays[weekday.c_encoding()]);
  out += ", ";
  out += two(static_cast<unsigned>(date.day()));
  out += ' ';
  out += kMonths[static_cast<unsigned>(date.month()) - 1];
  out += ' ';
  out += numbers::format(static_cast<std::int64_t>(static_cast<int>(date.year())));
  out += ' ';
  out += two(inDay / 3600);
  out += ':';
  out += two(inDay / 60 % 60);
  out += ':';
  out += two(inDay % 60);
  out += " GMT";
  return out;
}

std::optional<double> parseRetryAfter(const std::optional<std::string>& value, double now) {
  if (!value) return std::nullopt;
  std::string trimmed = text::trim(*value);
  if (trimmed.empty()) return std::nullopt;
  // A negative number falls through to the date reader, which refuses it, so the result is absent.
  if (auto seconds = numbers::parseDouble(trimmed); seconds && *seconds >= 0) return *seconds;
  if (auto date = parseHttpDate(trimmed)) return std::max(*date - now, 0.0);
  return std::nullopt;
}

void realSleep(double seconds) {
  // Written as a negation so that NaN returns here too.
  if (!(seconds > 0)) return;
  Clock::system().sleepFor(seconds, TaskContext::currentStopToken());
}

}  // namespace orv::HTTPRetry

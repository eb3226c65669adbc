#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controller/support_lines.h"

// The texts of a support message or problem report: the mail link, what the
// copied alert says, the session's problem list with the home folder hidden,
// and the diagnostics block every message ends with. Nothing here shows a
// window or sends anything.
namespace orv::SupportContact {

// Where support messages go unless the settings name another address.
inline constexpr std::string_view defaultSupportAddress = "support@orvellion.app";
// The setting that may name another support address.
inline constexpr std::string_view supportAddressSetting = "OrvellionSupportAddress";

// The problem list keeps this many lines, the newest last (the lines are
// remembered and their home folder hidden by SupportLines).
inline constexpr std::size_t problemLimit = SupportLines::rememberedLines;

struct Diagnostics {
  std::string appVersion;
  std::string build;
  std::string systemName;  // the distribution, as it names itself
  std::string osVersion;   // the kernel: major.minor, and .patch when above 0
  std::string architecture;
  long songsInList = 0;
  long toReview = 0;
  long confident = 0;
  long failed = 0;
  long alreadyTagged = 0;
  long applied = 0;
  bool undoAvailable = false;
  std::vector<std::string> problems;

  bool operator==(const Diagnostics&) const = default;
};

// "mailto:" + address + "?subject=…&body=…", each value percent-encoded so that
// "&", "=", "+", "?" and "#" stay inside it; absent when a text is not valid
// UTF-8 or the address is not a plain mail address.
std::optional<std::string> mailtoURL(std::string_view subject, std::string_view body,
                                     std::string_view address = defaultSupportAddress);

std::string mailAppDidNotOpenText(std::string_view address = defaultSupportAddress);

std::string diagnosticsBlock(const Diagnostics& d);

// The kernel release ("6.1.0-18-amd64") as major.minor, with .patch when the
// patch number is above 0; the text unchanged when it does not start so.
std::string shortKernelVersion(std::string_view release);

std::string copiedText(bool isReport, bool withDetails, const std::optional<std::string>& mailApp,
                       std::string_view address = defaultSupportAddress);

// The two messages of the Help menu: subject and body.
struct Message {
  std::string subject;
  std::string body;
};
Message bugReport(const Diagnostics& d);
Message supportMessage(const Diagnostics& d);

}  // namespace orv::SupportContact

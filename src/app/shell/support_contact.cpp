#include "shell/support_contact.h"

namespace orv::SupportContact {

namespace {

// The characters a URL query may hold as they are, less the five that would
// end or split a query value.
bool keptInQueryValue(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!$'()*,-./:;@_~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool validUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t length = 0;
    char32_t value = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      length = 2, value = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3, value = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4, value = c & 0x07;
    } else {
      return false;
    }
    if (i + length > s.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(s[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      value = (value << 6) | (next & 0x3F);
    }
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

std::optional<std::string> encodedQueryValue(std::string_view s) {
  if (!validUtf8(s)) return std::nullopt;
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size() * 3);
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (keptInQueryValue(c)) {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0x0F];
    }
  }
  return out;
}

// A plain mail address: one "@" between two non-empty parts made of
// characters that need no escaping in a link.
bool plainAddress(std::string_view address) {
  const auto at = address.find('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == address.size()) return false;
  if (address.find('@', at + 1) != std::string_view::npos) return false;
  for (char ch : address) {
    const auto c = static_cast<unsigned char>(ch);
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::string_view("@.-_+").find(ch) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> mailtoURL(std::string_view subject, std::string_view body,
                                     std::string_view address) {
  if (!plainAddress(address)) return std::nullopt;
  auto s = encodedQueryValue(subject);
  auto b = encodedQueryValue(body);
  if (!s || !b) return std::nullopt;
  return "mailto:" + std::string(address) + "?subject=" + *s + "&body=" + *b;
}

std::string mailAppDidNotOpenText(std::string_view address) {
  return "Your message is still copied.  Paste it into an email to " + std::string(address) + ".";
}

std::string diagnosticsBlock(const Diagnostics& d) {
  std::string out = "--- Diagnostics (please keep this) ---\n";
  out += "Orvellion " + d.appVersion + " (build " + d.build + ")\n";
  out += d.systemName + ", Linux " + d.osVersion + " (" + d.architecture + ")\n";
  out += "Songs in the list: " + std::to_string(d.songsInList) + " (to review " +
         std::to_string(d.toReview) + ", confident " + std::to_string(d.confident) + ", failed " +
         std::to_string(d.failed) + ", already tagged " + std::to_string(d.alreadyTagged) +
         ", applied " + std::to_string(d.applied) + ")\n";
  out += std::string("Undo history: ") + (d.undoAvailable ? "available" : "not available") + "\n";
  const std::size_t skip = d.problems.size() > problemLimit ? d.problems.size() - problemLimit : 0;
  if (skip == d.problems.size()) {
    out += "Problems this session: none";
  } else {
    out += "Problems this session:";
    for (std::size_t i = skip; i < d.problems.size(); ++i) out += "\n- " + d.problems[i];
  }
  return out;
}

std::string shortKernelVersion(std::string_view release) {
  long parts[3] = {0, 0, 0};
  std::size_t count = 0, i = 0;
  while (count < 3 && i < release.size() && release[i] >= '0' && release[i] <= '9') {
    long value = 0;
    while (i < release.size() && release[i] >= '0' && release[i] <= '9' && value < 100000)
      value = value * 10 + (release[i++] - '0');
    parts[count++] = value;
    if (i < release.size() && release[i] == '.')
      ++i;
    else
      break;
  }
  if (count < 2) return std::string(release);
  std::string out = std::to_string(parts[0]) + "." + std::to_string(parts[1]);
  if (count == 3 && parts[2] > 0) out += "." + std::to_string(parts[2]);
  return out;
}

std::string copiedText(bool isReport, bool withDetails, const std::optional<std::string>& mailApp,
                       std::string_view address) {
  std::string out = std::string("Orvellion copied your ") + (isReport ? "report" : "message") +
                    (withDetails ? ", with this computer's details." : ".");
  out += "  Paste it into an email to " + std::string(address);
  if (mailApp) out += ", or open it as a ready email in " + *mailApp;
  out += ".";
  return out;
}

Message bugReport(const Diagnostics& d) {
  return {"Orvellion bug report (v" + d.appVersion + ")",
          "What happened, and what did you expect instead?\n\n\n"
          "Steps to reproduce (if you know them):\n\n\n" +
              diagnosticsBlock(d)};
}

Message supportMessage(const Diagnostics& d) {
  return {"Orvellion support (v" + d.appVersion + ")",
          "How can I help?\n\n\n" + diagnosticsBlock(d)};
}

}  // namespace orv::SupportContact

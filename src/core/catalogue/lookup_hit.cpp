/*
 * Writes and reads the text form of a recording id, and makes copies of a hit with a chosen length
 * in front. string() and parse() must agree on the order and number of fields, so a change to one
 * needs the same change in the other.
 */
#include "catalogue/lookup_hit.h"

#include "support/numbers.h"
#include "support/text.h"

namespace orv::LookupFilesMapping {
namespace {

constexpr std::string_view kPrefix = "lookup:";

std::string flag(bool on) {
  return on ? "1" : "0";
}

// One decimal is kept, so a bound of 201.46 is written as 201.5 and an id read back may differ
// slightly from the one written.
std::string seconds(const std::optional<double>& value) {
  return value ? numbers::formatFixed(*value, 1) : "-";
}

}  // namespace

// Lengths 200, 215, 200 with 215 asked for become 215, 200, 200. The length goes first even when
// the row does not hold it.
Hit Hit::withLength(std::int64_t length) const {
  Hit copy = *this;
  copy.song.lengths = {length};
  for (std::int64_t other : song.lengths) {
    if (other != length) copy.song.lengths.push_back(other);
  }
  return copy;
}

std::string RecordingID::string() const {
  return std::string(kPrefix) + text::join(keys, ",") + "|" + flag(viaAlias) + "|" + titleKey +
         "|" + version + "|" + seconds(low) + "|" + seconds(high) + "|" + flag(withUnknown) + "|" +
         (length ? numbers::format(*length) : "-") + "|" + flag(windowed);
}

std::optional<RecordingID> RecordingID::parse(std::string_view text) {
  if (!text::startsWith(text, kPrefix)) return std::nullopt;
  const std::vector<std::string> pieces = text::split(text.substr(kPrefix.size()), "|");
  if (pieces.size() != 9) return std::nullopt;
  RecordingID id;
  for (std::string& key : text::split(pieces[0], ",")) {
    // Empty pieces are dropped, so an id without artist keys gives an empty list and not one empty
    // key.
    if (!key.empty()) id.keys.push_back(std::move(key));
  }
  id.viaAlias = pieces[1] == "1";
  id.titleKey = pieces[2];
  id.version = pieces[3];
  id.low = numbers::parseDouble(pieces[4]);
  id.high = numbers::parseDouble(pieces[5]);
  id.withUnknown = pieces[6] == "1";
  id.length = numbers::parseInt(pieces[7], true);
  id.windowed = pieces[8] == "1";
  return id;
}

}  // namespace orv::LookupFilesMapping

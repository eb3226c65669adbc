/*
 * Turns a JSON body into typed values and reports a mismatch with its place. The readers that take
 * a key use member() to find the value, then hand it to the reader of the same name that checks
 * its type. Each step down adds a Path that points to its parent, so parents and key texts must
 * outlive the read. Syntax errors and type mismatches both surface as DecodeError, so a caller
 * needs only one handler.
 */
#include "musicbrainz/json_reader.h"

#include <cmath>

#include "support/numbers.h"

namespace orv::JsonReader {
namespace {

std::string_view kindName(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return "a list";
    case Json::value_t::string:
      return "text";
    case Json::value_t::boolean:
      return "a Boolean";
    // The library stores signed, unsigned and floating numbers as separate types; a message names
    // them all alike.
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "a number";
    default:
      return "an unknown value";
  }
}

// Whole doubles within the signed 64-bit range: [-2^63, 2^63).
constexpr double kInt64Low = -9223372036854775808.0;
// The upper bound is exclusive because 2^63 is one more than the largest signed value, which a
// double cannot hold exactly.
constexpr double kInt64High = 9223372036854775808.0;

}  // namespace

// A path knows only its parent, so the chain is gathered from the leaf up and written in reverse.
// Member "releases", element 2, member "title" gives "releases[2].title".
std::string Path::text() const {
  std::vector<const Path*> chain;
  for (const Path* p = this; p != nullptr; p = p->parent) chain.push_back(p);
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Path& p = **it;
    // An index of 0 or more marks a list element. The root has neither index nor key and adds
    // nothing.
    if (p.index >= 0) {
      out += '[';
      out += numbers::format(static_cast<std::int64_t>(p.index));
      out += ']';
    } else if (!p.key.empty()) {
      if (!out.empty()) out += ".";
      out += p.key;
    }
  }
  return out.empty() ? std::string("the top level") : out;
}

// A typical message reads "expected text at releases[2].title but found a number".
void fail(const Path& at, std::string_view expected, const Json& found) {
  std::string message = "expected ";
  message += expected;
  message += " at ";
  message += at.text();
  message += " but found ";
  message += kindName(found);
  throw MusicBrainzResponse::DecodeError(message);
}

Json parseValue(std::string_view body) {
  try {
    // The parser must use up the whole body, so an empty body or text after the value fails too.
    return Json::parse(body.begin(), body.end());
  } catch (const Json::exception& e) {
    throw MusicBrainzResponse::DecodeError(std::string("the data is not valid JSON (") + e.what() +
                                           ")");
  }
}

Json parseObject(std::string_view body) {
  Json value = parseValue(body);
  if (!value.is_object()) fail(kRoot, "an object", value);
  return value;
}

// The pointer refers into the object, so it is valid only while that object lives and is not
// changed.
const Json* member(const Json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

std::string text(const Json& value, const Path& at) {
  if (!value.is_string()) fail(at, "text", value);
  return value.get_ref<const std::string&>();
}

// Accepts any number that is a whole value within the signed 64-bit range, however it is stored.
// Numbers that miss this break out of the switch and end in the same failure as other types.
std::int64_t integer(const Json& value, const Path& at) {
  switch (value.type()) {
    case Json::value_t::number_integer:
      return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
      const auto u = value.get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(u);
      break;
    }
    case Json::value_t::number_float: {
      const double d = value.get<double>();
      // 3.0 reads as 3, while 3.5 and 1e19 fail. The range is checked before the cast, because
      // casting a double that does not fit is undefined behaviour.
      if (std::isfinite(d) && d == std::trunc(d) && d >= kInt64Low && d < kInt64High) {
        return static_cast<std::int64_t>(d);
      }
      break;
    }
    default:
      break;
  }
  fail(at, "an integer", value);
}

bool boolean(const Json& value, const Path& at) {
  if (!value.is_boolean()) fail(at, "a Boolean", value);
  return value.get<bool>();
}

void requireObject(const Json& value, const Path& at) {
  if (!value.is_object()) fail(at, "an object", value);
}

std::optional<std::string> text(const Json& object, std::string_view key, const Path& at) {
  const Json* value = member(object, key);
  if (value == nullptr) return std::nullopt;
  return text(*value, at.member(key));
}

std::optional<std::int64_t> integer(const Json& object, std::string_view key, const Path& at) {
  const Json* value = member(object, key);
  if (value == nullptr) return std::nullopt;
  return integer(*value, at.member(key));
}

std::optional<bool> boolean(const Json& object, std::string_view key, const Path& at) {
  const Json* value = member(object, key);
  if (value == nullptr) return std::nullopt;
  return boolean(*value, at.member(key));
}

std::optional<std::vector<std::string>> textList(const Json& object, std::string_view key,
                                                 const Path& at) {
  const Json* value = member(object, key);
  if (value == nullptr) return std::nullopt;
  // Kept in a named variable because the path of each element points to it.
  const Path here = at.member(key);
  if (!value->is_array()) fail(here, "a list", *value);
  std::vector<std::string> out;
  out.reserve(value->size());
  std::size_t i = 0;
  // One element that is not text, null included, fails the whole list. An empty list gives an
  // empty vector, which differs from absent.
  for (const Json& element : *value) out.push_back(text(element, here.element(i++)));
  return out;
}

}  // namespace orv::JsonReader

#pragma once

// Strict typed reading of JSON answers (internal to the MusicBrainz answers).
//
// Every member is optional: a missing member or a null reads as absent. A
// member present with another JSON type than the one asked for, or a list
// element that does not read, throws MusicBrainzResponse::DecodeError naming
// the place of the fault.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "musicbrainz/musicbrainz_response.h"

namespace orv::JsonReader {

using Json = nlohmann::json;

// Where a value sits in the answer, kept as a chain on the stack and only
// written out when reading fails.
struct Path {
  const Path* parent = nullptr;
  std::string_view key;
  std::ptrdiff_t index = -1;

  Path member(std::string_view name) const { return Path{this, name, -1}; }
  Path element(std::size_t i) const { return Path{this, {}, static_cast<std::ptrdiff_t>(i)}; }
  std::string text() const;
};

inline const Path kRoot{};

[[noreturn]] void fail(const Path& at, std::string_view expected, const Json& found);

// The whole body as one JSON object.
Json parseObject(std::string_view body);
// The whole body as one JSON value of any type.
Json parseValue(std::string_view body);

// The member's value, or nullptr when it is missing or null. `object` must be
// a JSON object.
const Json* member(const Json& object, std::string_view key);

std::string text(const Json& value, const Path& at);
std::int64_t integer(const Json& value, const Path& at);
bool boolean(const Json& value, const Path& at);
void requireObject(const Json& value, const Path& at);

std::optional<std::string> text(const Json& object, std::string_view key, const Path& at);
std::optional<std::int64_t> integer(const Json& object, std::string_view key, const Path& at);
std::optional<bool> boolean(const Json& object, std::string_view key, const Path& at);
std::optional<std::vector<std::string>> textList(const Json& object, std::string_view key,
                                                 const Path& at);

// An object member read by `read(const Json& object, const Path& at)`.
template <typename Read>
auto object(const Json& parent, std::string_view key, const Path& at, Read&& read)
    -> std::optional<decltype(read(parent, at))> {
  const Json* value = member(parent, key);
  if (value == nullptr) return std::nullopt;
  const Path here = at.member(key);
  requireObject(*value, here);
  return read(*value, here);
}

// A list member whose elements are objects, each read by `read`. Every
// element must read (a null element fails too).
template <typename Read>
auto objectList(const Json& parent, std::string_view key, const Path& at, Read&& read)
    -> std::optional<std::vector<decltype(read(parent, at))>> {
  const Json* value = member(parent, key);
  if (value == nullptr) return std::nullopt;
  const Path here = at.member(key);
  if (!value->is_array()) fail(here, "a list", *value);
  std::vector<decltype(read(parent, at))> out;
  out.reserve(value->size());
  std::size_t i = 0;
  for (const Json& element : *value) {
    const Path elementPath = here.element(i++);
    requireObject(element, elementPath);
    out.push_back(read(element, elementPath));
  }
  return out;
}

}  // namespace orv::JsonReader

#pragma once

#include <optional>
#include <string>

// The music database's address as the user set it. Plain http is honoured
// for this computer (a local mirror); plain http to another computer would
// send every look-up unencrypted, so it is refused: the songs are not looked
// up and the user is told once, instead of waiting for a connection that
// could never be made.
namespace orv::DatabaseAddress {

// Whether the music database's loader may use plain http for `baseURL`.
bool allowsPlainHttp(const std::string& baseURL);

// `baseURL` when it is refused: plain http to another computer.
std::optional<std::string> refused(const std::string& baseURL);

// A refused song's reason.
std::string songReason(const std::string& address);

// What the user is told once about a refused address.
inline constexpr const char* refusalTitle = "The music database address needs https";
std::string refusalText(const std::string& address);

}  // namespace orv::DatabaseAddress

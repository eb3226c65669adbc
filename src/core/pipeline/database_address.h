#pragma once

#include <optional>
#include <string>

// The music database's address as the user set it, under the rule of every
// service host (pipeline/service_hosts.h): when it is refused, the songs are
// not looked up at all, each fails with the reason below, instead of waiting
// for a connection that could never be made.
namespace orv::DatabaseAddress {

// `baseURL` when it is refused: plain http to another computer.
std::optional<std::string> refused(const std::string& baseURL);

// A refused song's reason.
std::string songReason(const std::string& address);

}  // namespace orv::DatabaseAddress

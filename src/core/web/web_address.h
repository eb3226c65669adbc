#pragma once

#include <optional>
#include <string>
#include <string_view>

// What an address of a web service says about how it may be reached.
namespace orv::WebAddress {

// Whether `host` (as a URL names it, in any case) is this computer: "localhost",
// an IPv4 address in 127.0.0.0/8, or the IPv6 address ::1 (bracketed or not).
bool isLoopbackHost(std::string_view host);

// An address's scheme and host, both in lower case.
struct SchemeAndHost {
  std::string scheme;
  std::string host;  // an IPv6 address in brackets
};

// The scheme and host of `address`; absent when it is no URL.
std::optional<SchemeAndHost> schemeAndHost(const std::string& address);

// How the services' loaders may reach an address.
enum class Reach {
  https,         // encrypted: always
  loopbackHttp,  // plain http to this computer (a local mirror or a test server)
  otherHttp,     // plain http to another computer: never
  unusable,      // no http or https address at all
};

// The reach of `address`, judged by its scheme and host.
Reach reach(const std::string& address);

// Whether a web service at `address` is refused: plain http to another
// computer. Such a service is never asked; every other reach is left to the
// loader (which fails an unusable address as it fails a bad one).
bool refused(const std::string& address);

}  // namespace orv::WebAddress

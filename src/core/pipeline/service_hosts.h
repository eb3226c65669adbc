#pragma once

#include <string>
#include <vector>

namespace orv {

// One web service's host as the user's settings name it.
struct ServiceHost {
  std::string service;  // as the user is told: "the music database", "AcoustID", …
  std::string address;  // scheme and host, as set
  std::string setting;  // the setting that names it

  friend bool operator==(const ServiceHost&, const ServiceHost&) = default;
};

// One rule for every web service: https, or plain http at this computer's
// own address (127.0.0.0/8, ::1, localhost: a local mirror or a self-hosted
// server). Plain http to another computer would send the look-ups, keys
// included, unencrypted, so such a host is refused before anything is asked
// of it: the user is told once, and the service is treated as one that is
// not there, never as one that did not answer, so nothing waits for it or
// asks it again.
namespace ServiceHosts {

// Whether a loader may use plain http for `address`: it names this computer.
bool allowsPlainHttp(const std::string& address);

// The hosts that are refused (WebAddress::refused), in the order given.
std::vector<ServiceHost> refused(const std::vector<ServiceHost>& hosts);

// What the user is told once about the refused hosts (one or more).
std::string refusalTitle(const std::vector<ServiceHost>& refused);
std::string refusalText(const std::vector<ServiceHost>& refused);

}  // namespace ServiceHosts
}  // namespace orv

/*
 * Sorts service hosts by whether their address may be used, and words the message about those that
 * may not. WebAddress makes both judgements about an address. The list that refused() returns is
 * the one to pass to refusalTitle() and refusalText(), so that both speak of the same hosts.
 */
#include "pipeline/service_hosts.h"

#include "web/web_address.h"

namespace orv::ServiceHosts {
namespace {

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // With three parts, i = 1 adds ", " and i = 2, the last, adds " and ".
    if (i > 0) out += i + 1 == parts.size() ? " and " : ", ";
    out += parts[i];
  }
  return out;
}

}  // namespace

bool allowsPlainHttp(const std::string& address) {
  return WebAddress::reach(address) == WebAddress::Reach::loopbackHttp;
}

std::vector<ServiceHost> refused(const std::vector<ServiceHost>& hosts) {
  std::vector<ServiceHost> out;
  for (const ServiceHost& host : hosts) {
    if (WebAddress::refused(host.address)) out.push_back(host);
  }
  return out;
}

std::string refusalTitle(const std::vector<ServiceHost>& refused) {
  // An empty list takes this way out too, so front() below has an element to read.
  if (refused.size() != 1) return "Service addresses need https";
  std::string name = refused.front().service;
  // "the music database" becomes "The music database address needs https", and "AcoustID" becomes
  // "The AcoustID address needs https".
  if (name.starts_with("the ")) {
    name[0] = 'T';
  } else {
    name = "The " + name;
  }
  return name + " address needs https";
}

std::string refusalText(const std::vector<ServiceHost>& refused) {
  std::vector<std::string> reached;
  std::vector<std::string> settings;
  for (const ServiceHost& host : refused) {
    reached.push_back(host.service + " at \u201C" + host.address + "\u201D");
    settings.push_back(host.setting);
  }
  const bool one = refused.size() == 1;
  return "Orvellion reaches " + listed(reached) +
         " only over https: plain http is used only for this computer's own address, such as "
         "http://127.0.0.1:5000.  Set " +
         (one ? "an https address" : "https addresses") + " in the " + listed(settings) +
         (one ? " setting" : " settings") + ", then start Orvellion again.";
}

}  // namespace orv::ServiceHosts

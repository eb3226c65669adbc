/*
 * Checks, from tables of addresses and expected answers, which hosts count as this computer and
 * how a scheme and host together decide an address's reach.
 */
#include "web/web_address.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

using WebAddress::Reach;

TEST(WebAddress, OnlyThisComputerIsLoopback) {
  struct Case {
    const char* host;
    bool loopback;
  };
  // The false cases are near misses: too few or too many parts, a part above 255, an empty part,
  // and names that merely begin like a loopback address.
  const Case cases[] = {
      {"127.0.0.1", true},
      {"127.8.9.10", true},
      {"127.255.255.255", true},
      {"localhost", true},
      {"LocalHost", true},
      {"::1", true},
      {"[::1]", true},
      {"128.0.0.1", false},
      {"10.0.0.1", false},
      {"127.0.0", false},
      {"127.0.0.1.5", false},
      {"127.0.0.256", false},
      {"127.0.0.1.example.org", false},
      {"1270.0.0.1", false},
      {"127..0.1", false},
      {"localhost.example.org", false},
      {"[::2]", false},
      {"mirror.lan", false},
      {"", false},
  };
  // The host is printed on failure, since the loop gives every row the same source line.
  for (const Case& c : cases) EXPECT_EQ(WebAddress::isLoopbackHost(c.host), c.loopback) << c.host;
}

TEST(WebAddress, ReachFollowsTheSchemeAndTheHost) {
  struct Case {
    const char* address;
    Reach reach;
  };
  // With https the host makes no difference; with http it separates loopback from the rest. An
  // address without a scheme is unusable, even with a port.
  const Case cases[] = {
      {"https://musicbrainz.org", Reach::https},
      {"HTTPS://mirror.lan:5000", Reach::https},
      {"http://127.0.0.1:5000", Reach::loopbackHttp},
      {"http://localhost:5000/", Reach::loopbackHttp},
      {"http://[::1]:5000", Reach::loopbackHttp},
      {"http://127.0.0.2", Reach::loopbackHttp},
      {"http://mirror.lan:5000", Reach::otherHttp},
      {"http://192.168.1.20:5000", Reach::otherHttp},
      {"http://127.0.0.1.nip.io:5000", Reach::otherHttp},
      {"ftp://127.0.0.1", Reach::unusable},
      {"mirror.lan:5000", Reach::unusable},
      {"", Reach::unusable},
  };
  for (const Case& c : cases) EXPECT_EQ(WebAddress::reach(c.address), c.reach) << c.address;
}

}  // namespace
}  // namespace orv

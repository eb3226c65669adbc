#pragma once

#include <string>

namespace orv::test {

// A file in tests/fixtures.
inline std::string fixture(const std::string& name) {
  return std::string(ORV_TEST_FIXTURES) + "/" + name;
}
// A file in the shared real-world samples beside the repository.
inline std::string sharedFixture(const std::string& name) {
  return std::string(ORV_SHARED_FIXTURES) + "/" + name;
}

}  // namespace orv::test

#pragma once

#include <string>

namespace orv::test {

// A file in tests/fixtures.
std::string fixture(const std::string& name);
// A file in the shared real-world samples beside the repository.
std::string sharedFixture(const std::string& name);

}  // namespace orv::test

#pragma once

#include <string>

namespace orv::test {

// A file in tests/fixtures.
std::string fixture(const std::string& name);
// A file of this checkout, by its path from the repository's root.
std::string repositoryFile(const std::string& relative);
// A file in the shared real-world samples beside the repository.
std::string sharedFixture(const std::string& name);

}  // namespace orv::test

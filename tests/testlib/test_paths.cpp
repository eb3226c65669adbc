#include "testlib/test_paths.h"

// The two folders are absolute paths of this checkout, given to this file
// alone: a compiler cache shared by several checkouts then misses only here.
namespace orv::test {

std::string fixture(const std::string& name) {
  return std::string(ORV_TEST_FIXTURES) + "/" + name;
}

std::string repositoryFile(const std::string& relative) {
  return std::string(ORV_TEST_FIXTURES) + "/../../" + relative;
}

std::string sharedFixture(const std::string& name) {
  return std::string(ORV_SHARED_FIXTURES) + "/" + name;
}

}  // namespace orv::test

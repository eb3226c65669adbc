// The catalogue fuzz target is seeded with the texts of the test catalogues:
// this test fails when the committed seeds and the catalogues drift apart.
// Run with ORV_WRITE_FUZZ_SEEDS=1 to write the seeds afresh.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "support/text.h"
#include "test_catalogues.h"
#include "testlib/temp_dir.h"
#include "testlib/test_paths.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// Seed name -> text: "<catalogue>-<file>.txt", the file's "/" as "_".
std::map<std::string, std::string> seeds() {
  const std::pair<const char*, test::CatalogueFolder> catalogues[] = {
      {"duets", test::duets()},
      {"aliases", test::aliases()},
      {"places", test::places()},
      {"nordljus", test::nordljus().split("Zoë Vale", 2)},
  };
  std::map<std::string, std::string> out;
  for (const auto& [name, catalogue] : catalogues) {
    for (const auto& [file, text] : catalogue.texts()) {
      out[std::string(name) + "-" + text::replaceAll(file, "/", "_") + ".txt"] = text;
    }
  }
  return out;
}

TEST(CatalogueFuzzSeeds, AreTheTextsOfTheTestCatalogues) {
  const fs::path folder = test::repositoryFile("fuzz/corpus/catalogue");
  const auto expected = seeds();
  if (std::getenv("ORV_WRITE_FUZZ_SEEDS")) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto& [name, text] : expected) test::writeFile((folder / name).string(), text);
  }
  std::map<std::string, std::string> committed;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const auto bytes = test::readFile(entry.path().string());
    committed[entry.path().filename().string()] = std::string(bytes.begin(), bytes.end());
  }
  EXPECT_EQ(committed, expected) << "run this test with ORV_WRITE_FUZZ_SEEDS=1 to write the seeds";
}

}  // namespace
}  // namespace orv

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv::test {

// A private folder made with mkdtemp, removed with its content on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::vector<std::uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
void writeFile(const std::string& path, const std::string& bytes);
void copyFile(const std::string& from, const std::string& to);

// Runs a command given as an argument list (no shell); returns its exit status
// and fills `output` with what it printed on standard output.
int runProgram(const std::vector<std::string>& argv, std::string* output = nullptr);

}  // namespace orv::test

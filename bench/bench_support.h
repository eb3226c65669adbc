#pragma once

// What the comparison benchmarks share: timing one side of a comparison
// across runs, a private folder for the files made at run time, and the
// ratio line printed at the end.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace orv::bench {

// The wall time of the runs of one side of a comparison.
struct Timing {
  double seconds = 0;
  long long runs = 0;

  double mean() const { return runs ? seconds / static_cast<double>(runs) : 0; }

  // Runs `work` once and adds its time.
  template <class Work>
  void time(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++runs;
  }
};

// A new private folder under $TMPDIR (or /tmp) whose name begins with
// `prefix`; empty when it cannot be made.
inline std::string makePrivateFolder(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

// Prints "<label>: <ours / theirs> (target: at most <target>)".
inline void printRatio(const char* label, const Timing& ours, const Timing& theirs, double target) {
  if (theirs.mean() > 0) {
    std::printf("%s: %.2f (target: at most %.1f)\n", label, ours.mean() / theirs.mean(), target);
  }
}

// Peak resident memory (VmHWM) since the last reset, in KiB; -1 when unknown.
inline long peakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// Starts a new peak: the next peakResidentKiB() counts from now.
inline bool resetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return static_cast<bool>(clear);
}

}  // namespace orv::bench

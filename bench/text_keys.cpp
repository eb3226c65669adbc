// Every text key over hostile texts: 100,000 blanks (alone and between two
// letters), 100,000 opening brackets, 100,000 "feat ", a featuring word before
// 100,000 blanks, 20,000 featuring tails before two line feeds, and a title of
// a million bytes in many scripts. Goal: every key well under a second for
// each of them; every step of a key is linear in the length of its text.
//
// One benchmark a key and text ("<text>/<key>"); the slowest is printed at
// the end.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "testlib/text_key_functions.h"

namespace {

struct Slowest {
  std::string name;
  double seconds = 0;
};
Slowest gSlowest;

void registerAll() {
  for (const orv::test::HostileText& hostile : orv::test::hostileTexts()) {
    for (const orv::test::TextKeyFunction& key : orv::test::textKeyFunctions()) {
      const std::string name = hostile.name + "/" + key.name;
      benchmark::RegisterBenchmark(
          name.c_str(),
          [&hostile, &key, name](benchmark::State& state) {
            for (auto _ : state) {
              const auto start = std::chrono::steady_clock::now();
              benchmark::DoNotOptimize(key.of(hostile.text));
              const double seconds =
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
              if (seconds > gSlowest.seconds) gSlowest = {name, seconds};
            }
          })
          ->Unit(benchmark::kMillisecond)
          ->Iterations(2);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("slowest key over a hostile text: %s, %.0f ms (target: well under 1000 ms)\n",
              gSlowest.name.c_str(), gSlowest.seconds * 1000);
  return 0;
}

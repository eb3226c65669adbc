// Decoding a real recording-search answer (nine recordings, 33 KB) into
// candidates: microseconds per answer over 10,000 answers.

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "musicbrainz/musicbrainz_response.h"
#include "testlib/test_paths.h"

namespace {

// A file that cannot be opened gives an empty string, because the stream iterator then equals the
// end iterator at once.
std::string readAnswer() {
  std::ifstream in(orv::test::fixture("musicbrainz/recording-search.json"), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BM_DecodeRecordingSearch(benchmark::State& state) {
  // Read before the loop, so the timing covers decoding and no disk access.
  const std::string body = readAnswer();
  if (body.empty()) {
    state.SkipWithError("recording-search.json not found");
    return;
  }
  for (auto _ : state) {
    auto candidates = orv::MusicBrainzResponse::decode(body);
    // Keeps the compiler from dropping the decode, whose result nothing else uses.
    benchmark::DoNotOptimize(candidates);
  }
  // The library wants totals over the whole run, here 10,000 times the body's size, and derives
  // the rates itself.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(body.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_DecodeRecordingSearch)->Iterations(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

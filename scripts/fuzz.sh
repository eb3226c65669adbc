#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build/fuzz and runs them for 60
# seconds in all over their corpora in fuzz/corpus/<target>; fails on a finding.
# Prints one line per target; the fuzzer's log is kept in build/fuzz/logs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"
total_seconds="${ORV_FUZZ_SECONDS:-60}"
export CCACHE_DIR="${CCACHE_DIR:-$root/build/ccache}"
mkdir -p "$build/logs"
if ! CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORV_BUILD_FUZZ=ON -DORV_BUILD_TESTS=OFF -DORV_BUILD_APP=OFF -DORV_SANITIZE=OFF \
    >"$build/logs/configure.log" 2>&1; then
  cat "$build/logs/configure.log"
  exit 1
fi
targets=()
for dir in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
if ((${#targets[@]} == 0)); then
  echo "fuzz: no corpus folders"
  exit 1
fi
build_targets=()
for t in "${targets[@]}"; do build_targets+=("orv_fuzz_$t"); done
if ! cmake --build "$build" --target "${build_targets[@]}" >"$build/logs/build.log" 2>&1; then
  cat "$build/logs/build.log"
  exit 1
fi
seconds=$((total_seconds / ${#targets[@]}))
((seconds > 0)) || seconds=1
status=0
for t in "${targets[@]}"; do
  work=$(mktemp -d)  # new inputs go here; the committed corpus is only read
  log="$build/logs/$t.log"
  mkdir -p "$build/artifacts/$t"
  if ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" "$build/fuzz/orv_fuzz_$t" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -artifact_prefix="$build/artifacts/$t/" "$work" "$root/fuzz/corpus/$t" >"$log" 2>&1; then
    runs=$(grep -o 'Done [0-9]* runs' "$log" | tail -1 || true)
    echo "fuzz $t: ${runs:-done} in ${seconds}s, no finding"
  else
    echo "fuzz $t: FINDING (log: $log, inputs: $build/artifacts/$t/)"
    tail -40 "$log"
    status=1
  fi
  rm -rf "$work"
done
exit $status

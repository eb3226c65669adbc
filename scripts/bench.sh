#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks in Release and runs them
# (all of them, or those whose names are given: scripts/bench.sh tag_read).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/bench"
source "$root/scripts/ccache_env.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DORV_BUILD_TESTS=OFF -DORV_BUILD_APP=ON -DORV_BUILD_BENCH=ON
cmake --build "$build" --parallel "$(nproc)"
names=("$@")
if ((${#names[@]} == 0)); then
  for exe in "$build"/bench/orv_bench_*; do names+=("$(basename "$exe" | sed 's/^orv_bench_//')"); done
fi
for name in "${names[@]}"; do
  echo "== $name"
  "$build/bench/orv_bench_$name"
done

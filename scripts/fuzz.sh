#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build/fuzz and runs them over their
# corpora in fuzz/corpus/<target> for 60 seconds of wall time in all; fails on a
# finding. The targets run side by side, as many at once as there are cores, and
# share the time between the rounds this takes. Prints one line per target; the
# fuzzer's log is kept in build/fuzz/logs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"
total_seconds="${ORV_FUZZ_SECONDS:-60}"
source "$root/scripts/ccache_env.sh"
mkdir -p "$build/logs"
started=$SECONDS
if ! CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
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
if ! cmake --build "$build" --parallel "$(nproc)" --target "${build_targets[@]}" \
    >"$build/logs/build.log" 2>&1; then
  cat "$build/logs/build.log"
  exit 1
fi
echo "fuzz: built ${#targets[@]} target(s) in $((SECONDS - started)) s"

jobs=$(nproc)
((jobs > ${#targets[@]})) && jobs=${#targets[@]}
rounds=$(((${#targets[@]} + jobs - 1) / jobs))
seconds=$((total_seconds / rounds))
((seconds > 0)) || seconds=1

# The longest time one input may take (seconds) and its largest size. The
# text keys are linear in their text: on texts short enough that no key needs
# long, a slow input is a finding in itself.
limits_of() {
  case $1 in
    text_keys) echo "-timeout=5 -max_len=16384" ;;
    *) echo "-timeout=10 -max_len=65536" ;;
  esac
}

# Runs target $1 for $seconds; its exit status says whether it found something.
run_target() {
  local t=$1 work log limits
  read -ra limits <<<"$(limits_of "$t")"
  work=$(mktemp -d)  # new inputs go here; the committed corpus is only read
  log="$build/logs/$t.log"
  mkdir -p "$build/artifacts/$t"
  local status=0
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" "$build/fuzz/orv_fuzz_$t" \
    -max_total_time="$seconds" "${limits[@]}" -rss_limit_mb=2048 \
    -artifact_prefix="$build/artifacts/$t/" "$work" "$root/fuzz/corpus/$t" >"$log" 2>&1 || status=$?
  rm -rf "$work"
  return $status
}

status=0
for ((first = 0; first < ${#targets[@]}; first += jobs)); do
  round=("${targets[@]:first:jobs}")
  pids=()
  for t in "${round[@]}"; do
    run_target "$t" &
    pids+=($!)
  done
  for i in "${!round[@]}"; do
    t=${round[i]}
    log="$build/logs/$t.log"
    if wait "${pids[i]}"; then
      runs=$(grep -o 'Done [0-9]* runs' "$log" | tail -1 || true)
      echo "fuzz $t: ${runs:-done} in ${seconds}s, no finding"
    else
      echo "fuzz $t: FINDING (log: $log, inputs: $build/artifacts/$t/)"
      tail -40 "$log"
      status=1
    fi
  done
done
exit $status

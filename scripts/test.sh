#!/usr/bin/env bash
# Installs what is missing, builds with warnings and sanitizers, fuzzes, and
# runs every test; says how long each phase took.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/test"
source "$root/scripts/ccache_env.sh"
mkdir -p "$build"

phases=()
phase_start=$SECONDS
# Ends the phase named $1: prints and keeps its time.
end_phase() {
  local line
  line=$(printf '%-8s %4d s' "$1" $((SECONDS - phase_start)))
  echo "== phase $line"
  phases+=("$line")
  phase_start=$SECONDS
}

"$root/scripts/setup.sh"
end_phase set-up

# What the compiler cache did for this build alone (the cache is shared).
export CCACHE_STATSLOG="$build/ccache-stats.log"
rm -f "$CCACHE_STATSLOG"
# Debug information of lines and functions only (-g1): the sanitizers' reports
# still name every frame's file and line, and the sanitized objects, which are
# most of a cold build's time, compile and link faster without the rest.
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
  -DORV_SANITIZE=ON -DORV_BUILD_TESTS=ON -DORV_BUILD_APP=ON
cmake --build "$build" --parallel "$(nproc)"
if [[ -f "$CCACHE_STATSLOG" ]]; then
  ccache --show-log-stats 2>/dev/null | grep -m 2 -E '^ *(Hits|Misses):' | sed 's/^ */ccache /' || true
fi
unset CCACHE_STATSLOG
end_phase build

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen
# The fuzzers run first so that the test runner's summary closes the output.
if [[ -x "$root/scripts/fuzz.sh" ]]; then
  "$root/scripts/fuzz.sh"
fi
end_phase fuzz

set +e
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600 \
  2>&1 | tee "$build/ctest.log"
status=${PIPESTATUS[0]}
set -e
end_phase tests

echo
echo "Time of each phase:"
printf '  %s\n' "${phases[@]}"
# The runner's summary again, so that it still closes the output.
echo
sed -n '/tests passed, .* tests failed out of/,$p' "$build/ctest.log"
exit "$status"

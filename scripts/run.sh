#!/usr/bin/env bash
# Installs what is missing, builds Orvellion and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/release"
source "$root/scripts/ccache_env.sh"
configure=(-S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_BUILD_TESTS=OFF)
# Configured once, and again only when these options change: `cmake --build`
# configures again by itself when a list file changed.
configured="$build/.run-configure"
if [[ ! -f "$build/build.ninja" || "$(cat "$configured" 2>/dev/null)" != "${configure[*]}" ]]; then
  cmake "${configure[@]}"
  printf '%s\n' "${configure[*]}" >"$configured"
fi
cmake --build "$build" --parallel "$(nproc)" --target orvellion
exec "$build/src/app/orvellion" "$@"

#!/usr/bin/env bash
# Installs what is missing, builds Orvellion and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build="$root/build/release"
source "$root/scripts/ccache_env.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORV_BUILD_TESTS=OFF
cmake --build "$build" --parallel "$(nproc)" --target orvellion
exec "$build/src/app/orvellion" "$@"

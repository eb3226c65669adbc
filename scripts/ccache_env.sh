# Sourced by the build scripts: the compiler cache lives outside the checkout,
# so that a fresh clone (CI's) finds what earlier builds on this machine left.
# CMake adds the settings that make entries shareable between checkouts
# (cmake/BuildSpeed.cmake).
if [[ -z "${CCACHE_DIR:-}" ]]; then
  if [[ -n "${XDG_CACHE_HOME:-}" || -n "${HOME:-}" ]]; then
    export CCACHE_DIR="${XDG_CACHE_HOME:-$HOME/.cache}/orvellion-ccache"
  else
    export CCACHE_DIR="$root/build/ccache"
  fi
fi

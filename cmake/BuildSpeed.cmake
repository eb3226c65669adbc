# Compiler cache and linker. Neither changes what is built, only how fast.

# ccache, with paths taken relative to the source root and the build folder
# left out of the hash, so that every worktree and clone of the repository
# (CI's fresh clone too) shares the entries of one cache. The cache folder
# itself comes from CCACHE_DIR (scripts/test.sh and scripts/fuzz.sh default it
# to ${XDG_CACHE_HOME:-$HOME/.cache}/orvellion-ccache). A changed header still
# misses: ccache hashes the content of every file a compilation includes.
find_program(CCACHE_PROGRAM ccache)
find_program(ENV_PROGRAM env)
if(CCACHE_PROGRAM AND ENV_PROGRAM)
  set(ORV_CCACHE_LAUNCHER
      ${ENV_PROGRAM} CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=true ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${ORV_CCACHE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ORV_CCACHE_LAUNCHER})
endif()

# The fastest linker at hand (mold, then lld; ORV_LINKER names one, or
# "default" keeps the compiler's own). The links are not cached, so every
# build of the tests pays for them.
set(ORV_LINKER "" CACHE STRING "Linker for -fuse-ld (empty: mold, else lld, else the default)")
include(CheckLinkerFlag)
if(ORV_LINKER STREQUAL "")
  foreach(candidate mold lld)
    check_linker_flag(CXX -fuse-ld=${candidate} ORV_HAVE_LINKER_${candidate})
    if(ORV_HAVE_LINKER_${candidate})
      add_link_options(-fuse-ld=${candidate})
      break()
    endif()
  endforeach()
elseif(NOT ORV_LINKER STREQUAL "default")
  add_link_options(-fuse-ld=${ORV_LINKER})
endif()

# Only the shared libraries a program uses are recorded in it: a test that
# touches no FFmpeg code does not load FFmpeg and its hundred dependencies at
# every start, which is most of a test process's start-up time.
add_link_options(LINKER:--as-needed)

#!/usr/bin/env bash
# Configures and builds everything into build/ (programs in build/bin, tests in build/tests),
# with AddressSanitizer and UBSan unless ZEPO_SANITIZE=OFF. CMAKE_BUILD_PARALLEL_LEVEL sets
# the number of jobs (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
# A new sanitizer build (CI's always is) keeps line tables only as debug information
# (-g1): the sanitizers' reports keep their file and line, and each file compiles in about
# a sixth less time than with full debug information. A folder made before keeps its
# flags, since changing them recompiles everything.
flags=()
if [ ! -f build/CMakeCache.txt ] && [ "${ZEPO_SANITIZE:-ON}" = ON ]; then
  flags=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPO_SANITIZE="${ZEPO_SANITIZE:-ON}" "${flags[@]}" \
  >/dev/null
cmake --build build -j "$jobs"

#!/usr/bin/env bash
# Configures and builds everything into build/ (programs in build/bin, tests in build/tests),
# with AddressSanitizer and UBSan unless ZEPO_SANITIZE=OFF. CMAKE_BUILD_PARALLEL_LEVEL sets
# the number of jobs (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPO_SANITIZE="${ZEPO_SANITIZE:-ON}" >/dev/null
cmake --build build -j "$jobs"

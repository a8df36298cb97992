#!/usr/bin/env bash
# Sets up the machine, builds with AddressSanitizer and UBSan, runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# The layout of every C++ file is clang-format's (scripts/format.sh lays it out).
bash scripts/format.sh --check
ZEPO_SANITIZE=ON bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build --output-on-failure -j "$(nproc)"

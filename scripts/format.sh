#!/usr/bin/env bash
# Lays out every C++ file of the tree with clang-format (.clang-format), or with --check
# only says which files differ from that layout and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
  clang-format --dry-run --Werror "${files[@]}"
else
  clang-format -i "${files[@]}"
fi

#!/usr/bin/env bash
# Sets up, builds the benchmarks asked for without sanitizers (Release, into build-rel/) and
# runs them.
# Each prints its results as "name: ours X, baseline Y, ratio R (goal G)", both sides measured
# in this run. Run on an otherwise idle machine: the ratios are what counts, not the times.
# CMAKE_BUILD_PARALLEL_LEVEL sets the number of build jobs (default: one per processor).
#   bash scripts/bench.sh [bench_name ...]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
benches=("$@")
[ ${#benches[@]} -gt 0 ] || benches=(bench_startup bench_firstrequest bench_request bench_service bench_picker bench_stock bench_document bench_lists
                                    bench_dataset bench_grid bench_sheets bench_import bench_statistics bench_statpage)
cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEPO_SANITIZE=OFF >/dev/null
cmake --build build-rel -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target "${benches[@]}"
export QT_QPA_PLATFORM=offscreen
for bench in "${benches[@]}"; do
  echo "== $bench"
  "build-rel/bin/$bench"
done

#!/usr/bin/env bash
# Builds the benchmarks in Release in build-bench/ (a folder of their own,
# without the tests) and runs them on one core: the rover against its floor,
# the arrival scan, a busy scene's frame, the key handler, the stand-in
# host's speed (build-bench/bench/rover_bench) and the crew operations
# (build-bench/bench/crew_bench); then, when valgrind is installed and no
# arguments are given, the instructions of one per-step update of the rover
# and of its floor under callgrind. Extra arguments go to both programs, for
# example --benchmark_filter=PerStep or --benchmark_repetitions=5.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
echo "== building (build-bench/, Release)"
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DROVER_TESTS=OFF -DROVER_BENCHMARKS=ON >/dev/null
cmake --build build-bench -j "$jobs" --target rover_bench crew_bench
# One core: the figures are for one simulation thread.
pin=()
command -v taskset >/dev/null 2>&1 && pin=(taskset -c 0)
echo "== rover_bench"
"${pin[@]}" build-bench/bench/rover_bench "$@"
echo "== crew_bench"
"${pin[@]}" build-bench/bench/crew_bench "$@"

if [ $# -eq 0 ] && command -v valgrind >/dev/null 2>&1; then
  echo "== callgrind: instructions per per-step update (10000 updates each)"
  out=build-bench/callgrind.out
  valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
    --toggle-collect='*countedUpdates*' build-bench/bench/rover_bench --steps=10000 >/dev/null 2>&1
  callgrind_annotate --inclusive=yes "$out" | awk '/clbkPostStep/ {
    gsub(",", "", $1); who = ($0 ~ /FloorVessel/) ? "floor" : "rover"; print who ": " $1 / 10000 " instructions" }'
fi

#!/usr/bin/env bash
# Builds the benchmarks in Release in build-bench/ (a folder of their own,
# without the tests) and runs them on one core: the rover against its floor,
# the arrival scan, a busy scene's frame, the key handler, the stand-in
# host's speed (build-bench/bench/rover_bench) and the crew operations
# (build-bench/bench/crew_bench); without arguments also the ratios against
# the floors over seven starts of the program; then, when valgrind is
# installed and no arguments are given, instruction counts under callgrind:
# one per-step update of the rover and of its floor (and their ratio), the
# arrival scan and its floor per crew vessel, and one step of the stand-in
# host with ten rovers parked and with ten driving. Extra arguments go to
# both programs, for example --benchmark_filter=PerStep or
# --benchmark_repetitions=5. ROVER_BENCH_CORE=N runs them on core N (default 0).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
echo "== building (build-bench/, Release)"
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DROVER_TESTS=OFF -DROVER_BENCHMARKS=ON >/dev/null
cmake --build build-bench -j "$jobs" --target rover_bench crew_bench
# One core: the figures are for one simulation thread.
pin=()
command -v taskset >/dev/null 2>&1 && pin=(taskset -c "${ROVER_BENCH_CORE:-0}")
echo "== rover_bench"
# Without arguments: five repetitions of each case, their medians. (Random
# interleaving of the cases was tried: each repetition then runs after other
# cases' worlds were made and dropped, and a floor came out slower than the
# rover it is the floor of.)
runs=("$@")
[ $# -eq 0 ] && runs=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true)
"${pin[@]}" build-bench/bench/rover_bench "${runs[@]}"
echo "== crew_bench"
"${pin[@]}" build-bench/bench/crew_bench "${runs[@]}"

if [ $# -eq 0 ]; then
  # Each ratio against its floor from seven starts of the program, printed
  # with their median (each start's is the median of its pairs of blocks).
  echo "== ratios against the floors (time), seven starts, each case in alternation"
  for start in 1 2 3 4 5 6 7; do
    "${pin[@]}" build-bench/bench/rover_bench --benchmark_filter=Ratio --benchmark_min_time=0.3 2>/dev/null |
      awk '/Ratio/ { for (i = 1; i <= NF; i++) if ($i ~ /^ratio=/) print $1, substr($i, 7) }'
  done | sort -k1,1 -k2,2n | awk '
    { name[$1] = 1; v[$1, ++n[$1]] = $2 }
    END { for (k in name) { line = ""; for (i = 1; i <= n[k]; i++) line = line " " v[k, i]
          printf "  %s: median %s of%s\n", k, v[k, int((n[k] + 1) / 2)], line } }' | sort
fi

if [ $# -eq 0 ] && command -v valgrind >/dev/null 2>&1; then
  # Instructions of a counted loop (named for --toggle-collect) per unit;
  # a loop templated on whether the crew vessels ask to board shows both.
  count() {  # LOOP UNITS ARGUMENT WHEN-TRUE WHEN-FALSE
    local out=build-bench/callgrind.out
    valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
      --toggle-collect="*$1*" build-bench/bench/rover_bench "$3" >/dev/null 2>&1
    callgrind_annotate --inclusive=yes --auto=no "$out" |
      awk -v loop="$1" -v units="$2" -v yes="$4" -v no="$5" '$0 ~ "[: ]" loop "[<(]" {
      gsub(",", "", $1); kind = ($0 ~ /<true>/) ? ", " yes : ($0 ~ /<false>/) ? ", " no : ""
      printf "  %s%s: %.0f instructions\n", loop, kind, $1 / units }'
  }
  echo "== callgrind: instructions per per-step update (10000 updates each)"
  out=build-bench/callgrind.out
  valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
    --toggle-collect='*countedUpdates*' build-bench/bench/rover_bench --steps=10000 >/dev/null 2>&1
  # An update is the calls before and after the host's step: each one's
  # inclusive count, added.
  callgrind_annotate --inclusive=yes --auto=no "$out" | awk '/clbkPreStep|clbkPostStep/ {
      gsub(",", "", $1); who = ($0 ~ /FloorVessel/) ? "floor" : "rover"; call = who (($0 ~ /clbkPreStep/) ? "pre" : "post")
      if ($1 / 10000 > c[call]) c[call] = $1 / 10000 }
    END { n["rover"] = c["roverpre"] + c["roverpost"]; n["floor"] = c["floorpre"] + c["floorpost"]
          print "  rover: " n["rover"] " instructions (" c["roverpre"] " before the step)"
          print "  floor: " n["floor"] " instructions (" c["floorpre"] " before the step)"
          if (n["floor"] > 0) printf "  rover / floor: %.2f (in time: the ratio above)\n", n["rover"] / n["floor"] }'
  echo "== callgrind: instructions per crew vessel in a scan of 1000 (20 scans each)"
  count countedScans 20000 --scans=20 "asking to board" walking
  count countedFloorScans 20000 --scans=20 "asking to board" walking
  echo "== callgrind: instructions per host step, 10 rovers parked or driving, 10 crew vessels walking"
  count countedHostSteps 1000 --host-steps=1000 driving parked
fi

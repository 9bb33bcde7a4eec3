#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang, libFuzzer and the address and
# undefined-behaviour sanitizers (build-fuzz/), then runs each target for
# SECONDS (default 60), one after another.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     targets: see fuzz/CMakeLists.txt
#
# Each run starts from the seed corpus fuzz/corpus/TARGET/, which it only
# reads, with the dictionary fuzz/TARGET.dict. What it finds stays in the
# build folder: new inputs in build-fuzz/corpus/TARGET/, an input that makes a
# target fail in build-fuzz/findings/TARGET/ (the script then stops and names
# it). To keep a finding as a regression seed, copy it into fuzz/corpus/TARGET/,
# where the test suite replays it.
#
# The target crew_conservation is no libFuzzer target: it plays whole crew
# sessions of the stand-in host, seed after seed, for SECONDS; a failing
# seed's scenario and script go to build-fuzz/findings/crew_conservation/,
# printed with the command that plays them again in the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh

seconds=${1:-60}
[ $# -gt 0 ] && shift
case "$seconds" in
  ''|*[!0-9]*) echo "usage: scripts/fuzz.sh [SECONDS] [TARGET...]" >&2; exit 2 ;;
esac
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(crew_line vessel_block exchange_file peer_names scenario script crew_conservation)
fi
builds=()
for target in "${targets[@]}"; do
  if [ "$target" = crew_conservation ]; then builds+=(crew_conservation); else builds+=("fuzz_$target"); fi
done

root=$(pwd)
dir=$root/build-fuzz
jobs=$(nproc 2>/dev/null || echo 2)
cc=$(command -v clang); cxx=$(command -v clang++)
echo "== building the fuzz targets ($dir)"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DROVER_FUZZ=ON -DROVER_TESTS=OFF -DROVER_BENCHMARKS=OFF -DROVER_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$dir" -j "$jobs" --target fuzz_rover "${builds[@]}"

for target in "${targets[@]}"; do
  mkdir -p "$dir/findings/$target"
  if [ "$target" = crew_conservation ]; then
    echo "== crew conservation sessions for $seconds s"
    if ! "$dir/fuzz/crew_conservation" "$seconds" "$dir/findings/$target"; then
      echo "fuzz.sh: $target failed; the seed's scenario and script are in $dir/findings/$target/" >&2
      exit 1
    fi
    continue
  fi
  mkdir -p "$dir/corpus/$target"
  echo "== fuzzing $target for $seconds s"
  # Absolute paths: the targets work in a scratch folder of their own.
  if ! "$dir/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
      -dict="$root/fuzz/$target.dict" -artifact_prefix="$dir/findings/$target/" \
      "$dir/corpus/$target" "$root/fuzz/corpus/$target"; then
    echo "fuzz.sh: $target failed; the input is in $dir/findings/$target/" >&2
    exit 1
  fi
done
echo "== no findings"

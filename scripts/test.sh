#!/usr/bin/env bash
# Builds and runs every test twice: a normal build (build/) and a build with
# the address and undefined-behaviour sanitizers (build-asan/).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
for variant in normal sanitize; do
  # Benchmarks have a build of their own (scripts/bench.sh).
  if [ "$variant" = normal ]; then dir=build; flags=(-DROVER_BENCHMARKS=OFF); else dir=build-asan; flags=(-DROVER_SANITIZE=ON -DROVER_BENCHMARKS=OFF); fi
  echo "== $variant build ($dir)"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== $variant tests"
  (cd "$dir" && ctest --output-on-failure -j "$jobs")
done

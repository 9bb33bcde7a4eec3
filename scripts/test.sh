#!/usr/bin/env bash
# Builds and runs every test twice: a normal build with GCC (build/) and a
# build with clang and the address and undefined-behaviour sanitizers
# (build-asan/), so that both compilers build everything. Warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
for variant in normal sanitize; do
  if [ "$variant" = normal ]; then
    dir=build; cc=$(command -v gcc); cxx=$(command -v g++); flags=()
  else
    dir=build-asan; cc=$(command -v clang); cxx=$(command -v clang++); flags=(-DROVER_SANITIZE=ON -DROVER_BENCHMARKS=OFF)
  fi
  # A folder configured for another compiler is configured afresh.
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx "CMAKE_CXX_COMPILER:[A-Z]*=$cxx" "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  echo "== $variant build ($dir, $cxx)"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DROVER_WARNINGS_AS_ERRORS=ON "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== $variant tests"
  (cd "$dir" && ctest --output-on-failure -j "$jobs")
done

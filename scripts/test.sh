#!/usr/bin/env bash
# Builds and runs every test three times: a normal build with GCC (build/),
# a build with clang and the address and undefined-behaviour sanitizers
# (build-asan/), so that both compilers build everything, and a Windows build
# (build-mingw/, MinGW-w64) whose tests run under Wine; then the two modules
# in Microsoft's C++ ABI for 64 and 32 bits (build-msvc64/, build-msvc32/,
# clang) with their own tests, also under Wine. Warnings are errors.
# ROVER_SKIP_WINE=1 leaves the Windows stages out. When a built folder of the
# host's Linux port is found (ROVER_REAL_PORT, else ../shared/realhost/port
# beside the checkout), the real-host stage plays the rover in copies of it.
set -euo pipefail
cd "$(dirname "$0")/.."
# The real-host stage's port folder (the stage is below); ensure-deps.sh
# installs what the port needs to run when there is one.
if [ -z "${ROVER_REAL_PORT:-}" ] && [ -d ../shared/realhost/port ]; then ROVER_REAL_PORT=../shared/realhost/port; fi
if [ -n "${ROVER_REAL_PORT:-}" ] && [ -d "$ROVER_REAL_PORT" ]; then ROVER_REAL_PORT=$(cd "$ROVER_REAL_PORT" && pwd); fi
export ROVER_REAL_PORT=${ROVER_REAL_PORT:-}
scripts/ensure-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
for variant in normal sanitize; do
  # The benchmarks' figures come from a build of their own (scripts/bench.sh);
  # the normal build runs each benchmark program once, briefly, as a test.
  if [ "$variant" = normal ]; then
    dir=build; cc=$(command -v gcc); cxx=$(command -v g++); flags=(-DROVER_BENCHMARKS=ON)
  else
    dir=build-asan; cc=$(command -v clang); cxx=$(command -v clang++); flags=(-DROVER_SANITIZE=ON -DROVER_BENCHMARKS=OFF)
  fi
  # A folder configured for another compiler is configured afresh.
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx "CMAKE_CXX_COMPILER:[A-Z]*=$cxx" "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  echo "== $variant build ($dir, $cxx)"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DROVER_WARNINGS_AS_ERRORS=ON -DROVER_TESTS=ON "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== $variant tests"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" -LE real-host)
done

# ---------------------------------------------------------------- real-host stage
# The rover played in the host's Linux port: the sessions of
# tests/realhost/, each in its own copy of the port in build/real-host/,
# run as the CTest tests labelled real-host (`ctest -L real-host` alone).
if [ -z "$ROVER_REAL_PORT" ]; then
  echo "== real-host stage skipped: no port folder (ROVER_REAL_PORT is unset and there is no ../shared/realhost/port beside the checkout); docs/real-host.md says how to build the port and run the stage"
  cmake -S . -B build -DROVER_REAL_PORT= >/dev/null
else
  echo "== real-host stage (port: $ROVER_REAL_PORT)"
  cmake -S . -B build -DROVER_REAL_PORT="$ROVER_REAL_PORT" >/dev/null
  cmake --build build -j "$jobs"
  started=$(date +%s)
  (cd build && ctest --output-on-failure -j "$jobs" -L real-host --no-tests=error)
  echo "== real-host stage: $(( $(date +%s) - started )) s"
fi

if [ "${ROVER_SKIP_WINE:-0}" = 1 ]; then
  echo "== Windows build skipped (ROVER_SKIP_WINE=1)"
  exit 0
fi
dir=build-mingw
echo "== Windows build ($dir)"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DROVER_WARNINGS_AS_ERRORS=ON >/dev/null
# The build's own Wine prefix, made once (half a minute). Wine's server then
# stays up for the whole stage, so each test process starts in well under a
# second; a server left from an earlier run is stopped first.
[ -d "$dir/wineprefix" ] || "$dir/wine-run.sh" wineboot --init >/dev/null 2>&1
"$dir/wine-server.sh" -k 2>/dev/null || true
"$dir/wine-server.sh" -w 2>/dev/null || true
"$dir/wine-server.sh" -p
servers=("$dir/wine-server.sh")
trap 'for s in "${servers[@]}"; do "$s" -k 2>/dev/null || true; done' EXIT
# The first program of a new server starts Wine's background services, which
# keep its output open as long as the server lives: start them here, with
# nothing to hold, not under the build or a test.
"$dir/wine-run.sh" cmd /c exit >/dev/null 2>&1 </dev/null
cmake --build "$dir" -j "$jobs"
echo "== Windows tests under Wine"
rm -rf "$dir/scratch"  # scratch folders a crashed test left behind
(cd "$dir" && ctest --output-on-failure -j "$jobs")

# The two modules in Microsoft's C++ ABI, for the simulator's 32-bit and
# 64-bit releases (clang, cmake/clang-msvc-*.cmake): their shape, VESSEL2's
# callback slots, and their runs in the small host under Wine. Both builds
# share one Wine prefix (a 64-bit one, which runs 32-bit programs too).
prefix="$PWD/build-msvc64/wineprefix"
for bits in 64 32; do
  dir=build-msvc$bits
  [ "$bits" = 32 ] && arch=i686 || arch=x86_64
  echo "== Windows build in Microsoft's ABI, $bits bits ($dir)"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE=cmake/clang-msvc-$arch.cmake \
    -DROVER_WARNINGS_AS_ERRORS=ON -DROVER_WINE_PREFIX="$prefix" >/dev/null
  if [ "$bits" = 64 ]; then
    [ -d "$prefix" ] || "$dir/wine-run.sh" wineboot --init >/dev/null 2>&1
    "$dir/wine-server.sh" -k 2>/dev/null || true
    "$dir/wine-server.sh" -w 2>/dev/null || true
    "$dir/wine-server.sh" -p
    servers+=("$dir/wine-server.sh")
    "$dir/wine-run.sh" cmd /c exit >/dev/null 2>&1 </dev/null
  fi
  cmake --build "$dir" -j "$jobs"
  echo "== Microsoft-ABI tests, $bits bits"
  (cd "$dir" && ctest --output-on-failure -j "$jobs")
done

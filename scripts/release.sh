#!/usr/bin/env bash
# Makes the archives a player installs, each laid out as the simulator's
# folder and named with the project's version (release/CMakeLists.txt):
#   DustRider-VERSION-windows-x64.zip, DustRider-VERSION-windows-x86.zip and
#   DustRider-VERSION-linux-port.zip
# in ROVER_RELEASE_DIR (default: build-release/archives). Builds what they
# hold in build folders of their own: build-release/ (this machine: the
# port's modules, the crew add-on stand-in, the class files and meshes) and
# build-release-msvc64/, build-release-msvc32/ (the modules in Microsoft's
# ABI), then packs each with CPack and prints its files.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
out=${ROVER_RELEASE_DIR:-$repo/build-release/archives}
mkdir -p "$out"
out=$(cd "$out" && pwd)
echo "== the archives go to $out (set ROVER_RELEASE_DIR for another folder)"
scripts/ensure-deps.sh release
jobs=${ROVER_JOBS:-2}
# The crew messages send a player to the manual in the archive.
address=-DCREW_ADDON_ADDRESS=Doc/DustRider.html
started=$(date +%s)

content=build-release
cmake -S . -B "$content" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROVER_TESTS=OFF -DROVER_BENCHMARKS=OFF \
  -DROVER_WARNINGS_AS_ERRORS=ON "$address" >/dev/null
cmake --build "$content" -j "$jobs" --target DUSTRIDER1_port RIDERUMMU_port crew_standin_port rover_meshes crew_addon_meshes

archives=()
for bits in 64 32; do
  dir=build-release-msvc$bits
  if [ "$bits" = 32 ]; then arch=i686 tail=windows-x86; else arch=x86_64 tail=windows-x64; fi
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE=cmake/clang-msvc-$arch.cmake \
    -DROVER_TESTS=OFF -DROVER_WARNINGS_AS_ERRORS=ON -DROVER_RELEASE_CONTENT_BUILD="$repo/$content" "$address" >/dev/null
  cmake --build "$dir" -j "$jobs" --target DUSTRIDER1 RIDERUMMU
  cpack --config "$dir/release/$tail.cpack.cmake" -B "$out" >/dev/null
  archives+=("$(ls "$out"/*-"$tail".zip)")
done
cpack --config "$content/release/linux-port.cpack.cmake" -B "$out" >/dev/null
archives+=("$(ls "$out"/*-linux-port.zip)")
rm -rf "$out/_CPack_Packages"

for a in "${archives[@]}"; do
  echo "== $(basename "$a"): $(stat -c %s "$a") bytes"
  cmake -E tar tf "$a" | grep -v '/$' | sort | sed 's/^/  /'
done
echo "== ${#archives[@]} archives in $(( $(date +%s) - started )) s, in $out"

#!/usr/bin/env bash
# Builds what the sample scenarios use (the build target `samples`: the
# stand-in host, both rover modules, the sound and crew add-on stand-ins and
# the rover's meshes), then runs one headless: its log, its checks, its
# summary, and a picture of the run in build/rover-on-the-plain.svg.
# Extra arguments go to the stand-in host. The files they name are taken
# from the folder this script was started in; --scenariox, --script or
# --plot given there replaces the sample's own.
set -euo pipefail
here=$PWD
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
scripts/ensure-deps.sh sample

jobs=$(nproc 2>/dev/null || echo 2)
echo "== building (build/)"
# A new build folder leaves the tests and benchmarks out: their libraries are
# not needed here. One that scripts/test.sh configured keeps its settings.
fresh=()
[ -f build/CMakeCache.txt ] || fresh=(-DROVER_TESTS=OFF -DROVER_BENCHMARKS=OFF)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROVER_WARNINGS_AS_ERRORS=ON "${fresh[@]}" >/dev/null
# Ninja prints one progress line per step, and the compiler's messages on failure.
if ! cmake --build build -j "$jobs" --target samples; then
  echo "sample.sh: the build failed (messages above)" >&2
  exit 1
fi

# The sample's own options, unless the user gave the same option.
given() {
  local arg
  for arg in "${@:2}"; do
    case "$arg" in "--$1" | "--$1="*) return 0 ;; esac
  done
  return 1
}
own=()
given scenariox "$@" || own+=(--scenariox="$repo/scenarios/rover-on-the-plain.scn")
given script "$@" || own+=(--script="$repo/scenarios/rover-on-the-plain.script")
given plot "$@" || own+=(--plot="$repo/build/rover-on-the-plain.svg")
own+=(--plugin="$repo/build/runtime/Modules/OrbiterSound.so")
if given scenariox "$@"; then
  echo "== running"
else
  echo "== running scenarios/rover-on-the-plain.scn"
fi
cd "$here"
exec "$repo/build/runtime/simhost" "${own[@]}" "$@"

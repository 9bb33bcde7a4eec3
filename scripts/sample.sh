#!/usr/bin/env bash
# Builds the rover modules and the stand-in host, then runs a sample
# scenario headless: its log, its checks, its summary, and a picture of the
# run in build/rover-on-the-plain.svg. Extra arguments go to the stand-in host.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
echo "== building (build/)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROVER_WARNINGS_AS_ERRORS=ON >/dev/null
# Ninja prints one progress line per step, and the compiler's messages on failure.
if ! cmake --build build -j "$jobs" --target simhost_cli DUSTRIDER1 RIDERUMMU sound_standin; then
  echo "sample.sh: the build failed (messages above)" >&2
  exit 1
fi
echo "== running scenarios/rover-on-the-plain.scn"
exec build/runtime/simhost --scenariox=scenarios/rover-on-the-plain.scn \
  --plugin=build/runtime/Modules/OrbiterSound.so \
  --script=scenarios/rover-on-the-plain.script --plot=build/rover-on-the-plain.svg "$@"

#!/usr/bin/env bash
# Builds the rover modules and the stand-in host, then runs the sample
# scenario headless and prints what happened.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs" --target simhost_cli DUSTRIDER1 RIDERUMMU sound_standin >/dev/null
exec build/runtime/simhost --scenariox=scenarios/rover-on-the-plain.scn \
  --plugin=build/runtime/Modules/OrbiterSound.so \
  --script=scenarios/rover-on-the-plain.script --maxframes=500 "$@"

#!/usr/bin/env bash
# Runs the rover and its crew in a built host's Linux port, headless, the
# way a player would, and checks what the port saves and where everyone is
# (the sessions of scripts/real-port-lib.sh, the same ones the test
# command's real-host stage runs in copies of the port):
#
#   1. the rover in focus, every key of its table (S 1 2 D E D G C N Escape):
#      the captain is ejected, lands clear of the rover and stands there;
#   2. E sends him out on EVA: he stands upright beside the airlock; saved
#      and loaded again, he is the same member in the same place; he takes
#      the focus (the port's vessel list, F3), walks away and back under the
#      arrow keys, turns, and boards with E;
#   3. a second rover docked to the first: E transfers him across;
#   4. drive, stop and turn on a fixed timeline, beside the same run in the
#      stand-in host (docs/real-host.md).
#
# Usage: scripts/real-port.sh PORT_FOLDER [OUTPUT_FOLDER]
#   PORT_FOLDER    a built port laid out as its run folder (its program in the
#                  folder's root, Modules/ with the script module
#                  libLuaInline.so, Config/, Scenarios/, Script/)
#   OUTPUT_FOLDER  screenshots, saved scenarios, records and logs
#                  (default build-real-port/out)
# The port's program is the one executable program in the folder's root (set
# PORT_PROGRAM to name another). The project is built in build-real-port/,
# its port flavour installed into PORT_FOLDER; the scenarios, scripts,
# system file and records the sessions write there are removed at the end,
# and so are the port's imgui.ini and the rover's OrbiterSound_Log.txt
# when the run made them.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
# shellcheck source=real-port-lib.sh
. "$repo/scripts/real-port-lib.sh"

[ $# -ge 1 ] && [ -d "$1" ] || { echo "usage: $0 PORT_FOLDER [OUTPUT_FOLDER]" >&2; exit 2; }
port=$(cd "$1" && pwd)
out=${2:-$repo/build-real-port/out}
mkdir -p "$out"
out=$(cd "$out" && pwd)
rp_find_program "$port"

ROVER_REAL_PORT="$port" ROVER_SKIP_WINE=1 scripts/ensure-deps.sh

build=build-real-port
echo "== building the port flavour ($build/) and installing it into $port"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROVER_WARNINGS_AS_ERRORS=ON -DROVER_TESTS=OFF \
  -DROVER_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target DUSTRIDER1_port RIDERUMMU_port crew_standin_port \
  rover_meshes crew_addon_meshes simhost_cli DUSTRIDER1 crew_standin >/dev/null
cmake --install "$build" --component port --prefix "$port" | grep -v "Up-to-date" || true

# Files the port and the rover write into the port's folder in any run (the
# port's window layout, the rover's sound log without the sound add-on):
# removed at the end unless they were there before.
new_files=()
for f in "$port/imgui.ini" "$port/OrbiterSound_Log.txt"; do [ -e "$f" ] || new_files+=("$f"); done
rp_init
# What the sessions write into the port's folder goes at the end, whatever
# happens; the project's installed files stay.
finish() {
  rp_cleanup
  local f
  while IFS= read -r f; do rm -f "$f"; done < <(rp_port_leftovers)
  for f in "${new_files[@]}"; do rm -f "$f"; done
  rm -f "$out/master-config.before"
}
trap finish EXIT
rp_start_display

rp_session_keys
rp_session_eva_walk
rp_session_transfer
rp_session_drive "$repo/$build/runtime/simhost"

echo "screenshots, saved scenarios, records and the port's output: $out"
if [ "$rp_failures" -ne 0 ]; then echo "real-port.sh: $rp_failures check(s) failed"; exit 1; fi
echo "real-port.sh: every check passed"

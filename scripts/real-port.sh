#!/usr/bin/env bash
# Runs the rover and its crew in a built copy of the host's Linux port,
# headless, the way a player would: it installs the port flavour of this
# project into the port's folder, then plays three sessions under Xvfb with
# keys and clicks sent by xdotool, each key held for several frames (a press
# and release within one frame is lost), and checks the crew lines of the
# scenario the port saves at the end of each session:
#
#   1. with the rover in focus, every key of its table (S 1 2 D E D G C N
#      Escape): the captain is ejected and lands beside the rover; the saved
#      scenario holds him in his crew vessel's block;
#   2. reloaded: the player takes the crew vessel (the port's vessel list,
#      F3), boards with E, leaves with E, walks away and back under the arrow
#      keys, turns, and boards again; the saved scenario holds him aboard;
#   3. a second rover docked to the first: E transfers him across; the saved
#      scenario holds him aboard the second rover only.
#
# When the port's script module (Modules/libLuaInline.so) is built, a fourth
# session drives, stops and turns the rover on a fixed timeline, and the same
# run in the stand-in host gives the figures beside it (docs/real-host.md).
#
# Usage: scripts/real-port.sh PORT_FOLDER [OUTPUT_FOLDER]
#   PORT_FOLDER    a built port laid out as its run folder (its program in the
#                  folder's root, Modules/, Config/, Meshes/, Scenarios/)
#   OUTPUT_FOLDER  screenshots, saved scenarios and logs (default build/real-port)
# The port's program is the one executable program in the folder's root (set
# PORT_PROGRAM to name another). The port's own tree and build are not part of
# this project; see docs/real-host.md.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

[ $# -ge 1 ] && [ -d "$1" ] || { echo "usage: $0 PORT_FOLDER [OUTPUT_FOLDER]" >&2; exit 2; }
port=$(cd "$1" && pwd)
out=${2:-$repo/build/real-port}
mkdir -p "$out"
out=$(cd "$out" && pwd)

program=${PORT_PROGRAM:-}
if [ -z "$program" ]; then
  found=()
  for f in "$port"/*; do  # executable ELF files that are not libraries
    [ -f "$f" ] && [ -x "$f" ] && [[ "$f" != *.so ]] || continue
    [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ] && found+=("$f")
  done
  [ ${#found[@]} -eq 1 ] || { echo "$0: cannot tell the port's program among: ${found[*]:-nothing}; set PORT_PROGRAM" >&2; exit 2; }
  program=${found[0]}
fi
name=$(basename "$program")
master="$port/${name}_NG.cfg"   # the port's master configuration, rewritten at each exit
hostlog="/tmp/$name.log"        # where the port writes its log

need=()
command -v Xvfb >/dev/null 2>&1 || need+=(xvfb)
command -v xdotool >/dev/null 2>&1 || need+=(xdotool)
command -v import >/dev/null 2>&1 || need+=(imagemagick)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then echo "$0: install first: apt-get install ${need[*]}" >&2; exit 1; fi
  echo "installing: ${need[*]}"
  apt-get update -qq >/dev/null
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
ROVER_SKIP_WINE=1 scripts/ensure-deps.sh

echo "== building the port flavour (build/) and installing it into $port"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROVER_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target DUSTRIDER1_port RIDERUMMU_port crew_standin_port \
  rover_meshes crew_addon_meshes simhost_cli DUSTRIDER1 >/dev/null
cmake --install build --component port --prefix "$port" | grep -v "Up-to-date" || true

# ---------------------------------------------------------------- the run's world

# The Sun, the Earth and the Moon: the planets the port's build provides.
printf 'Name = Sol\nStar1 = Sun\nPlanet1 = Earth\nEarth:Moon1 = Moon\n' >"$port/Config/RoverRunSystem.cfg"
[ -f "$master" ] && cp "$master" "$out/master-config.before"

display=""
for n in $(seq 90 99); do [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }; done
[ -n "$display" ] || { echo "$0: no free X display between :90 and :99" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=$display
hostpid=""
cleanup() {
  [ -n "$hostpid" ] && kill "$hostpid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  [ -f "$out/master-config.before" ] && cp "$out/master-config.before" "$master" || true
}
trap cleanup EXIT
sleep 1

failures=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "  ok    $1"; else echo "  FAIL  $1"; failures=$((failures + 1)); fi
}

# A scenario on the Moon in sunlight, the rover landed away from the base.
# Args: NAME FOCUS SHIP_BLOCKS
write_scenario() {
  cat >"$port/Scenarios/$1.scn" <<EOF
BEGIN_DESC
Written by the rover project's scripts/real-port.sh.
END_DESC

BEGIN_ENVIRONMENT
  System RoverRunSystem
  Date MJD 55284.44
${4:-}
END_ENVIRONMENT

BEGIN_FOCUS
  Ship $2
END_FOCUS

BEGIN_CAMERA
  TARGET $2
  MODE Extern
  POS 4.00 150.00 15.00
  TRACKMODE TargetRelative
  FOV 50.00
END_CAMERA

BEGIN_SHIPS
$3
END_SHIPS
EOF
}

landed() {  # landed NAME CLASS LNG LAT [EXTRA_LINES]
  printf '%s:%s\n  STATUS Landed Moon\n  POS %s %s\n  HEADING 0.00\n  PRPLEVEL 0:1.000000\n%s\nEND\n' \
    "$1" "$2" "$3" "$4" "${5:-}"
}

window=""
# Starts a session of the scenario and waits until the simulation runs.
start_session() {
  # The port starts paused unless its master configuration says otherwise.
  if [ -f "$out/master-config.before" ]; then grep -v '^StartPaused' "$out/master-config.before" >"$master"; else : >"$master"; fi
  echo 'StartPaused = FALSE' >>"$master"
  rm -f "$hostlog" "$port/Scenarios/(Current state).scn"
  (cd "$port" && LIBGL_ALWAYS_SOFTWARE=1 exec "$program" --scenario="$1" --maxframes=100000 --fixedstep=0.05) \
    >"$out/$1.out" 2>&1 &
  hostpid=$!
  for _ in $(seq 1 300); do
    grep -q "Finished initialising panels" "$hostlog" 2>/dev/null && break
    kill -0 "$hostpid" 2>/dev/null || { echo "$0: the port ended while loading $1 (see $out/$1.out)" >&2; exit 1; }
    sleep 1
  done
  window=$(xdotool search --sync --pid "$hostpid" | head -1)
  xdotool windowfocus "$window"
  sleep 3
}

# Ends the session as a player does (Ctrl+Q): the port saves its state.
end_session() {
  xdotool key --window "$window" ctrl+q
  for _ in $(seq 1 60); do kill -0 "$hostpid" 2>/dev/null || break; sleep 1; done
  if kill -0 "$hostpid" 2>/dev/null; then
    echo "  the port did not end within a minute of Ctrl+Q: stopped" >&2
    kill "$hostpid"
  fi
  local rc=0
  wait "$hostpid" 2>/dev/null || rc=$?
  hostpid=""
  echo "  the port saved its state and ended with exit code $rc"
  cp "$port/Scenarios/(Current state).scn" "$out/$1.saved.scn" 2>/dev/null || true
  cp "$hostlog" "$out/$1.log" 2>/dev/null || true
  check "the port's log names no obsolete call" bash -c "[ -s '$out/$1.log' ] && ! grep -q 'Obsolete API function used' '$out/$1.log'"
}

key() {  # key KEYSYM [HOLD_SECONDS]: held for several frames
  xdotool keydown --window "$window" "$1"
  sleep "${2:-0.4}"
  xdotool keyup --window "$window" "$1"
  sleep 1
}
shot() { import -window "$window" "$out/$1.png"; }

# The port's vessel list (F3): picks the entry in row ROW (0 first) and closes it.
select_vessel() {
  key F3 0.3
  sleep 1
  xdotool mousemove --window "$window" 160 $((137 + 16 * $1)); sleep 0.5; xdotool click 1; sleep 0.5
  xdotool mousemove --window "$window" 316 137; sleep 0.5; xdotool click 1; sleep 0.5
  xdotool mousemove --window "$window" 346 71; sleep 0.5; xdotool click 1; sleep 0.5
  xdotool mousemove --window "$window" 1200 400
  sleep 1
}

# The lines of one vessel's block in a saved scenario.
block() { awk -v v="$2:" 'index($0, v) == 1 {on = 1} on {print} on && $1 == "END" {exit}' "$1"; }
crew_lines() { block "$1" "$2" | grep -c "UMMUCREW" || true; }
has_line() { block "$1" "$2" | grep -qx "  $3"; }
no_vessel() { ! grep -q "^$2:" "$1"; }
member_saved() {
  local lines
  lines=$(block "$1" "$walker")
  for line in "AGE 41" "PULSE 65" "WEIGHT 74" "EJECTED 1"; do grep -qx "  $line" <<<"$lines" || return 1; done
}

captain="UMMUCREW Capt-Amos_Trell-41-65-74"
walker="UMmu_Capt-Amos_Trell"
rover1_at=(-33.4400000 41.1200000)
rover2_at=(-33.4400000 41.1204000)

# ---------------------------------------------------------------- session 1: every key, ejection
echo "== session 1: every key of the rover's table, the captain ejected"
write_scenario RoverRun1 Rover1 "$(landed Rover1 DUSTRIDER "${rover1_at[@]}" "  $captain")
$(landed Rover2 RIDERUMMU "${rover2_at[@]}")"
start_session RoverRun1
key s;      shot 1-S-souls-aboard
key 1;      shot 1-1-select-next
key 2;      shot 1-2-select-previous
key d;      shot 1-D-airlock-closed
key e;      shot 1-E-refused-airlock-closed
key d;      shot 1-D-airlock-open
key g 0.4; sleep 4; shot 1-G-tilted
key c;      shot 1-C-mesh-changed
key n;      shot 1-N-cleared
key Escape; sleep 3; shot 1-Escape-ejected
end_session RoverRun1
saved="$out/RoverRun1.saved.scn"
check "saved: Rover1 holds no crew line" test "$(crew_lines "$saved" Rover1)" -eq 0
check "saved: the ejected captain's crew vessel holds him" has_line "$saved" "$walker" "MEMBER Capt-Amos Trell"
check "saved: ... with his age, pulse and weight" member_saved "$saved"

# ---------------------------------------------------------------- session 2: walk, board
echo "== session 2: reloaded; the captain boards, leaves, walks away and back, boards"
cp "$saved" "$port/Scenarios/RoverRun2.scn"
start_session RoverRun2
select_vessel 2;  shot 2-crew-vessel-in-focus
key e;      sleep 2; shot 2-boarded
key e;      sleep 2; shot 2-E-eva
select_vessel 2
key Up 4;   shot 2-walked-away
key Down 4; shot 2-walked-back
key Left 1.5; shot 2-turned
key e;      sleep 2; shot 2-boarded-again
end_session RoverRun2
saved="$out/RoverRun2.saved.scn"
check "saved: Rover1 holds the captain, once" test "$(crew_lines "$saved" Rover1)" -eq 1
check "saved: ... with his own values" has_line "$saved" Rover1 "$captain"
check "saved: no crew vessel is left" no_vessel "$saved" "$walker"
check "saved: Rover2 holds no crew line" test "$(crew_lines "$saved" Rover2)" -eq 0

# ---------------------------------------------------------------- session 3: transfer
echo "== session 3: a second rover docked to the first; E transfers the captain"
write_scenario RoverRun3 Rover1 \
  "$(landed Rover1 DUSTRIDER "${rover1_at[@]}" "$(block "$saved" Rover1 | grep UMMUCREW)
  DOCKINFO 0:0,Rover2")
$(landed Rover2 RIDERUMMU "${rover1_at[@]}" "  DOCKINFO 0:0,Rover1")"
start_session RoverRun3
key e; sleep 3; shot 3-E-transfer
end_session RoverRun3
saved="$out/RoverRun3.saved.scn"
check "saved: Rover2 holds the captain, once" test "$(crew_lines "$saved" Rover2)" -eq 1
check "saved: ... with his own values" has_line "$saved" Rover2 "$captain"
check "saved: Rover1 holds no crew line" test "$(crew_lines "$saved" Rover1)" -eq 0
check "saved: no transfer crew vessel is left" no_vessel "$saved" UMmuTRover2

# ---------------------------------------------------------------- session 4: drive, stop, turn
# The same manoeuvres on the same timeline of simulation time in the port and
# in the stand-in host, on the port's lunar gravity: full main thrust for
# 1.5 s, a coast, full retro thrust for 1.4 s, rest, then full left yaw for
# 0.1 s. The port's script module sets the levels; its script writes a line
# per frame in the columns of the stand-in host's trace.
if [ -f "$port/Modules/libLuaInline.so" ]; then
  echo "== session 4: drive, stop and turn, beside the stand-in host"
  cat >"$port/Script/RoverRunDrive.lua" <<'EOF'
local v = vessel.get_interface('Rover1')
local h = v:get_handle()
local out = io.open('RoverRunDrive.part', 'w')
out:write('time_s,x_m,z_m,heading_deg,speed_m_s\n')
local start = oapi.get_equpos(h)
local function row()
  local p = oapi.get_equpos(h)
  local east = (p.lng - start.lng) * p.rad * math.cos(start.lat)
  local north = (p.lat - start.lat) * p.rad
  out:write(string.format('%.3f,%.4f,%.4f,%.4f,%.5f\n', oapi.get_simtime(), east, north,
                          math.deg(oapi.get_heading(h)), oapi.get_groundspeed(h)))
end
local function at(t, group, level)
  proc.wait_simtime(t - 0.025, row)  -- half a step early: a sum of steps is not exact
  v:set_thrustergrouplevel(group, level)
end
at(2.0, THGROUP.MAIN, 1)
at(3.5, THGROUP.MAIN, 0)
at(4.5, THGROUP.RETRO, 1)
at(5.9, THGROUP.RETRO, 0)
at(20.0, THGROUP.ATT_YAWLEFT, 1)
at(20.1, THGROUP.ATT_YAWLEFT, 0)
proc.wait_simtime(33.0, row)
out:close()
os.rename('RoverRunDrive.part', 'RoverRunDrive.csv')  -- whole
EOF
  write_scenario RoverRunDrive Rover1 "$(landed Rover1 DUSTRIDER "${rover1_at[@]}" "  $captain")" "  Script RoverRunDrive"
  rm -f "$port/RoverRunDrive.csv"
  start_session RoverRunDrive
  for _ in $(seq 1 900); do [ -f "$port/RoverRunDrive.csv" ] && break; sleep 1; done
  end_session RoverRunDrive
  [ -f "$port/RoverRunDrive.csv" ] || { echo "$0: the port's script wrote no trace (see $out/RoverRunDrive.out)" >&2; exit 1; }
  cp "$port/RoverRunDrive.csv" "$out/drive-port.csv"

  # The port's lunar surface gravity, from its own figures of the Moon.
  gravity=$(awk -F'[=;]' '$1 ~ /^Mass/ {m = $2} $1 ~ /^Size/ {r = $2} END {printf "%.4f", 6.67259e-11 * m / (r * r)}' \
    "$port/Config/Moon.cfg")
  cat >"$out/drive.scn" <<EOF
BEGIN_ENVIRONMENT
  Gravity $gravity
  Step 0.05
END_ENVIRONMENT

BEGIN_SHIPS
Rover1:DUSTRIDER
  STATUS Landed
  POS 0 0 0
  HEADING 0
  PRPLEVEL 0:1.000000
  $captain
END
END_SHIPS
EOF
  printf '%s\n' "2.0 thrust Rover1 main 1" "3.5 thrust Rover1 main 0" "4.5 thrust Rover1 retro 1" \
    "5.9 thrust Rover1 retro 0" "20.0 thrust Rover1 yawleft 1" "20.1 thrust Rover1 yawleft 0" >"$out/drive.script"
  build/runtime/simhost --scenariox="$out/drive.scn" --script="$out/drive.script" --until=33 \
    --trace="$out/drive-standin.csv" --quiet >/dev/null
  echo "  lunar gravity $gravity m/s^2, host step 0.05 s in both"
  awk -F, -f scripts/real-port-figures.awk "$out/drive-port.csv" "$out/drive-standin.csv" | tee "$out/drive-figures.md"
else
  echo "== session 4 (drive, stop and turn) skipped: the port's script module Modules/libLuaInline.so is not built"
fi

echo "screenshots, saved scenarios and the port's output: $out"
if [ "$failures" -ne 0 ]; then echo "real-port.sh: $failures check(s) failed"; exit 1; fi
echo "real-port.sh: every check passed"

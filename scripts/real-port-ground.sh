#!/usr/bin/env bash
# Records the real host's ground and docking, measured in a built copy of the
# host's Linux port: eight runs of the rover on a fixed timeline of simulation
# time (a drive, a coast to rest, a stop with retro, a yaw burn from rest and
# its run-down, a tap of yaw while rolling, yaw while driving, a drop, a
# docked pair driven), each at the port's fixed step of
# 0.05 s and at a player's 60 frames a second. The port's own script module
# sets the thruster levels and writes a row per frame; the figures of each
# run are written, with the port's revision and the date, to the data file
# the suite compares the stand-in host with (tests/host/data/real-port-ground.txt).
#
# Usage: scripts/real-port-ground.sh PORT_FOLDER [OUTPUT_FOLDER]
#   PORT_FOLDER    a built port laid out as its run folder, with its script
#                  module (Modules/libLuaInline.so); work on a copy of it
#   OUTPUT_FOLDER  the port's traces and output (default build/real-port-ground)
# PORT_REVISION names the port's revision in the data file (default: the one
# docs/real-host.md names). Run it again after a change to the rover module
# to record the figures again.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

[ $# -ge 1 ] && [ -d "$1" ] || { echo "usage: $0 PORT_FOLDER [OUTPUT_FOLDER]" >&2; exit 2; }
port=$(cd "$1" && pwd)
out=${2:-$repo/build/real-port-ground}
mkdir -p "$out"
out=$(cd "$out" && pwd)
revision=${PORT_REVISION:-ad96494482e6101afebf1c635e4e1f542623b51d}
data=$repo/tests/host/data/real-port-ground.txt

[ -f "$port/Modules/libLuaInline.so" ] || { echo "$0: the port's script module Modules/libLuaInline.so is missing" >&2; exit 1; }
program=${PORT_PROGRAM:-$port/Orbiter}
[ -x "$program" ] || { echo "$0: no program $program; set PORT_PROGRAM" >&2; exit 2; }
name=$(basename "$program")
master="$port/${name}_NG.cfg"
command -v Xvfb >/dev/null 2>&1 || { echo "$0: install xvfb first" >&2; exit 1; }

echo "== building the port flavour (build/) and installing it into $port"
if [ -z "${ROVER_SKIP_BUILD:-}" ]; then  # set when build/ holds the port flavour already
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROVER_WARNINGS_AS_ERRORS=ON >/dev/null
  cmake --build build -j 2 --target DUSTRIDER1_port RIDERUMMU_port crew_standin_port rover_meshes crew_addon_meshes >/dev/null
fi
cmake --install build --component port --prefix "$port" | grep -v "Up-to-date" || true
printf 'Name = Sol\nStar1 = Sun\nPlanet1 = Earth\nEarth:Moon1 = Moon\n' >"$port/Config/RoverRunSystem.cfg"
[ -f "$master" ] && cp "$master" "$out/master-config.before"
mkdir -p "$port/Script" "$port/Scenarios"

display=""
for n in $(seq 80 99); do [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }; done
[ -n "$display" ] || { echo "$0: no free X display between :80 and :99" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=$display
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  [ -f "$out/master-config.before" ] && cp "$out/master-config.before" "$master" || true
}
trap cleanup EXIT
sleep 1

# The Lua side of every run: thruster events on a timeline, an optional
# lift (LIFT_N up through the centre of mass for LIFT_S, from which the rover
# drops), and a row per frame for each vessel named (position over the
# surface east and north of its start, altitude, ground speed, heading, yaw
# rate and vertical speed).
LIFT_N=600  # N: twice the weight of the rover with its captain on the Moon
LIFT_S=1    # s, from half a second after the lift's time: it rises 1.7 m above its rest
write_lua() {  # NAME END_TIME EVENTS_LUA VESSELS_LUA [LIFT_AT]  (STEP set by the caller)
  cat >"$port/Script/$1.lua" <<EOF
local names = {$4}
local out = io.open('$1.part', 'w')
out:write('time_s,vessel,x_m,z_m,alt_m,speed_m_s,heading_deg,yawrate_rad_s,vy_m_s\n')
local start = {}
for _, n in ipairs(names) do start[n] = oapi.get_equpos(vessel.get_interface(n):get_handle()) end
local function rows()
  for _, n in ipairs(names) do
    local v = vessel.get_interface(n)
    local h = v:get_handle()
    local p = oapi.get_equpos(h)
    local s = start[n]
    local w = v:get_angvel()
    local a = v:get_horizonairspeedvector()
    out:write(string.format('%.5f,%s,%.5f,%.5f,%.5f,%.5f,%.5f,%.6f,%.5f\n', oapi.get_simtime(), n,
      (p.lng - s.lng) * p.rad * math.cos(s.lat), (p.lat - s.lat) * p.rad, v:get_altitude(),
      oapi.get_groundspeed(h), math.deg(oapi.get_heading(h)), w.y, a.y))
  end
end
local events = {$3}
local lift = ${5:-nil}
if lift then table.insert(events, {lift, 'lift'}) end
table.sort(events, function(x, y) return x[1] < y[1] end)
local half = $step / 2  -- half a frame early: a sum of steps is not exact
for _, e in ipairs(events) do
  proc.wait_simtime(e[1] - half, rows)
  if e[2] == 'lift' then
    -- A force added here acts in the port's next step, as one added by a
    -- module after its step. (The port misplaces a vessel whose state is
    -- set here, so the rover is lifted rather than set up high.)
    -- First a push of 1 N for one frame frees the rover from its landed
    -- state, so that the lift, half a second later, does not begin with the
    -- frame a landed vessel stands still in (its length is the port's step).
    local v = vessel.get_interface(names[1])
    v:add_force({x = 0, y = 1, z = 0}, {x = 0, y = 0, z = 0})
    proc.wait_simtime(e[1] + 0.5 - half, rows)
    proc.wait_simtime(e[1] + 0.5 + $LIFT_S - half, function()
      rows()
      v:add_force({x = 0, y = $LIFT_N, z = 0}, {x = 0, y = 0, z = 0})
    end)
  else
    vessel.get_interface(e[2]):set_thrustergrouplevel(e[3], e[4])
  end
end
proc.wait_simtime($2, rows)
out:close()
os.rename('$1.part', '$1.csv')
EOF
}

scenario() {  # NAME SHIP_BLOCKS
  cat >"$port/Scenarios/$1.scn" <<EOF
BEGIN_DESC
Written by the rover project's scripts/real-port-ground.sh.
END_DESC

BEGIN_ENVIRONMENT
  System RoverRunSystem
  Date MJD 55284.44
  Script $1
END_ENVIRONMENT

BEGIN_FOCUS
  Ship Rover1
END_FOCUS

BEGIN_SHIPS
$2
END_SHIPS
EOF
}

rover() {  # NAME [EXTRA_LINES]
  printf '%s:DUSTRIDER\n  STATUS Landed Moon\n  POS -33.4400000 41.1200000\n  HEADING 0.00\n  PRPLEVEL 0:1.000000\n  UMMUCREW Capt-Amos_Trell-41-65-74\n%s\nEND\n' \
    "$1" "${2:-}"
}

run() {  # NAME STEP END_TIME
  local frames
  frames=$(awk -v e="$3" -v s="$2" 'BEGIN {printf "%d", (e + 2) / s}')
  if [ -f "$out/master-config.before" ]; then grep -v '^StartPaused' "$out/master-config.before" >"$master"; else : >"$master"; fi
  echo 'StartPaused = FALSE' >>"$master"
  rm -f "$port/$1.csv" "$port/$1.part"
  echo "  $1 at $2 s: $frames frames"
  (cd "$port" && LIBGL_ALWAYS_SOFTWARE=1 timeout 1800 "$program" --scenario="$1" --maxframes="$frames" --fixedstep="$2") \
    >"$out/$1.out" 2>&1 || true
  [ -f "$port/$1.csv" ] || { echo "$0: the port wrote no trace for $1 (see $out/$1.out)" >&2; exit 1; }
  mv "$port/$1.csv" "$out/$1.csv"
}

echo "== the port's runs"
# ROVER_PORT_STEPS and ROVER_PORT_RUNS narrow the runs (a session of many
# frames is slow with software rendering); runs left out keep the traces of
# an earlier call in the output folder.
for step in ${ROVER_PORT_STEPS:-0.05 0.0166667}; do
  tag=$([ "$step" = 0.05 ] && echo 20 || echo 60)
  for r in ${ROVER_PORT_RUNS:-Drive Docked Yaw YawTap YawDrive Drop Coast}; do
    case $r in
      Drive)
        write_lua "RoverDrive$tag" 24 "{1,'Rover1',THGROUP.MAIN,1},{21,'Rover1',THGROUP.MAIN,0},{21,'Rover1',THGROUP.RETRO,1},{22,'Rover1',THGROUP.RETRO,0}" "'Rover1'"
        scenario "RoverDrive$tag" "$(rover Rover1)"
        run "RoverDrive$tag" "$step" 24 ;;
      Coast)
        write_lua "RoverCoast$tag" 140 "{1,'Rover1',THGROUP.MAIN,1},{11,'Rover1',THGROUP.MAIN,0}" "'Rover1'"
        scenario "RoverCoast$tag" "$(rover Rover1)"
        run "RoverCoast$tag" "$step" 140 ;;
      Yaw)
        write_lua "RoverYaw$tag" 60 "{1,'Rover1',THGROUP.ATT_YAWLEFT,1},{2,'Rover1',THGROUP.ATT_YAWLEFT,0}" "'Rover1'"
        scenario "RoverYaw$tag" "$(rover Rover1)"
        run "RoverYaw$tag" "$step" 60 ;;
      YawTap)
        # 0.3 s of main thrust sets the rover rolling at about 1 m/s (the
        # first step of it the rover still stands in its landed state); a
        # second later, 0.3 s of full left yaw.
        write_lua "RoverYawTap$tag" 8 "{1,'Rover1',THGROUP.MAIN,1},{1.3,'Rover1',THGROUP.MAIN,0},{2,'Rover1',THGROUP.ATT_YAWLEFT,1},{2.3,'Rover1',THGROUP.ATT_YAWLEFT,0}" "'Rover1'"
        scenario "RoverYawTap$tag" "$(rover Rover1)"
        run "RoverYawTap$tag" "$step" 8 ;;
      YawDrive)
        write_lua "RoverYawDrive$tag" 16 "{1,'Rover1',THGROUP.MAIN,1},{1,'Rover1',THGROUP.ATT_YAWRIGHT,1},{11,'Rover1',THGROUP.MAIN,0},{11,'Rover1',THGROUP.ATT_YAWRIGHT,0}" "'Rover1'"
        scenario "RoverYawDrive$tag" "$(rover Rover1)"
        run "RoverYawDrive$tag" "$step" 16 ;;
      Drop)
        write_lua "RoverDrop$tag" 20 "" "'Rover1'" 1
        scenario "RoverDrop$tag" "$(rover Rover1)"
        run "RoverDrop$tag" "$step" 20 ;;
      Docked)
        write_lua "RoverDocked$tag" 15 "{1,'Rover1',THGROUP.MAIN,1},{11,'Rover1',THGROUP.MAIN,0}" "'Rover1','Rover2'"
        scenario "RoverDocked$tag" "$(rover Rover1 '  DOCKINFO 0:0,Rover2')
$(rover Rover2 '  DOCKINFO 0:0,Rover1')"
        run "RoverDocked$tag" "$step" 15 ;;
    esac
  done
done

echo "== figures"
mkdir -p "$(dirname "$data")"
{
  echo "# The real host's ground and docking, measured by scripts/real-port-ground.sh in the"
  echo "# host's Linux port at revision $revision, $(date -u +%Y-%m-%d)."
  echo "# figure step_s value (tests/host/real_port_test.cpp defines each figure)"
  for tag in 20 60; do
    step=$([ "$tag" = 20 ] && echo 0.05 || echo 0.0166667)
    for run in Drive Coast Yaw YawTap YawDrive Drop Docked; do
      [ -f "$out/Rover$run$tag.csv" ] || continue
      awk -F, -v run="$run" -v step="$step" -f scripts/real-port-ground.awk "$out/Rover$run$tag.csv"
    done
  done
} >"$data.new"
mv "$data.new" "$data"
cat "$data"
echo "real-port-ground.sh: figures written to $data"
echo "== figures for the guide only (frame-counted; tests/host/real_port_test.cpp prints the stand-in host's)"
for tag in 20 60; do
  step=$([ "$tag" = 20 ] && echo 0.05 || echo 0.0166667)
  for run in Yaw YawTap YawDrive; do
    [ -f "$out/Rover$run$tag.csv" ] || continue
    awk -F, -v run="$run" -v step="$step" -v extra=1 -f scripts/real-port-ground.awk "$out/Rover$run$tag.csv"
  done
done | tee "$out/guide-figures.txt"

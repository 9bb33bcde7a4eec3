#!/usr/bin/env bash
# Measures the rover in a built copy of the host's Linux port at long host
# steps, as time acceleration gives them: three runs on a fixed timeline of
# simulation time, each at the port's fixed steps of 1/60, 0.1, 0.5 and 1 s.
#
#   Drive  30 s of full main thrust from rest
#   Spin   2 s of full left yaw from rest, then 5 s with nothing
#   Turn   full main thrust for 12 s (the speed brake's speed is reached),
#          then main and full right yaw for 5 s, then main alone for 5 s
#
# The port's script module sets the thruster levels and writes a row per
# frame; the port saves its state after the last frame, and the crew's pulse
# is read there. The figures (scripts/real-port-timeacc.awk) are printed as
# a table per run, a row per step, and written with the port's revision and
# the date to tests/host/data/real-port-timeacc.txt.
#
# Usage: scripts/real-port-timeacc.sh PORT_FOLDER [OUTPUT_FOLDER]
#   PORT_FOLDER    a built port laid out as its run folder, with its script
#                  module (Modules/libLuaInline.so); work on a copy of it
#   OUTPUT_FOLDER  the port's traces, saved states and output
#                  (default build/real-port-timeacc)
# ROVER_TIMEACC_STEPS and ROVER_TIMEACC_RUNS narrow the runs (runs left out
# keep the traces of an earlier call in the output folder); ROVER_SKIP_BUILD
# set: build/ holds the port flavour already; PORT_REVISION names the port's
# revision in the data file.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
# shellcheck source=real-port-lib.sh
. "$repo/scripts/real-port-lib.sh"

[ $# -ge 1 ] && [ -d "$1" ] || { echo "usage: $0 PORT_FOLDER [OUTPUT_FOLDER]" >&2; exit 2; }
port=$(cd "$1" && pwd)
out=${2:-$repo/build/real-port-timeacc}
mkdir -p "$out"
out=$(cd "$out" && pwd)
revision=${PORT_REVISION:-ad96494482e6101afebf1c635e4e1f542623b51d}
data=$repo/tests/host/data/real-port-timeacc.txt

echo "== building the port flavour (build/) and installing it into $port"
if [ -z "${ROVER_SKIP_BUILD:-}" ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DROVER_WARNINGS_AS_ERRORS=ON >/dev/null
  cmake --build build -j 2 --target DUSTRIDER1_port RIDERUMMU_port crew_standin_port rover_meshes crew_addon_meshes >/dev/null
fi
cmake --install build --component port --prefix "$port" >"$out/install.log" || { echo "$0: the install into $port failed (see $out/install.log)" >&2; exit 1; }

rp_init
trap rp_cleanup EXIT
rp_start_display

# The Lua side of a run: thruster events on the timeline, each half a step
# early (a sum of steps is not exact), and a row per frame: the place east
# and north of the start, altitude, ground speed, heading, yaw rate, the
# velocity east, north and up, the angle of the up axis from the vertical
# (from the weight in the rover's frame; -1 when the port gives none) and
# ground contact.
write_lua() {  # NAME STEP END_TIME EVENTS_LUA
  cat >"$port/Script/$1.lua" <<EOF
local v = vessel.get_interface('Rover1')
local h = v:get_handle()
local out = io.open('$1.part', 'w')
out:write('time_s,x_m,z_m,alt_m,speed_m_s,heading_deg,yawrate_rad_s,ve_m_s,vn_m_s,vy_m_s,tilt_deg,contact\n')
local s = oapi.get_equpos(h)
local function row()
  local p = oapi.get_equpos(h)
  local w = v:get_angvel()
  local a = v:get_horizonairspeedvector()
  local g = v:get_weightvector()
  local tilt = -1
  if g then
    local n = math.sqrt(g.x * g.x + g.y * g.y + g.z * g.z)
    if n > 0 then tilt = math.deg(math.acos(math.max(-1, math.min(1, -g.y / n)))) end
  end
  out:write(string.format('%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.6f,%.5f,%.5f,%.5f,%.4f,%d\n', oapi.get_simtime(),
    (p.lng - s.lng) * p.rad * math.cos(s.lat), (p.lat - s.lat) * p.rad, v:get_altitude(), oapi.get_groundspeed(h),
    math.deg(oapi.get_heading(h)), w.y, a.x, a.z, a.y, tilt, v:get_groundcontact() and 1 or 0))
end
local events = {$4}
for _, e in ipairs(events) do
  proc.wait_simtime(e[1] - $2 / 2, row)
  v:set_thrustergrouplevel(e[2], e[3])
end
proc.wait_simtime($3, row)
out:close()
os.rename('$1.part', '$1.csv')
EOF
}

# One run: the port plays the timeline and ends two seconds of simulation
# time after it, saving its state.
run() {  # NAME STEP END_TIME EVENTS_LUA
  local name=$1
  write_lua "$name" "$2" "$3" "$4"
  rp_write_scenario "$name" Rover1 "$(rp_landed Rover1 DUSTRIDER -33.4400000 41.1200000 0.00 "  $rp_captain")" "$name"
  if [ -f "$out/master-config.before" ]; then grep -v '^StartPaused' "$out/master-config.before" >"$rp_master"; else : >"$rp_master"; fi
  echo 'StartPaused = FALSE' >>"$rp_master"
  rm -f "$port/$name.csv" "$port/$name.part" "$out/$name.csv" "$out/$name.saved.scn"
  rp_step=$2
  rp_frames=$(awk -v e="$3" -v s="$2" 'BEGIN {printf "%d", (e + 2) / s}')
  echo "  $name: $rp_frames frames of $2 s"
  rp_launch "$name"
  local rc=0
  wait "$rp_hostpid" || rc=$?
  rp_hostpid=""
  [ "$rc" -eq 0 ] || echo "  the port ended $name with exit code $rc (see $out/$name.out)"
  [ -f "$port/$name.csv" ] || { echo "  the port wrote no trace for $name (see $out/$name.out)"; return 0; }
  mv "$port/$name.csv" "$out/$name.csv"
  cp "$port/Scenarios/(Current state).scn" "$out/$name.saved.scn" 2>/dev/null ||
    echo "  the port saved no state for $name"
}

tag() { case $1 in 0.0166667) echo 60;; 0.1) echo 10;; 0.5) echo 2;; 1) echo 1;; *) echo "${1//./_}";; esac; }
steps=${ROVER_TIMEACC_STEPS:-0.0166667 0.1 0.5 1}
runs="Drive Spin Turn"
echo "== the port's runs"
for step in $steps; do
  for r in ${ROVER_TIMEACC_RUNS:-$runs}; do
    case $r in
      Drive) run "RoverTimeDrive$(tag "$step")" "$step" 31 "{1,THGROUP.MAIN,1}" ;;
      Spin) run "RoverTimeSpin$(tag "$step")" "$step" 8 "{1,THGROUP.ATT_YAWLEFT,1},{3,THGROUP.ATT_YAWLEFT,0}" ;;
      Turn) run "RoverTimeTurn$(tag "$step")" "$step" 23 \
        "{1,THGROUP.MAIN,1},{13,THGROUP.ATT_YAWRIGHT,1},{18,THGROUP.ATT_YAWRIGHT,0}" ;;
      *) rp_die "unknown run $r (Drive, Spin, Turn)" ;;
    esac
  done
done

# The crew's pulses in a saved state, one a line (none when the rover is not in it).
pulses() { [ -f "$1" ] && rp_block "$1" Rover1 | awk '$1 == "UMMUCREW" {n = split($2, f, "-"); print f[n - 1]}' || true; }

echo "== figures"
{
  echo "# The rover at long host steps, measured by scripts/real-port-timeacc.sh in the"
  echo "# host's Linux port at revision $revision, $(date -u +%Y-%m-%d)."
  echo "# figure step_s value (scripts/real-port-timeacc.awk defines each figure)"
  for step in 0.0166667 0.1 0.5 1; do
    for r in $runs; do
      trace="$out/RoverTime$r$(tag "$step").csv"
      [ -f "$trace" ] || continue
      # Cut where every step has a row: a second before the run's end.
      case $r in Drive) upto=30 ;; Spin) upto=7 ;; Turn) upto=22 ;; esac
      awk -F, -v run="$r" -v step="$step" -v upto="$upto" -v pulses="$(pulses "$out/RoverTime$r$(tag "$step").saved.scn" | tr '\n' ' ')" \
        -v stand="$rp_rover_height" -v below="$rp_height_below" -v upright="$rp_rover_tilt" \
        -f scripts/real-port-timeacc.awk "$trace"
    done
  done
} >"$out/figures.txt"
mkdir -p "$(dirname "$data")"
cp "$out/figures.txt" "$data"
awk -f scripts/real-port-timeacc.awk -v table=1 "$data" | tee "$out/tables.md"
echo "real-port-timeacc.sh: figures written to $data"

#!/usr/bin/env bash
# Steers the rover with the keys in a built copy of the host's Linux port,
# headless (xdotool on the port's window under Xvfb), and prints, for each
# of three sessions, how long the yaw thrusters fired, the speed when they
# began, the highest turn rate, the degrees turned and the time after they
# stopped until the rate stays below 1 deg/s:
#
#   KeysFromRest   keypad 1 held for a second of simulation time from rest
#   KeysTap        keypad + held for 0.2 s of the clock, then keypad 1
#                  tapped (0.2 s of the clock) while rolling
#   KeysDrive      keypad + held, and keypad 3 held with it for 2 s of
#                  simulation time
#
# The port's script module writes a row per frame (Script/RoverSteerRec.lua):
# the rover's speed, heading, yaw rate and its thruster group levels, which
# show when the keys took effect. The port runs slower than real time under
# Xvfb, so a hold is timed on the simulation's clock where it can be.
#
# Usage: scripts/real-port-steer-keys.sh PORT_FOLDER [OUTPUT_FOLDER]
#   PORT_FOLDER    a copy of a built port with the project's port flavour
#                  installed (scripts/real-port-ground.sh installs it); the
#                  sessions' scenarios and recorder are left in it
#   OUTPUT_FOLDER  traces and logs (default build/real-port-steer-keys)
# ROVER_KEYS_STEP is the port's fixed step (s; default 0.05, 0.0166667 for
# a player's 60 frames a second).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
# shellcheck source=real-port-lib.sh
. "$repo/scripts/real-port-lib.sh"

[ $# -ge 1 ] && [ -d "$1" ] || { echo "usage: $0 PORT_FOLDER [OUTPUT_FOLDER]" >&2; exit 2; }
port=$(cd "$1" && pwd)
out=${2:-$repo/build/real-port-steer-keys}
mkdir -p "$out"
out=$(cd "$out" && pwd)

rp_step=${ROVER_KEYS_STEP:-0.05}
rp_init
trap rp_cleanup EXIT
rp_start_display

# The per-frame recorder; it writes where the sessions' recorder does, so
# that rp_wait_sim follows the simulation's clock.
cat >"$port/Script/RoverSteerRec.lua" <<'EOF'
local out = io.open('RoverRunRecord.csv', 'w')
out:setvbuf('line')
out:write('time_s,vessel,speed_m_s,heading_deg,yawrate_rad_s,yawleft,yawright,main\n')
while true do
  local v = vessel.get_interface('Rover1')
  local h = v:get_handle()
  local w = v:get_angvel()
  out:write(string.format('%.5f,Rover1,%.5f,%.5f,%.6f,%.3f,%.3f,%.3f\n', oapi.get_simtime(), oapi.get_groundspeed(h),
    math.deg(oapi.get_heading(h)), w.y, v:get_thrustergrouplevel(THGROUP.ATT_YAWLEFT),
    v:get_thrustergrouplevel(THGROUP.ATT_YAWRIGHT), v:get_thrustergrouplevel(THGROUP.MAIN)))
  proc.skip()
end
EOF

session() {  # NAME: starts the rover landed, heading north, with its captain
  rp_write_scenario "$1" Rover1 "$(rp_landed Rover1 DUSTRIDER -33.44 41.12 0.00 "  UMMUCREW Capt-Amos_Trell-41-65-74")" RoverSteerRec
  rp_start_session "$1"
}
finish() {  # NAME
  rp_wait_sim 4
  rp_end_session "$1"
}

echo "== keypad 1 held from rest"
session KeysFromRest
xdotool keydown --window "$rp_window" KP_1; rp_wait_sim 1; xdotool keyup --window "$rp_window" KP_1
finish KeysFromRest

echo "== keypad 1 tapped while rolling"
session KeysTap
xdotool keydown --window "$rp_window" KP_Add; sleep 0.2; xdotool keyup --window "$rp_window" KP_Add
rp_wait_sim 1
xdotool keydown --window "$rp_window" KP_1; sleep 0.2; xdotool keyup --window "$rp_window" KP_1
finish KeysTap

echo "== keypad 3 held while driving with keypad +"
session KeysDrive
xdotool keydown --window "$rp_window" KP_Add; rp_wait_sim 1
xdotool keydown --window "$rp_window" KP_3; rp_wait_sim 2
xdotool keyup --window "$rp_window" KP_3; xdotool keyup --window "$rp_window" KP_Add
finish KeysDrive

for s in KeysFromRest KeysTap KeysDrive; do
  [ -f "$out/$s.record.csv" ] || { echo "$s: no trace (see $out/$s.out)"; continue; }
  awk -F, -v name="$s" '
    function abs(a) { return a < 0 ? -a : a }
    NR == 1 { next }
    { n++; t[n] = $1; v[n] = $3; hd[n] = $4; w[n] = abs($5) * 57.29577951308232; yaw[n] = $6 + $7 }
    END {
      for (i = 1; i <= n; i++) if (yaw[i] > 0) { if (!t0) { t0 = i } t1 = i; held++ }
      if (!t0) { print name ": the yaw thrusters never fired"; exit }
      step = t[2] - t[1]; sum = 0; top = 0; last = t[t1]
      for (i = t0 + 1; i <= n; i++) {
        d = hd[i] - hd[i - 1]; while (d > 180) d -= 360; while (d < -180) d += 360; sum += d
        if (w[i] > top) top = w[i]
        if (i > t1 && w[i] >= 1) last = t[i]
      }
      printf "%s: step %.4f s, yaw held %.2f s from %.2f s, speed %.2f m/s, highest rate %.1f deg/s, turned %.1f deg %s, below 1 deg/s %.2f s after letting go\n",
        name, step, held * step, t[t0], v[t0], top, abs(sum), sum < 0 ? "left" : "right", last - t[t1]
    }' "$out/$s.record.csv"
done | tee "$out/figures.txt"
exit $((rp_failures > 0))

# Sessions of the rover in a built copy of the host's Linux port, headless,
# played the way a player would (keys and clicks sent by xdotool, each key
# held for several frames: a press and release within one frame is lost),
# with their checks. Sourced by scripts/real-port.sh (every session, in the
# user's port folder) and tests/realhost/real_host_test.sh (one session per
# test, in a copy of the port in the build folder).
#
# The caller sets `port` (the port's folder, the project's port flavour
# installed), `out` (screenshots, saved scenarios, logs, traces) and `repo`,
# then calls rp_init, rp_start_display and a session function. Every session
# also runs the port's script module with a recorder (Script/RoverRec.lua)
# that writes every vessel's place, attitude and motion each quarter second
# of simulation time, from which the position checks are made.

rp_failures=0
rp_check() {  # rp_check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "  ok    $1"; else echo "  FAIL  $1"; rp_failures=$((rp_failures + 1)); fi
}
rp_die() { echo "real-host: $*" >&2; exit 1; }
rp_run_to() { local log=$1; shift; "$@" >"$log" 2>&1; }  # rp_run_to LOG COMMAND...

# The port's program: the one executable ELF file in its folder's root (or
# PORT_PROGRAM), and the layout a run needs.
rp_find_program() {
  local f found=()
  program=${PORT_PROGRAM:-}
  if [ -z "$program" ]; then
    for f in "$1"/*; do  # executable ELF files that are not libraries
      [ -f "$f" ] && [ -x "$f" ] && [[ "$f" != *.so ]] || continue
      [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ] && found+=("$f")
    done
    [ ${#found[@]} -eq 1 ] || rp_die "$1 is not a runnable port: cannot tell its program among: ${found[*]:-no executable program}" \
      "(set PORT_PROGRAM to name it; see docs/real-host.md)"
    program=${found[0]}
  fi
  [ -x "$program" ] || rp_die "the port's program $program is not an executable file"
  local d
  for d in Config Modules Scenarios Script; do
    [ -d "$1/$d" ] || rp_die "$1 is not a runnable port: it has no $d/ folder (a port's run folder holds its program, Config/, Modules/, Scenarios/, Script/; see docs/real-host.md)"
  done
  [ -f "$1/Modules/libLuaInline.so" ] || rp_die "$1 has no script module Modules/libLuaInline.so, which the sessions' recorder needs (see docs/real-host.md)"
  [ -f "$1/Config/Moon.cfg" ] || rp_die "$1 has no Config/Moon.cfg: the sessions run on the port's Moon"
}

rp_init() {
  rp_find_program "$port"
  program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
  rp_name=$(basename "$program")
  rp_master="$port/${rp_name}_NG.cfg"  # the port's master configuration, rewritten at each exit
  mkdir -p "$out"
  # The port writes its log to a fixed path, /tmp/<program>.log, which any
  # other port running on the machine writes too. Where the system allows
  # it, the port runs in a mount namespace in which that path is a file of
  # the session's own ($out/tmp/<program>.log), so that sessions run side
  # by side; elsewhere the log is the shared one.
  rp_tmp="$out/tmp"
  mkdir -p "$rp_tmp"
  rp_hostlog="$rp_tmp/$rp_name.log"
  : >"$rp_hostlog"
  [ -e "/tmp/$rp_name.log" ] || : >>"/tmp/$rp_name.log" 2>/dev/null || true  # the mount point
  if unshare -m sh -c 'mount --bind "$1" "$2"' sh "$rp_hostlog" "/tmp/$rp_name.log" 2>/dev/null; then
    rp_private_log=1
  else
    rp_private_log=0
    rp_hostlog="/tmp/$rp_name.log"
    echo "  (no mount namespace here: the port's log is the shared $rp_hostlog; sessions take turns)"
    # One session at a time on this machine, whoever started it.
    exec 8>>"/tmp/$rp_name.log.lock"
    command -v flock >/dev/null 2>&1 && flock 8
  fi
  [ -f "$rp_master" ] && [ ! -f "$out/master-config.before" ] && cp "$rp_master" "$out/master-config.before"
  # The Sun, the Earth and the Moon: the planets the port's build provides.
  printf 'Name = Sol\nStar1 = Sun\nPlanet1 = Earth\nEarth:Moon1 = Moon\n' >"$port/Config/RoverRunSystem.cfg"
  rp_moon_radius=$(awk -F'[=;]' '$1 ~ /^Size/ {gsub(/ /, "", $2); print $2}' "$port/Config/Moon.cfg")
  rp_gravity=$(awk -F'[=;]' '$1 ~ /^Mass/ {m = $2} $1 ~ /^Size/ {r = $2} END {printf "%.4f", 6.67259e-11 * m / (r * r)}' \
    "$port/Config/Moon.cfg")
  rp_write_recorder
}

# What the sessions leave in the port's folder, named so that they can be
# removed (scripts/real-port.sh) or left in a copy that is thrown away.
rp_port_leftovers() {
  printf '%s\n' "$port/Config/RoverRunSystem.cfg" "$port/Script/RoverRec.lua" "$port/Script/RoverRecEach.lua" "$port/Script/RoverRecLib.lua" "$port/Script/RoverRunDrive.lua" "$port"/Script/RoverSample-*.lua "$port/RoverRunDone" \
    "$port"/Scenarios/RoverRun*.scn "$port"/Scenarios/RoverSample-*.scn "$port/Scenarios/(Current state).scn" "$port"/RoverRun*.csv "$port"/RoverRun*.part \
    "$port/Config/UMmutmp.cfg" "$port/Config/UMmutmpT.cfg"
}

rp_xvfb=""
rp_hostpid=""
rp_cleanup() {
  [ -n "$rp_hostpid" ] && kill "$rp_hostpid" 2>/dev/null || true
  [ -n "$rp_xvfb" ] && kill "$rp_xvfb" 2>/dev/null || true
  [ -f "$out/master-config.before" ] && cp "$out/master-config.before" "$rp_master" || true
}

# A virtual display of its own: Xvfb picks a free display number and says which.
rp_start_display() {
  command -v Xvfb >/dev/null 2>&1 || rp_die "Xvfb is missing (apt-get install xvfb xauth)"
  command -v xdotool >/dev/null 2>&1 || rp_die "xdotool is missing (apt-get install xdotool)"
  local fifo="$out/.displayfd" n
  rm -f "$fifo"
  : >"$fifo"
  Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$fifo" >"$out/xvfb.log" 2>&1 &
  rp_xvfb=$!
  for _ in $(seq 1 100); do
    n=$(tr -dc 0-9 <"$fifo")
    [ -n "$n" ] && break
    kill -0 "$rp_xvfb" 2>/dev/null || rp_die "Xvfb did not start (see $out/xvfb.log)"
    sleep 0.1
  done
  [ -n "$n" ] || rp_die "Xvfb named no display within 10 s"
  export DISPLAY=":$n"
  rm -f "$fifo"
}

# ---------------------------------------------------------------- scenarios

# A scenario on the Moon in sunlight. Args: NAME FOCUS SHIP_BLOCKS [SCRIPT]
rp_write_scenario() {
  cat >"$port/Scenarios/$1.scn" <<EOF
BEGIN_DESC
Written by the rover project's real-host sessions.
END_DESC

BEGIN_ENVIRONMENT
  System RoverRunSystem
  Date MJD 55284.44
  Script ${4:-RoverRec}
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

rp_landed() {  # rp_landed NAME CLASS LNG LAT HEADING [EXTRA_LINES]
  printf '%s:%s\n  STATUS Landed Moon\n  POS %s %s\n  HEADING %s\n  PRPLEVEL 0:1.000000\n%s\nEND\n' \
    "$1" "$2" "$3" "$4" "$5" "${6:-}"
}

# A saved scenario made to load again with the recorder running.
rp_reload_scenario() {  # rp_reload_scenario SAVED NAME
  awk '{print} /^BEGIN_ENVIRONMENT/ {print "  Script RoverRec"}' "$1" | grep -v '^  Script [^R]' >"$port/Scenarios/$2.scn"
}

# The recorder: every quarter second of simulation time, one line per vessel:
# its place (longitude and latitude in radians, height of its origin above
# the Moon's mean radius), heading, the angle of its up axis from the local
# vertical (from its weight in its own frame), speed over the ground,
# rotation rate, ground contact and empty mass. Each line is flushed: the port may be
# ended at any moment.
rp_write_recorder() {
  cat >"$port/Script/RoverRecLib.lua" <<'EOF'
local out = io.open('RoverRunRecord.csv', 'w')
out:setvbuf('line')
out:write('time_s,vessel,lng_rad,lat_rad,alt_m,heading_deg,tilt_deg,speed_m_s,spin_deg_s,contact,empty_kg\n')
local nextTime = 0
-- One sample when a quarter second has passed since the last, or now.
function record(now)
  local t = oapi.get_simtime()
  if t < nextTime and not now then return end
  nextTime = t + 0.25
  for i = 0, vessel.get_count() - 1 do
    local v = vessel.get_interface(i)
    if v then
      local h = v:get_handle()
      local p = oapi.get_equpos(h)
      local w = v:get_weightvector()
      local tilt = -1
      if w then
        local n = math.sqrt(w.x * w.x + w.y * w.y + w.z * w.z)
        if n > 0 then tilt = math.deg(math.acos(math.max(-1, math.min(1, -w.y / n)))) end
      end
      local a = v:get_angvel()
      out:write(string.format('%.3f,%s,%.12f,%.12f,%.4f,%.4f,%.4f,%.5f,%.4f,%d,%.3f\n', t, v:get_name(), p.lng, p.lat,
        v:get_altitude(), math.deg(oapi.get_heading(h)), tilt, v:get_groundspeed(),
        math.deg(math.sqrt(a.x * a.x + a.y * a.y + a.z * a.z)), v:get_groundcontact() and 1 or 0, v:get_emptymass()))
    end
  end
end
EOF
  cat >"$port/Script/RoverRec.lua" <<'EOF'
run('RoverRecLib')
while true do
  record()
  proc.skip()
end
EOF
  # A sample every frame, for sessions whose frames are longer than the
  # quarter second (time acceleration).
  cat >"$port/Script/RoverRecEach.lua" <<'EOF'
run('RoverRecLib')
while true do
  record(true)
  proc.skip()
end
EOF
}

# ---------------------------------------------------------------- sessions

# Starts the port on the scenario, in the background (rp_hostpid), at the
# fixed step rp_step (s, default 0.05: the port's own), for at most
# rp_frames frames (default 100000; the port saves its state after the last).
rp_launch() {
  rm -f "$port/Scenarios/(Current state).scn"
  if [ "$rp_private_log" = 1 ]; then
    : >"$rp_hostlog"
    [ -e "/tmp/$rp_name.log" ] || : >>"/tmp/$rp_name.log"
    (cd "$port" && LIBGL_ALWAYS_SOFTWARE=1 exec unshare -m sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' \
      sh "$rp_hostlog" "/tmp/$rp_name.log" "$program" --scenario="$1" --maxframes="${rp_frames:-100000}" --fixedstep="${rp_step:-0.05}") \
      >"$out/$1.out" 2>&1 &
  else
    rm -f "$rp_hostlog"
    (cd "$port" && LIBGL_ALWAYS_SOFTWARE=1 exec "$program" --scenario="$1" --maxframes="${rp_frames:-100000}" --fixedstep="${rp_step:-0.05}") \
      >"$out/$1.out" 2>&1 &
  fi
  rp_hostpid=$!
}

rp_window=""
rp_session=""
# Starts a session of the scenario and waits until the simulation runs.
rp_start_session() {
  rp_session=$1
  # The port starts paused unless its master configuration says otherwise.
  if [ -f "$out/master-config.before" ]; then grep -v '^StartPaused' "$out/master-config.before" >"$rp_master"; else : >"$rp_master"; fi
  echo 'StartPaused = FALSE' >>"$rp_master"
  rm -f "$port/RoverRunRecord.csv"
  rp_launch "$1"
  local ready=0
  for _ in $(seq 1 300); do
    grep -q "Finished initialising panels" "$rp_hostlog" 2>/dev/null && { ready=1; break; }
    kill -0 "$rp_hostpid" 2>/dev/null || { wait "$rp_hostpid" || true; rp_hostpid=""; rp_die "the port ended while loading $1 (see $out/$1.out and $rp_hostlog)"; }
    sleep 1
  done
  [ "$ready" = 1 ] || rp_die "the port did not finish loading $1 within 300 s (see $out/$1.out)"
  rp_window=$(xdotool search --sync --pid "$rp_hostpid" | head -1)
  xdotool windowfocus "$rp_window"
  rp_wait_sim 1
}

# The simulation time the recorder reached last.
rp_sim_time() { tail -n 1 "$port/RoverRunRecord.csv" 2>/dev/null | awk -F, '$1 ~ /^[0-9.]+$/ {print $1; exit} END {}' ; }
# Waits until the simulation has run SECONDS further (at most 120 s of the clock).
rp_wait_sim() {
  local start now
  for _ in $(seq 1 100); do start=$(rp_sim_time); [ -n "$start" ] && break; sleep 0.2; done
  [ -n "$start" ] || rp_die "the port's script module wrote no record in $rp_session (see $out/$rp_session.out)"
  for _ in $(seq 1 600); do
    now=$(rp_sim_time)
    awk -v a="$start" -v b="${now:-0}" -v d="$1" 'BEGIN {exit !(b >= a + d)}' && return 0
    sleep 0.2
  done
  rp_die "the simulation did not advance $1 s within two minutes in $rp_session"
}

# Ends the session as a player does (Ctrl+Q): the port saves its state.
rp_end_session() {
  xdotool key --window "$rp_window" ctrl+q
  for _ in $(seq 1 60); do kill -0 "$rp_hostpid" 2>/dev/null || break; sleep 1; done
  if kill -0 "$rp_hostpid" 2>/dev/null; then
    echo "  the port did not end within a minute of Ctrl+Q: stopped" >&2
    kill "$rp_hostpid"
  fi
  local rc=0
  wait "$rp_hostpid" 2>/dev/null || rc=$?
  rp_hostpid=""
  cp "$port/Scenarios/(Current state).scn" "$out/$1.saved.scn" 2>/dev/null || true
  cp "$rp_hostlog" "$out/$1.log" 2>/dev/null || true
  cp "$port/RoverRunRecord.csv" "$out/$1.record.csv" 2>/dev/null || true
  rp_check "the port ended with exit code 0 (it ended with $rc)" test "$rc" -eq 0
  rp_check "the port saved its state" test -s "$out/$1.saved.scn"
  rp_check "the port's log names no obsolete call" bash -c "[ -s '$out/$1.log' ] && ! grep -q 'Obsolete API function used' '$out/$1.log'"
}

rp_key() {  # rp_key KEYSYM [HOLD_SECONDS]: held for several frames
  xdotool keydown --window "$rp_window" "$1"
  sleep "${2:-0.4}"
  xdotool keyup --window "$rp_window" "$1"
  sleep 1
}
# Holds a key for SECONDS of simulation time, whatever the port's speed.
rp_hold() {  # rp_hold KEYSYM SECONDS
  xdotool keydown --window "$rp_window" "$1"
  rp_wait_sim "$2"
  xdotool keyup --window "$rp_window" "$1"
  sleep 1
}
rp_shot() { import -window "$rp_window" "$out/$1.png" || echo "  no screenshot $1 (ImageMagick's import failed)" >&2; }

# The rover's status line as the port's on-screen note: pale yellow text
# along the bottom left of the window. Counts its pixels in a screenshot
# (the strip 640 x 90 pixels above the bottom edge of the 800-pixel window).
rp_status_pixels() {
  [ -f "$out/$1.png" ] || { echo 0; return; }
  convert "$out/$1.png" -crop 640x90+0+660 +repage txt:- |
    awk '{gsub(/[()]/, "", $2); split($2, c, ","); if (c[1] > 150 && c[2] > 130 && c[3] < 140 && c[1] - c[3] > 50) n++} END {print n + 0}'
}
rp_status_shown() { [ "$(rp_status_pixels "$1")" -ge 100 ]; }   # a line of text: 600 to 850 pixels
rp_status_hidden() { [ -f "$out/$1.png" ] && [ "$(rp_status_pixels "$1")" -eq 0 ]; }

# The port's vessel list (F3): picks the entry in row ROW (0 first) and closes it.
rp_select_vessel() {
  rp_key F3 0.3
  sleep 1
  xdotool mousemove --window "$rp_window" 160 $((137 + 16 * $1)); sleep 0.5; xdotool click 1; sleep 0.5
  xdotool mousemove --window "$rp_window" 316 137; sleep 0.5; xdotool click 1; sleep 0.5
  xdotool mousemove --window "$rp_window" 346 71; sleep 0.5; xdotool click 1; sleep 0.5
  xdotool mousemove --window "$rp_window" 1200 400
  sleep 1
}

# ---------------------------------------------------------------- checks of a saved scenario

rp_block() { awk -v v="$2:" 'index($0, v) == 1 {on = 1} on {print} on && $1 == "END" {exit}' "$1"; }
rp_crew_lines() { rp_block "$1" "$2" | grep -c "UMMUCREW" || true; }
rp_has_line() { rp_block "$1" "$2" | grep -qx "  $3"; }
rp_holds_once() { [ "$(rp_crew_lines "$1" "$2")" -eq 1 ] && rp_has_line "$1" "$2" "$3"; }
rp_no_vessel() { ! grep -q "^$2:" "$1"; }
rp_member_saved() {  # rp_member_saved SAVED VESSEL EJECTED
  local lines line
  lines=$(rp_block "$1" "$2")
  for line in "MEMBER Capt-Amos Trell" "AGE 41" "PULSE 65" "WEIGHT 74" "EJECTED $3"; do
    grep -qx "  $line" <<<"$lines" || return 1
  done
}

# ---------------------------------------------------------------- position checks

# The figures of a record (see scripts/real-port-where.awk), for the vessel
# VESSEL at the record's sample WHICH (first or last), in the frame of the
# rover REF as it stood at that sample: "x z height tilt speed spin contact".
rp_where() {  # rp_where RECORD VESSEL REF first|last
  awk -F, -v who="$2" -v ref="$3" -v which="$4" -v radius="$rp_moon_radius" -f "$repo/scripts/real-port-where.awk" "$1"
}
rp_show_where() {  # rp_show_where RECORD VESSEL REF which: prints the figures
  local w
  w=$(rp_where "$@")
  echo "  $2 ($4 sample, frame of $3): $(awk '{printf "x %+.3f m, z %+.3f m, height %.3f m, up axis %.2f deg from the vertical, speed %.4f m/s, rotation %.3f deg/s, ground contact %s, drift over 2 s %.4f m/s", $1, $2, $3, $4, $5, $6, $7, $8}' <<<"$w")"
}
# rp_fig RECORD VESSEL REF which EXPRESSION: true when the awk expression over
# x z h tilt speed spin contact drift holds.
rp_fig() {
  local w
  w=$(rp_where "$1" "$2" "$3" "$4")
  [ -n "$w" ] || return 1
  awk -v e="$5" '{x = $1; z = $2; h = $3; tilt = $4; speed = $5; spin = $6; contact = $7; drift = $8}
    END {exit !('"$5"')}' <<<"$w"
}

# The standing heights (m, the vessel's origin above the ground it stands
# on): the rover's touchdown points lie 0.787 to 0.798 m below its origin,
# a crew vessel's feet 0.9 m. The port's ground is a spring under each
# touchdown point that gives about 3 cm per 100 kg: 5.5 cm under a rover of
# 184 kg (measured 0.736 m), 10.4 cm under one of 347 kg, 4.5 cm under a
# member of 144 kg in his suit (0.855 m). The heaviest the sessions make
# (a rover of 410 kg, a member of 370 kg) stand about 12.5 cm lower.
rp_rover_height=0.79
rp_crew_height=0.90
rp_height_below=0.15       # m
rp_height_above=0.05       # m
rp_upright=2               # deg: the up axis from the vertical
rp_rover_tilt=10           # deg: a rover on the ground tilted more than this is turning over
# Not moving: the velocity the port reports for a standing member is 0.015
# to 0.03 m/s (his state is set again while he creeps), his place over 2 s
# moves 6 mm/s; a walk is 1.4 m/s.
rp_still=0.05              # m/s, velocity
rp_no_drift=0.02           # m/s, over the ground from the places 2 s apart
rp_no_spin=1               # deg/s

# Standing upright: on the ground at its standing height, up axis near the
# vertical, not moving, not turning.
rp_stands() {  # rp_stands RECORD VESSEL REF which HEIGHT
  rp_fig "$1" "$2" "$3" "$4" "h > $5 - $rp_height_below && h < $5 + $rp_height_above && tilt >= 0 && tilt < $rp_upright && speed < $rp_still && drift < $rp_no_drift && spin < $rp_no_spin && contact == 1"
}
# Upright on the ground at its standing height, whatever its motion.
rp_upright_on_ground() {  # rp_upright_on_ground RECORD VESSEL REF which HEIGHT
  rp_fig "$1" "$2" "$3" "$4" "h > $5 - $rp_height_below && h < $5 + $rp_height_above && tilt >= 0 && tilt < $rp_upright && contact == 1"
}
# Every sample of every vessel in a record: nobody below the ground or sunk
# into it, nobody leaning on the ground or tumbling (turning faster than
# 90 deg/s; a member turns at 57 deg/s). Prints the worst sample when it fails.
# Vessels whose names match SKIP (an awk pattern) are left out.
rp_nobody_sunk_or_tumbling() {  # rp_nobody_sunk_or_tumbling RECORD [SKIP]
  awk -F, -v rover="$rp_rover_height" -v crew="$rp_crew_height" -v tol="$rp_height_below" -v up="$rp_upright" \
    -v rover_tilt="$rp_rover_tilt" -v skip="${2:-}" '
    NR == 1 {next}
    skip != "" && $2 ~ skip {next}
    {
      stand = ($2 ~ /^UMmu/) ? crew : rover
      bad = ""
      if ($5 < stand - tol) bad = sprintf("height %.3f m, below its standing height %.2f m", $5, stand)
      # A member touches down as he fell and is stood upright at the next
      # step: leaning on the ground counts from the second sample in a row.
      # A rover pitches on its springs when it speeds up or brakes (2 deg
      # at full thrust): on its side or its back is what counts.
      else if (stand == crew && $7 > up && $10 == 1 && leaning[$2]) bad = sprintf("up axis %.2f deg from the vertical on the ground since the last sample", $7)
      else if (stand == rover && $7 > rover_tilt && $10 == 1) bad = sprintf("up axis %.2f deg from the vertical on the ground", $7)
      else if ($9 > 90) bad = sprintf("turning at %.1f deg/s", $9)
      leaning[$2] = ($7 > up && $10 == 1)
      if (bad != "") { printf "  at %s s, %s: %s\n", $1, $2, bad; n++ }
    }
    END {exit n > 0}' "$1" | head -5
  return "${PIPESTATUS[0]}"
}

# ---------------------------------------------------------------- the crew and the places

rp_captain="UMMUCREW Capt-Amos_Trell-41-65-74"
rp_walker="UMmu_Capt-Amos_Trell"
rp_rover1_at=(-33.4400000 41.1200000)
rp_rover2_at=(-33.4400000 41.1204000)
# A heading other than north, so that a wrong frame shows.
rp_rover1_heading=30.00
# Where a crew vessel stands after an EVA, in the rover's frame (m): the
# rover's EVA position across the ground, and how far from it he may stand.
rp_eva_x=-1.138
rp_eva_z=-0.171
rp_eva_tolerance=0.25
# Clear of the rover: outside its footprint (its touchdown points, x from
# -1.6 to 1.6 m, z from -1.0 to 1.0 m) grown by half a metre.
rp_clear_x=2.1
rp_clear_z=1.5

# Session: every key of the rover's table; Escape ejects the captain, who
# lands clear of the rover and stands there.
rp_session_keys() {
  echo "== every key of the rover's table, the captain ejected"
  rp_write_scenario RoverRun1 Rover1 "$(rp_landed Rover1 DUSTRIDER "${rp_rover1_at[@]}" "$rp_rover1_heading" "  $rp_captain")
$(rp_landed Rover2 RIDERUMMU "${rp_rover2_at[@]}" 0.00)"
  rp_start_session RoverRun1
  rp_key s;      rp_shot 1-S-souls-aboard
  rp_key 1;      rp_shot 1-1-select-next
  rp_key 2;      rp_shot 1-2-select-previous
  rp_key d;      rp_shot 1-D-airlock-closed
  rp_key e;      rp_shot 1-E-refused-airlock-closed
  rp_key d;      rp_shot 1-D-airlock-open
  rp_key g 0.4; sleep 4; rp_shot 1-G-tilted
  rp_key c;      rp_shot 1-C-mesh-changed
  rp_key n;      rp_shot 1-N-cleared
  rp_key Escape; rp_wait_sim 8; rp_shot 1-Escape-ejected
  rp_end_session RoverRun1
  rp_check "the status line shows on the port's screen after S" rp_status_shown 1-S-souls-aboard
  rp_check "... and is gone after N clears it" rp_status_hidden 1-N-cleared
  local saved="$out/RoverRun1.saved.scn" rec="$out/RoverRun1.record.csv"
  rp_check "saved: Rover1 holds no crew line" test "$(rp_crew_lines "$saved" Rover1)" -eq 0
  rp_check "saved: the ejected captain's crew vessel holds him, with his age, pulse and weight" \
    rp_member_saved "$saved" "$rp_walker" 1
  rp_show_where "$rec" "$rp_walker" Rover1 last
  rp_check "the ejected captain ends clear of the rover (|x| > $rp_clear_x m or |z| > $rp_clear_z m in its frame)" \
    rp_fig "$rec" "$rp_walker" Rover1 last "(x > $rp_clear_x || x < -$rp_clear_x || z > $rp_clear_z || z < -$rp_clear_z)"
  rp_check "... and stands upright on the ground, still" rp_stands "$rec" "$rp_walker" Rover1 last "$rp_crew_height"
  rp_show_where "$rec" Rover1 Rover1 last
  rp_check "Rover1 stands on its wheels, still" rp_stands "$rec" Rover1 Rover1 last "$rp_rover_height"
  rp_check "nobody is below the ground, sunk into it or tumbling, at any sample" rp_nobody_sunk_or_tumbling "$rec"
}

# Session: the captain goes out (EVA) and stands beside the airlock; the
# scenario saved then is loaded again and he is the same member in the same
# place; he walks away and back under the arrow keys, turns and boards.
rp_session_eva_walk() {
  echo "== the captain goes out on EVA; saved, reloaded; he walks away and back and boards"
  rp_write_scenario RoverRun2 Rover1 "$(rp_landed Rover1 DUSTRIDER "${rp_rover1_at[@]}" "$rp_rover1_heading" "  $rp_captain")
$(rp_landed Rover2 RIDERUMMU "${rp_rover2_at[@]}" 0.00)"
  rp_start_session RoverRun2
  rp_key e; rp_wait_sim 6; rp_shot 2-E-eva
  rp_end_session RoverRun2
  rp_check "the status line shows on the port's screen after E" rp_status_shown 2-E-eva
  local saved="$out/RoverRun2.saved.scn" rec="$out/RoverRun2.record.csv"
  rp_check "saved: Rover1 holds no crew line" test "$(rp_crew_lines "$saved" Rover1)" -eq 0
  rp_check "saved: the crew vessel holds the captain, with his own values" rp_member_saved "$saved" "$rp_walker" 0
  rp_show_where "$rec" "$rp_walker" Rover1 last
  rp_check "the crew vessel stands beside the airlock (within $rp_eva_tolerance m of ($rp_eva_x, $rp_eva_z) in the rover's frame)" \
    rp_fig "$rec" "$rp_walker" Rover1 last "(x - $rp_eva_x) ^ 2 + (z - $rp_eva_z) ^ 2 < $rp_eva_tolerance ^ 2"
  rp_check "... upright on the ground, still" rp_stands "$rec" "$rp_walker" Rover1 last "$rp_crew_height"
  rp_check "nobody is below the ground, sunk into it or tumbling, at any sample" rp_nobody_sunk_or_tumbling "$rec"

  rp_reload_scenario "$saved" RoverRun2b
  rp_start_session RoverRun2b
  cp "$port/RoverRunRecord.csv" "$out/RoverRun2b.loaded.csv"
  rp_show_where "$out/RoverRun2b.loaded.csv" "$rp_walker" Rover1 first
  rp_check "reloaded: the crew vessel is in the same place (within 0.02 m) and stands as it stood" \
    rp_same_place "$rec" "$out/RoverRun2b.loaded.csv" "$rp_walker"
  rp_select_vessel 2;  rp_shot 2-crew-vessel-in-focus
  rp_hold Up 3;   rp_shot 2-walked-away
  rp_hold Down 3; rp_shot 2-walked-back
  rp_hold Left 1.5; rp_shot 2-turned
  rp_key e;      rp_wait_sim 2; rp_shot 2-boarded
  rp_end_session RoverRun2b
  rp_check "no status line while the crew vessel has the focus" rp_status_hidden 2-walked-away
  rp_check "the status line shows again once he boarded and the rover has the focus" rp_status_shown 2-boarded
  saved="$out/RoverRun2b.saved.scn"; rec="$out/RoverRun2b.record.csv"
  rp_check "saved: Rover1 holds the captain, once, with his own values" rp_holds_once "$saved" Rover1 "$rp_captain"
  rp_check "saved: no crew vessel is left" rp_no_vessel "$saved" "$rp_walker"
  rp_check "saved: Rover2 holds no crew line" test "$(rp_crew_lines "$saved" Rover2)" -eq 0
  rp_check "the crew vessel walked (it moved more than 2 m from where it stood)" rp_walked "$rec" "$rp_walker"
  rp_check "nobody is below the ground, sunk into it or tumbling, at any sample (the walk too)" rp_nobody_sunk_or_tumbling "$rec"
}

# The vessel's last place in record A and first in record B, in the frame of
# Rover1 at each: the same within 0.02 m, and he stands in both.
rp_same_place() {  # rp_same_place RECORD_A RECORD_B VESSEL
  local a b
  a=$(rp_where "$1" "$3" Rover1 last); b=$(rp_where "$2" "$3" Rover1 first)
  [ -n "$a" ] && [ -n "$b" ] || return 1
  rp_upright_on_ground "$2" "$3" Rover1 first "$rp_crew_height" || return 1
  awk -v a="$a" -v b="$b" 'BEGIN {split(a, p, " "); split(b, q, " "); exit !((p[1] - q[1]) ^ 2 + (p[2] - q[2]) ^ 2 < 0.02 ^ 2)}'
}
rp_walked() {  # rp_walked RECORD VESSEL: it was once more than 2 m from its first place
  awk -F, -v who="$2" -v r="$rp_moon_radius" '$2 == who {
      if (!n++) {lng = $3; lat = $4}
      dx = ($3 - lng) * r * cos(lat); dz = ($4 - lat) * r
      if (dx * dx + dz * dz > 4) far = 1
    } END {exit !far}' "$1"
}

# Session: a second rover docked to the first; E transfers the captain.
rp_session_transfer() {
  echo "== a second rover docked to the first; E transfers the captain"
  rp_write_scenario RoverRun3 Rover1 \
    "$(rp_landed Rover1 DUSTRIDER "${rp_rover1_at[@]}" 0.00 "  $rp_captain
  DOCKINFO 0:0,Rover2")
$(rp_landed Rover2 RIDERUMMU "${rp_rover1_at[@]}" 0.00 "  DOCKINFO 0:0,Rover1")"
  rp_start_session RoverRun3
  rp_key e; rp_wait_sim 3; rp_shot 3-E-transfer
  rp_end_session RoverRun3
  local saved="$out/RoverRun3.saved.scn"
  rp_check "saved: Rover2 holds the captain, once" test "$(rp_crew_lines "$saved" Rover2)" -eq 1
  rp_check "saved: ... with his own values" rp_has_line "$saved" Rover2 "$rp_captain"
  rp_check "saved: Rover1 holds no crew line" test "$(rp_crew_lines "$saved" Rover1)" -eq 0
  rp_check "saved: no transfer crew vessel is left" rp_no_vessel "$saved" UMmuTRover2
}

# Session: time acceleration with the player's keys, at the port's 60 frames
# a second: T (x10), keypad + held until the rover runs at its brake speed,
# keypad 3 held with it for a turn, T again (x100) with keypad + still held,
# then everything let go and the rover left to coast to rest; Ctrl+Q saves.
# What a player wants of it: the captain alive, the rover on its wheels at
# the end, never thrown off the ground, under it or tumbling, and never
# faster than half again its brake speed.
rp_timeacc_brake=7          # m/s: running at its brake speed (about 7.8 m/s)
rp_timeacc_fastest=12       # m/s: half again the brake speed
rp_timeacc_thrown=1         # m above its standing height
rp_session_timeacc() {
  echo "== time acceleration x10 and x100, keypad + held, keypad 3 with it"
  rp_write_scenario RoverRunTimeAcc Rover1 "$(rp_landed Rover1 DUSTRIDER "${rp_rover1_at[@]}" 0.00 "  $rp_captain")" RoverRecEach
  rp_step=0.0166667
  rp_start_session RoverRunTimeAcc
  rp_key t 0.2
  xdotool keydown --window "$rp_window" KP_Add; rp_wait_sim 25
  rp_shot 5-x10-main
  xdotool keydown --window "$rp_window" KP_3; rp_wait_sim 5; xdotool keyup --window "$rp_window" KP_3
  rp_shot 5-x10-turned
  rp_key t 0.2
  rp_wait_sim 30
  xdotool keyup --window "$rp_window" KP_Add
  rp_wait_sim 150
  rp_shot 5-x100-coasted
  rp_end_session RoverRunTimeAcc
  local saved="$out/RoverRunTimeAcc.saved.scn" rec="$out/RoverRunTimeAcc.record.csv"
  [ -s "$rec" ] || return 0
  awk -F, '$2 == "Rover1" && NR > 1 {if (t != "") {d = sprintf("%.3f", $1 - t); n[d]++} t = $1}
    END {printf "  Rover1'\''s frames (s: count):"; for (d in n) printf " %s: %d", d, n[d]; print ""}' "$rec"
  awk -F, '$2 == "Rover1" && NR > 1 {if ($8 > v) {v = $8; tv = $1} if ($5 > h) {h = $5; th = $1}}
    END {printf "  Rover1: fastest %.2f m/s at %s s, highest %.3f m at %s s\n", v, tv, h, th}' "$rec"
  rp_show_where "$rec" Rover1 Rover1 last
  rp_check "the port ran at x10 and at x100 (frames of 1/6 s and of 5/3 s)" rp_timeacc_frames "$rec"
  rp_check "Rover1 ran at its brake speed (above $rp_timeacc_brake m/s)" \
    awk -F, -v b="$rp_timeacc_brake" '$2 == "Rover1" && NR > 1 && $8 > b {ok = 1} END {exit !ok}' "$rec"
  rp_check "saved: Rover1 holds the captain, once, alive, with his own values" rp_holds_once "$saved" Rover1 "$rp_captain"
  rp_check "Rover1 was never faster than $rp_timeacc_fastest m/s" \
    awk -F, -v top="$rp_timeacc_fastest" '$2 == "Rover1" && NR > 1 && $8 > top {bad = 1} END {exit bad}' "$rec"
  rp_check "Rover1 was never more than $rp_timeacc_thrown m above its standing height" \
    awk -F, -v top="$rp_rover_height" -v up="$rp_timeacc_thrown" '$2 == "Rover1" && NR > 1 && $5 > top + up {bad = 1} END {exit bad}' "$rec"
  rp_check "nobody is below the ground, sunk into it or tumbling, at any sample" rp_nobody_sunk_or_tumbling "$rec"
  rp_check "Rover1 ends upright on its wheels, on the ground" rp_upright_on_ground "$rec" Rover1 Rover1 last "$rp_rover_height"
}
rp_timeacc_frames() {  # RECORD: frames of x10 and of x100 at 1/60 s
  awk -F, '$2 == "Rover1" && NR > 1 {if (t != "") {d = $1 - t; if (d > 0.16 && d < 0.17) ten = 1; if (d > 1.6 && d < 1.7) hundred = 1} t = $1}
    END {exit !(ten && hundred)}' "$1"
}

# Session: drive, stop and turn on a fixed timeline, beside the same run in
# the stand-in host on the port's lunar gravity: full main thrust for 1.5 s,
# a coast, full retro thrust for 1.4 s, rest, then full left yaw for 0.1 s.
# The port's script sets the levels and writes a line per frame in the
# columns of the stand-in host's trace. SIMHOST: the stand-in host program.
rp_session_drive() {
  local simhost=$1
  echo "== drive, stop and turn, beside the stand-in host"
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
  rp_write_scenario RoverRunDrive Rover1 "$(rp_landed Rover1 DUSTRIDER "${rp_rover1_at[@]}" 0.00 "  $rp_captain")" RoverRunDrive
  rm -f "$port/RoverRunDrive.csv"
  # This session's script is the drive's, not the recorder: wait for its trace.
  rp_session=RoverRunDrive
  if [ -f "$out/master-config.before" ]; then grep -v '^StartPaused' "$out/master-config.before" >"$rp_master"; else : >"$rp_master"; fi
  echo 'StartPaused = FALSE' >>"$rp_master"
  rp_launch RoverRunDrive
  for _ in $(seq 1 600); do
    [ -f "$port/RoverRunDrive.csv" ] && break
    kill -0 "$rp_hostpid" 2>/dev/null || break
    sleep 1
  done
  rp_window=$(xdotool search --pid "$rp_hostpid" | head -1)
  [ -n "$rp_window" ] || rp_die "the port ended before its window showed in RoverRunDrive (see $out/RoverRunDrive.out)"
  rp_end_session RoverRunDrive
  rp_check "the port's script wrote the drive's trace" test -f "$port/RoverRunDrive.csv"
  [ -f "$port/RoverRunDrive.csv" ] || return 0
  cp "$port/RoverRunDrive.csv" "$out/drive-port.csv"
  cat >"$out/drive.scn" <<EOF
BEGIN_ENVIRONMENT
  Gravity $rp_gravity
  Step 0.05
END_ENVIRONMENT

BEGIN_SHIPS
Rover1:DUSTRIDER
  STATUS Landed
  POS 0 0 0
  HEADING 0
  PRPLEVEL 0:1.000000
  $rp_captain
END
END_SHIPS
EOF
  printf '%s\n' "2.0 thrust Rover1 main 1" "3.5 thrust Rover1 main 0" "4.5 thrust Rover1 retro 1" \
    "5.9 thrust Rover1 retro 0" "20.0 thrust Rover1 yawleft 1" "20.1 thrust Rover1 yawleft 0" >"$out/drive.script"
  rp_check "the stand-in host ran the same drive" rp_run_to "$out/drive-standin.out" "$simhost" \
    --scenariox="$out/drive.scn" --script="$out/drive.script" --until=33 --trace="$out/drive-standin.csv" --quiet
  echo "  lunar gravity $rp_gravity m/s^2, host step 0.05 s in both"
  awk -F, -f "$repo/scripts/real-port-figures.awk" "$out/drive-port.csv" "$out/drive-standin.csv" | tee "$out/drive-figures.md"
}

# ---------------------------------------------------------------- the samples in both hosts

# The port's base point for a translated sample: the plain's origin.
rp_sample_lng0=-33.44
rp_sample_lat0=41.12
rp_sample_step=0.05   # s, both hosts

# A line of tests/realhost/samples.table: field 2 why the port cannot play
# the sample, 3 the position tolerance (m), 4 why positions may differ.
rp_sample_field() {  # rp_sample_field TABLE NAME FIELD
  awk -F'|' -v n="$2" -v k="$3" '!/^#/ {s = $1; gsub(/^ +| +$/, "", s); if (s == n) {v = $k; gsub(/^ +| +$/, "", v); print v; found = 1}}
    END {exit !found}' "$1"
}

# Plays the sample NAME in the port through the translation and in the
# stand-in host, and compares the end states. Returns 77 when the port
# cannot play it (the reasons printed).
rp_session_sample() {  # rp_session_sample NAME SIMHOST TABLE
  local name=$1 simhost=$2 table=$3 scn="$repo/scenarios/$1.scn" script="$repo/scenarios/$1.script"
  echo "== sample $name in the port and in the stand-in host"
  rp_sample_field "$table" "$name" 1 >/dev/null || rp_die "$name has no line in $table"
  local cannot tolerance differ
  cannot=$(rp_sample_field "$table" "$name" 2); tolerance=$(rp_sample_field "$table" "$name" 3)
  differ=$(rp_sample_field "$table" "$name" 4)
  if [ -n "$cannot" ]; then echo "  the port cannot play $name: $cannot"; return 77; fi
  # The end: the script's last command plus 2 s, as the stand-in host runs it.
  local end
  end=$(awk '{sub(/#.*/, "")} NF && $1 + 0 > t {t = $1 + 0} END {print t + 2}' "$script")
  local pname="RoverSample-$name" said rc=0
  said=$(awk -v name="$pname" -v port="$port" -v lng0="$rp_sample_lng0" -v lat0="$rp_sample_lat0" -v radius="$rp_moon_radius" \
    -v step="$rp_sample_step" -v end="$end" -f "$repo/tests/realhost/port-translate.awk" "$scn" "$script") || rc=$?
  if [ "$rc" -eq 3 ]; then sed 's/^cannot: /  the port cannot play it: /' <<<"$said"; return 77; fi
  [ "$rc" -eq 0 ] || rp_die "the translation of $name failed ($said)"

  # The stand-in host: the same scenario on the port's gravity and step.
  mkdir -p "$out/standin"
  awk -v g="$rp_gravity" -v s="$rp_sample_step" '
    /^BEGIN_ENVIRONMENT/ {print; print "  Gravity " g; print "  Step " s; env = 1; done = 1; next}
    env && /^ *(Gravity|Step) / {next}
    /^END_ENVIRONMENT/ {env = 0}
    /^BEGIN_SHIPS/ && !done {print "BEGIN_ENVIRONMENT\n  Gravity " g "\n  Step " s "\nEND_ENVIRONMENT\n"; done = 1}
    {print}' "$scn" >"$out/standin/$name.scn"
  cp "$script" "$out/standin/$name.script"
  rc=0
  (cd "$out/standin" && "$simhost" --scenariox="$name.scn" --script="$name.script" --until="$end" --save=end.scn \
    >"$name.out" 2>&1) || rc=$?
  # Exit code 3: a check of the sample failed on the port's gravity, which is
  # not what is compared here.
  rp_check "the stand-in host ran $name to $end s (exit code $rc)" bash -c "[ $rc -eq 0 ] || [ $rc -eq 3 ]"

  rp_play_timeline "$pname" "$end"
  local ssaved="$out/standin/end.scn" psaved="$out/$pname.saved.scn" rec="$out/$pname.record.csv"
  [ -s "$ssaved" ] && [ -s "$psaved" ] || { echo "  no end states to compare"; rp_failures=$((rp_failures + 1)); return 0; }
  rp_check "every vessel is present in both hosts, and no other" rp_same_vessels "$ssaved" "$psaved"
  rp_check "the crew lines are identical in both hosts" rp_same_crew "$ssaved" "$psaved"
  rp_compare_places "$ssaved" "$rec" "$end" "$tolerance" "$differ"
  rp_check "in the port, nobody is below the ground, sunk into it or tumbling, at any sample" rp_nobody_sunk_or_tumbling "$rec"
}

rp_vessels() { awk '/^BEGIN_SHIPS/ {on = 1; next} /^END_SHIPS/ {on = 0} on && /^[^ ]+:/ {sub(/:.*/, ""); print}' "$1" | sort; }
rp_same_vessels() {
  local a b
  a=$(rp_vessels "$1"); b=$(rp_vessels "$2")
  [ "$a" = "$b" ] && return 0
  echo "  stand-in host: $(tr '\n' ' ' <<<"$a"); port: $(tr '\n' ' ' <<<"$b")"
  return 1
}
# Each vessel's crew lines: the rovers' UMMUCREW lines, a crew vessel's member.
rp_crew_of() {
  awk '/^BEGIN_SHIPS/ {on = 1; next} /^END_SHIPS/ {on = 0} !on {next}
    /^[^ ]+:/ {v = $0; sub(/:.*/, "", v); next}
    $1 ~ /^(UMMUCREW|MEMBER|AGE|PULSE|WEIGHT|EJECTED)$/ {sub(/^ +/, ""); print v ": " $0}' "$1" | sort
}
rp_same_crew() {
  local a b
  a=$(rp_crew_of "$1"); b=$(rp_crew_of "$2")
  [ "$a" = "$b" ] && return 0
  diff <(echo "$a") <(echo "$b") | sed 's/^/  /; s/^  </  stand-in host:/; s/^  >/  port:         /' | grep -v '^  [0-9]'
  return 1
}
# Each vessel's place across the ground at the end in both hosts: the port's
# from its record (at the plain's origin's point of the Moon, x east, z
# north), the stand-in host's from its save.
rp_compare_places() {  # rp_compare_places STANDIN_SAVED RECORD END TOLERANCE DIFFER_REASON
  local lines rc=0
  lines=$(awk -F, -v saved="$1" -v lng0="$rp_sample_lng0" -v lat0="$rp_sample_lat0" -v r="$rp_moon_radius" -v tol="$4" '
    BEGIN {
      pi = atan2(0, -1)
      while ((getline line <saved) > 0) {
        if (line ~ /^[^ ]+:/) {v = line; sub(/:.*/, "", v)}
        if (line ~ /^  POS /) {split(line, p, " "); sx[v] = p[2]; sz[v] = p[4]; names[v] = 1}
      }
    }
    NR > 1 {last[$2] = $0}
    END {
      for (v in names) {
        if (!(v in last)) {printf "missing %s\n", v; continue}
        split(last[v], a, ",")
        x = (a[3] - lng0 * pi / 180) * r * cos(lat0 * pi / 180); z = (a[4] - lat0 * pi / 180) * r
        d = sqrt((x - sx[v]) ^ 2 + (z - sz[v]) ^ 2)
        printf "%s %s %.3f %.3f %.3f %.3f %.3f\n", (d <= tol ? "ok" : "off"), v, sx[v], sz[v], x, z, d
      }
    }' "$2")
  local verdict v sx sz px pz d
  while read -r verdict v sx sz px pz d; do
    [ -n "$verdict" ] || continue
    if [ "$verdict" = missing ]; then echo "  FAIL  $v: not in the port's record"; rp_failures=$((rp_failures + 1)); continue; fi
    local what="$v at the end: stand-in host ($sx, $sz) m, port ($px, $pz) m, $d m apart (tolerance $4 m)"
    if [ "$verdict" = ok ]; then echo "  ok    $what"
    elif [ -n "$5" ]; then echo "  differs (expected: $5)  $what"
    else echo "  FAIL  $what"; rp_failures=$((rp_failures + 1)); fi
  done <<<"$lines"
}

# Plays a translated scenario in the port until its script paused it at the
# end of the timeline, then ends the session (the port saves its state).
rp_play_timeline() {  # rp_play_timeline SCENARIO END
  rm -f "$port/RoverRunDone"
  rp_start_session "$1"
  local waited=0
  while [ ! -f "$port/RoverRunDone" ] && [ "$waited" -lt 300 ]; do
    kill -0 "$rp_hostpid" 2>/dev/null || break
    sleep 1; waited=$((waited + 1))
  done
  rp_check "the port played the timeline to $2 s" test -f "$port/RoverRunDone"
  rp_end_session "$1"
}

# ---------------------------------------------------------------- crew conservation in the port

# A seeded crew conservation session played with the rovers' keys only:
# written by the stand-in host's player (GENERATOR SEED FOLDER), translated
# and played in the port, then checked on the port's saved scenario: every
# member of the scenario exactly once with his own values, each rover's
# empty mass its bare mass (100 kg) plus its crew's weight, and the same
# crew in each vessel as the stand-in host's session ended with.
rp_session_conservation() {  # rp_session_conservation SEED GENERATOR
  local seed=$1 generator=$2 dir="$out/session"
  echo "== crew conservation, seed $seed, in the port"
  "$generator" "$seed" "$dir" || rp_die "the stand-in host's session of seed $seed failed or broke conservation"
  local scn="$dir/seed-$seed.scn" script="$dir/seed-$seed.script" end said rc=0 pname="RoverSample-seed-$seed"
  end=$(awk '{sub(/#.*/, "")} NF && $1 + 0 > t {t = $1 + 0} END {print t + 2}' "$script")
  said=$(awk -v name="$pname" -v port="$port" -v lng0="$rp_sample_lng0" -v lat0="$rp_sample_lat0" -v radius="$rp_moon_radius" \
    -v step="$rp_sample_step" -v end="$end" -f "$repo/tests/realhost/port-translate.awk" "$scn" "$script") || rc=$?
  [ "$rc" -eq 0 ] || rp_die "the translation of seed $seed failed: $said"
  rp_play_timeline "$pname" "$end"
  local saved="$out/$pname.saved.scn" rec="$out/$pname.record.csv"
  [ -s "$saved" ] || return 0
  rp_check "every member exactly once, with his own values" rp_members_kept "$scn" "$saved"
  rp_check "each rover's empty mass is 100 kg plus its crew's weight" rp_masses_kept "$saved" "$rec"
  rp_check "each vessel holds the crew it holds at the end in the stand-in host" rp_same_crew "$dir/seed-$seed-end.scn" "$saved"
  rp_check "every vessel is present in both hosts, and no other" rp_same_vessels "$dir/seed-$seed-end.scn" "$saved"
  # The keys come from the port's script module, which runs in the port's
  # post-step: this port calls it before it has finished the step, and a
  # crew vessel made then is placed a kilometre off and under the ground.
  # Where crew vessels land is checked with the keyboard's keys, which come
  # between steps (the sessions played with keys).
  echo "  (where the crew vessels are is not checked here: the script's keys make them in the port's post-step, where this port misplaces a new vessel)"
  rp_check "in the port, no rover is below the ground, sunk into it or tumbling, at any sample" rp_nobody_sunk_or_tumbling "$rec" '^UMmu'
}

# The members a scenario holds, one a line: "ROLE-NAME AGE PULSE WEIGHT WHERE"
# (a rover's crew lines, a crew vessel's member).
rp_members() {
  awk '/^BEGIN_SHIPS/ {on = 1; next} /^END_SHIPS/ {on = 0} !on {next}
    /^[^ ]+:/ {v = $0; sub(/:.*/, "", v); next}
    $1 == "UMMUCREW" {n = split($2, f, "-"); who = f[1]; for (i = 2; i <= n - 3; i++) who = who "-" f[i]; sub(/^-/, "", who)
                      print who, f[n - 2], f[n - 1], f[n], "aboard " v}
    $1 == "MEMBER" {m = $0; sub(/^ *MEMBER /, "", m); gsub(/ /, "_", m)}
    $1 == "AGE" {a = $2} $1 == "PULSE" {p = $2}
    $1 == "WEIGHT" {print m, a, p, $2, "in " v}' "$1"
}
rp_members_kept() {  # rp_members_kept START_SCENARIO SAVED
  local started ended
  started=$(rp_members "$1" | awk '{print $1, $2, $3, $4}' | sort)
  ended=$(rp_members "$2" | sort)
  awk -v started="$started" '
    BEGIN {n = split(started, s, "\n"); for (i = 1; i <= n; i++) {split(s[i], f, " "); want[f[1]] = f[2] " " f[3] " " f[4]}}
    {count[$1]++; where[$1] = where[$1] " " $5 " " $6; if (!($1 in want)) {print "  " $1 " was in no crew line at the start: " $0; bad = 1}
     else if ($2 " " $3 " " $4 != want[$1]) {print "  " $1 " has " $2 " " $3 " " $4 ", not " want[$1]; bad = 1}}
    END {for (m in want) if (count[m] != 1) {print "  " m " is in " count[m] + 0 " places:" where[m]; bad = 1}; exit bad}' <<<"$ended"
}
rp_masses_kept() {  # rp_masses_kept SAVED RECORD
  local crew
  crew=$(rp_members "$1" | awk '$5 == "aboard" {kg[$6] += $4} END {for (v in kg) print v, kg[v]}')
  awk -F, -v crew="$crew" '
    BEGIN {n = split(crew, c, "\n"); for (i = 1; i <= n; i++) {split(c[i], f, " "); kg[f[1]] = f[2]}}
    NR > 1 {last[$2] = $11; cls[$2] = 1}
    END {
      for (v in last) {
        if (v ~ /^UMmu/) continue
        want = 100 + kg[v]
        if (last[v] - want > 0.01 || want - last[v] > 0.01) {printf "  %s weighs %s kg empty, not %s\n", v, last[v], want; bad = 1}
      }
      exit bad
    }' "$2"
}

# Translates a sample of the stand-in host (its scenario and its script)
# into the host's Linux port: a port scenario on the Moon and a Lua script
# of the port's script module that plays the same timeline. The plain's
# point (x east, z north) becomes a place on the Moon around (lng0, lat0);
# thrust levels and the rudder are set on the named vessel, keys go to the
# vessel that has the focus in our script through its buffered key call,
# each command half a step before its time (the port's steps add up to the
# time with rounding), and the simulation is paused at END, where both hosts'
# states are compared. A recorder (Script/RoverRecLib.lua) writes every
# vessel's place each quarter second and at END.
#
# Writes PORT/Scenarios/NAME.scn and PORT/Script/NAME.lua; prints one line
# "cannot: REASON" for each thing the port cannot play (and writes nothing
# then: exit 3).
# Usage: awk -v name=NAME -v port=PORT -v lng0=DEG -v lat0=DEG -v radius=M -v step=S -v end=S \
#            -f port-translate.awk SAMPLE.scn SAMPLE.script

function deg(r) { return r * 180 / atan2(0, -1) }
function rad(d) { return d * atan2(0, -1) / 180 }
function cannot(why) { if (!(why in said)) { said[why] = 1; reasons[++nreasons] = why } }
function strip(s) { sub(/#.*/, "", s); gsub(/^[ \t]+|[ \t\r]+$/, "", s); return s }

FNR == 1 { file++ }

# ---- the scenario
file == 1 {
  line = strip($0); if (line == "") next
  if (line ~ /^BEGIN_SHIPS/) { inships = 1; next }
  if (line ~ /^END_SHIPS/) { inships = 0; next }
  if (line ~ /^BEGIN_FOCUS/) { infocus = 1; next }
  if (line ~ /^END_FOCUS/) { infocus = 0; next }
  if (infocus && line ~ /^Ship /) { split(line, f, " "); focus = f[2]; next }
  if (!inships) next
  if (vessel == "" ) {
    split(line, f, ":"); vessel = f[1]; cls[++nv] = f[2]; vname[nv] = vessel; block[nv] = ""
    if (focus0 == "") focus0 = vessel
    next
  }
  if (line == "END") { vessel = ""; next }
  split(line, f, " ")
  if (f[1] == "STATUS") {
    if (f[2] != "Landed") cannot("vessel " vessel " starts in flight over the plain: the translation places landed vessels only (a vessel in flight is placed in the port by its position and velocity from the Moon's centre in the ecliptic frame)")
    next
  }
  if (f[1] == "POS") { px[nv] = f[2]; pz[nv] = f[4]; next }
  if (f[1] == "VEL" || f[1] == "AROT" || f[1] == "VROT") {
    if (f[2] + 0 != 0 || f[3] + 0 != 0 || f[4] + 0 != 0) cannot("vessel " vessel " starts moving (" f[1] ")")
    next
  }
  if (f[1] == "DOCKINFO" || f[1] == "ATTACHED") { cannot("vessel " vessel " starts docked: the translation places vessels apart"); next }
  if (f[1] == "HEADING") { hd[nv] = f[2]; next }
  extra[nv] = extra[nv] "  " line "\n"
  next
}

# ---- the script: its lines, put in time order below (a stable sort:
# commands of the same time keep the file's order)
file == 2 {
  line = strip($0); if (line == "") next
  split(line, f, /[ \t]+/)
  nl++; when[nl] = f[1] + 0; text[nl] = line
  for (j = nl; j > 1 && when[j - 1] > when[j]; j--) {
    tw = when[j]; when[j] = when[j - 1]; when[j - 1] = tw
    tt = text[j]; text[j] = text[j - 1]; text[j - 1] = tt
  }
}

function command(line,    f, t, cmd, lua, g, k, code) {
  split(line, f, /[ \t]+/)
  t = f[1]; cmd = f[2]
  if (cmd == "expect" || cmd == "report") return  # the comparison of the end states replaces them
  if (cmd == "save") return                       # the port saves its state at the end
  lua = ""
  if (cmd == "thrust") {
    g = toupper(f[4]); if (g == "YAWLEFT" || g == "YAWRIGHT") g = "ATT_" g
    lua = sprintf("vessel.get_interface('%s'):set_thrustergrouplevel(THGROUP.%s, %s)", f[3], g, f[5])
  } else if (cmd == "rudder") {
    lua = sprintf("vessel.get_interface('%s'):set_adclevel(AIRCTRL.RUDDER, %s)", f[3], f[4])
  } else if (cmd == "focus") {
    keysTo = f[3]  # keys go to it; the port's own focus stays
    return
  } else if (cmd == "key") {
    if (f[4] == "up") return  # the buffered key call gives presses only
    k = f[3]
    code = (k ~ /^0x/) ? k : "OAPI_KEY['" k "']"
    lua = sprintf("vessel.get_interface('%s'):send_bufferedkey(%s)", keysTo, code)
  } else if (cmd == "delete") {
    lua = sprintf("oapi.del_vessel(vessel.get_handle('%s'))", f[3])
  } else if (cmd == "walk" || cmd == "walkto" || cmd == "board") {
    cannot("the script gives a crew vessel the command " cmd ", which only the stand-in host carries to it")
    return
  } else if (cmd == "dock" || cmd == "undock") {
    cannot("the script docks or undocks vessels (" cmd "): the port's script module has no call for it at this revision")
    return
  } else if (cmd == "load") {
    cannot("the script loads a scenario: the port's script module has no call for it")
    return
  } else {
    cannot("the command " cmd " has no translation")
    return
  }
  cmds[++nc] = sprintf("at(%s, function() %s end)", t, lua)
}

END {
  if (focus == "") focus = focus0
  keysTo = focus
  for (i = 1; i <= nl; i++) command(text[i])
  if (nreasons) { for (i = 1; i <= nreasons; i++) print "cannot: " reasons[i]; exit 3 }
  scn = port "/Scenarios/" name ".scn"
  printf "BEGIN_DESC\nA sample of the rover project, translated for the port.\nEND_DESC\n\n" >scn
  printf "BEGIN_ENVIRONMENT\n  System RoverRunSystem\n  Date MJD 55284.44\n  Script %s\nEND_ENVIRONMENT\n\n", name >scn
  printf "BEGIN_FOCUS\n  Ship %s\nEND_FOCUS\n\n", focus >scn
  printf "BEGIN_CAMERA\n  TARGET %s\n  MODE Extern\n  POS 4.00 150.00 15.00\n  TRACKMODE TargetRelative\n  FOV 50.00\nEND_CAMERA\n\n", focus >scn
  printf "BEGIN_SHIPS\n" >scn
  for (i = 1; i <= nv; i++) {
    lng = lng0 + deg(px[i] / (radius * cos(rad(lat0)))); lat = lat0 + deg(pz[i] / radius)
    printf "%s:%s\n  STATUS Landed Moon\n  POS %.10f %.10f\n  HEADING %s\n%sEND\n", vname[i], cls[i], lng, lat, (hd[i] == "" ? 0 : hd[i]), extra[i] >scn
  }
  printf "END_SHIPS\n" >scn
  close(scn)

  lua = port "/Script/" name ".lua"
  printf "run('RoverRecLib')\n" >lua
  printf "-- Runs f half a step before time t, recording meanwhile.\n" >lua
  printf "local function at(t, f)\n  proc.wait_simtime(t - %s / 2, record)\n  f()\nend\n", step >lua
  for (i = 1; i <= nc; i++) print cmds[i] >lua
  printf "proc.wait_simtime(%s - %s / 2, record)\n", end, step >lua
  printf "oapi.set_pause(true)\nrecord(true)\nlocal done = io.open('RoverRunDone', 'w')\ndone:write('%s\\n')\ndone:close()\n", end >lua
  printf "while true do proc.skip() end\n" >lua
  close(lua)
}

# Figures of one run of scripts/real-port-timeacc.sh from its trace (CSV:
# time_s, x_m, z_m, alt_m, speed_m_s, heading_deg, yawrate_rad_s, ve_m_s,
# vn_m_s, vy_m_s, tilt_deg, contact; a row per frame), and the tables of them.
# Usage: awk -F, -v run=Drive|Spin|Turn -v step=S -v upto=T -v pulses="P ..." -v stand=M -v below=M -v upright=DEG -f real-port-timeacc.awk TRACE.csv
#   prints "figure step value" lines from the rows up to time T (s): the
#   port's last frame ends at another time at every step, so the runs are
#   cut at one time that every step reaches; pulses are the crew's pulses in the state
#   the port saved, stand the rover's standing height (m), below how far under
#   it counts as under the ground (m), upright the largest tilt of an upright
#   rover (deg)
# or:    awk -v table=1 -f real-port-timeacc.awk FIGURES.txt
#   prints a Markdown table per run, a row per step.
#
# Every run: crew_alive (1: every member aboard has a pulse), upright_end (1:
# at the end in ground contact, up axis within `upright` of the vertical,
# not under the ground), end_tilt_deg, lowest_m and highest_m (the rover's
# origin above the ground over the run; it stands at about 0.74 m),
# top_speed_m_s (ground speed).
# Drive: distance_m (start to end), end_speed_m_s.
# Spin: turned_deg (from the burn's start to the end), top_rate_deg_s,
#   settle_s (from letting go until the turn rate stays below 1 deg/s; -1:
#   still above at the end), turned_by_rate_deg (the turn from the yaw rate:
#   at a step in which the rover turns more than half a turn, the heading
#   alone cannot tell how far it turned).
# Turn: speed_at_yaw_m_s, heading_change_deg (from the yaw's start to the end,
#   right positive), heading_change_by_rate_deg, max_slip_deg (the largest angle between the heading and
#   the direction of travel while the speed is above 1 m/s), end_speed_m_s.

function abs(a) { return a < 0 ? -a : a }
function wrap(d) { while (d > 180) d -= 360; while (d < -180) d += 360; return d }
function at(tt,    i, best, d, bd) {  # the row nearest to time tt
  best = 1; bd = 1e30
  for (i = 1; i <= n; i++) { d = abs(t[i] - tt); if (d < bd) { bd = d; best = i } }
  return best
}
function line(name, value) { printf "%s_%s %s %.6g\n", tolower(run), name, step, value }
# The heading change from t0 to the end, step by step across north. A step
# that turns more than half a turn reads as the smaller turn the other way.
function turned(t0,    i, sum) {
  sum = 0
  for (i = 2; i <= n; i++) if (t[i] > t0) sum += wrap(hd[i] - hd[i - 1])
  return sum
}
# The same from the yaw rate, each row's rate over one step (the port gives a
# step's rate a row after its heading, so the sum runs to the end). The
# heading grows to the right, where the port's yaw rate is negative.
function turned_by_rate(t0,    i, sum) {
  sum = 0
  for (i = 1; i <= n; i++) if (t[i] > t0) sum -= w[i] * step
  return sum
}

!table && FNR == 1 { next }
!table && upto != "" && $1 + 0 > upto + 1e-3 { next }
!table {
  i = ++n
  t[i] = $1; x[i] = $2; z[i] = $3; alt[i] = $4; v[i] = $5; hd[i] = $6; w[i] = $7 * 57.29577951308232
  ve[i] = $8; vn[i] = $9; tilt[i] = $11; contact[i] = $12
}

table && /^#/ { next }
table && NF == 3 {
  r = $1; sub(/_.*/, "", r); f = $1; sub(/^[^_]*_/, "", f)
  if (!(r in seen_run)) { seen_run[r] = 1; runs[++nruns] = r }
  if (!((r, f) in seen_fig)) { seen_fig[r, f] = 1; figs[r, ++nfigs[r]] = f }
  if (!((r, $2) in seen_step)) { seen_step[r, $2] = 1; steps[r, ++nsteps[r]] = $2 }
  value[r, $2, f] = $3
}

END {
  if (table) {
    for (k = 1; k <= nruns; k++) {
      r = runs[k]
      printf "\n%s\n\n| step (s) |", toupper(substr(r, 1, 1)) substr(r, 2)
      for (j = 1; j <= nfigs[r]; j++) printf " %s |", figs[r, j]
      printf "\n|---|"
      for (j = 1; j <= nfigs[r]; j++) printf "---:|"
      printf "\n"
      for (s = 1; s <= nsteps[r]; s++) {
        printf "| %s |", steps[r, s] == 0.0166667 ? "1/60" : steps[r, s]
        for (j = 1; j <= nfigs[r]; j++) printf " %s |", value[r, steps[r, s], figs[r, j]]
        printf "\n"
      }
    }
    exit
  }
  if (n == 0) exit
  alive = 1; np = split(pulses, p, " ")
  if (np == 0) alive = 0
  for (i = 1; i <= np; i++) if (p[i] + 0 <= 0) alive = 0
  low = 1e30; high = -1e30; top = 0
  for (i = 1; i <= n; i++) {
    if (alt[i] < low) low = alt[i]
    if (alt[i] > high) high = alt[i]
    if (v[i] > top) top = v[i]
  }
  line("crew_alive", alive)
  line("upright_end", contact[n] == 1 && tilt[n] >= 0 && tilt[n] <= upright && alt[n] >= stand - below)
  line("end_tilt_deg", tilt[n])
  line("lowest_m", low)
  line("highest_m", high)
  line("top_speed_m_s", top)
  if (run == "Drive") {
    line("distance_m", sqrt((x[n] - x[1]) ^ 2 + (z[n] - z[1]) ^ 2))
    line("end_speed_m_s", v[n])
  } else if (run == "Spin") {
    rate = 0; last = 3
    for (i = 1; i <= n; i++) {
      if (t[i] < 1) continue
      if (abs(w[i]) > rate) rate = abs(w[i])
      if (t[i] > 3 && abs(w[i]) >= 1) last = t[i]
    }
    line("turned_deg", abs(turned(1)))
    line("top_rate_deg_s", rate)
    line("settle_s", abs(w[n]) >= 1 ? -1 : last - 3)
    line("turned_by_rate_deg", abs(turned_by_rate(1)))
  } else if (run == "Turn") {
    slip = 0
    for (i = 1; i <= n; i++) {
      if (v[i] <= 1) continue
      d = abs(wrap(atan2(ve[i], vn[i]) * 57.29577951308232 - hd[i]))
      if (d > slip) slip = d
    }
    line("speed_at_yaw_m_s", v[at(13)])
    line("heading_change_deg", turned(13))
    line("heading_change_by_rate_deg", turned_by_rate(13))
    line("max_slip_deg", slip)
    line("end_speed_m_s", v[n])
  }
}

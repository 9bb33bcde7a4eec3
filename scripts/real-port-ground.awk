# Figures of one run of scripts/real-port-ground.sh from its trace (CSV:
# time_s, vessel, x_m, z_m, alt_m, speed_m_s, heading_deg, yawrate_rad_s,
# vy_m_s; a row per frame and vessel). The stand-in host's figures are the
# same, worked out by tests/host/real_port_test.cpp: keep the two alike.
# Usage: awk -F, -v run=Drive|Coast|Yaw|YawTap|YawDrive|Drop|Docked -v step=S [-v extra=1] -f real-port-ground.awk TRACE.csv
# Prints "figure step value" lines: the figures the suite compares, or with
# extra=1 those the guide shows beside them (docs/real-host.md, "Steering").

NR == 1 { next }
{
  k = $2; i = ++n[k]
  t[k, i] = $1; x[k, i] = $3; z[k, i] = $4; alt[k, i] = $5; v[k, i] = $6; hd[k, i] = $7; w[k, i] = $8
}
function abs(a) { return a < 0 ? -a : a }
function at(k, tt,    i, best, d, bd) {  # the row of vessel k nearest to time tt
  best = 1; bd = 1e30
  for (i = 1; i <= n[k]; i++) { d = abs(t[k, i] - tt); if (d < bd) { bd = d; best = i } }
  return best
}
function dist(k, t0, t1,    a, b) { a = at(k, t0); b = at(k, t1); return sqrt((x[k, b] - x[k, a]) ^ 2 + (z[k, b] - z[k, a]) ^ 2) }
function line(name, value) { printf "%s %s %.6g\n", name, step, value }
function out(name, value) { if (!extra) line(name, value) }
function guide(name, value) { if (extra) line(name, value) }
# A turn by the yaw thrusters firing from t0 to t1: the highest rate (deg/s)
# and the mean rate from t0 + 0.5 s to t1, the degrees turned from t0 to the
# end, and the time from t1 until the rate stays below 1 deg/s. That time
# ends on a frame, and the port's rows give a step's rate a frame after its
# heading, so the port's reads a frame or two longer than the stand-in
# host's: it is kept for the guide only. So are the highest rates of the
# burn from rest and of the drive, which its other figures cover.
function steer(r, t0, t1,    i, d, sum, top, last, mean, m) {
  sum = 0; top = 0; last = t1; mean = 0; m = 0
  for (i = 2; i <= n[r]; i++) {
    if (t[r, i] < t0) continue
    d = hd[r, i] - hd[r, i - 1]; while (d > 180) d -= 360; while (d < -180) d += 360; sum += d
    if (abs(w[r, i]) > top) top = abs(w[r, i])
    if (t[r, i] >= t0 + 0.5 && t[r, i] <= t1) { mean += abs(w[r, i]); m++ }
    if (t[r, i] > t1 && abs(w[r, i]) * 57.29577951308232 >= 1) last = t[r, i]
  }
  steer_top = top * 57.29577951308232; steer_turned = abs(sum); steer_settle = last - t1
  steer_mean = m ? mean / m * 57.29577951308232 : 0
}
END {
  r = "Rover1"
  if (run == "Drive") {
    out("landed_height", alt[r, 1])
    out("drive_distance_20s", dist(r, 1, 21))
    out("drive_speed_20s", v[r, at(r, 21)])
    out("retro_speed_lost_1s", v[r, at(r, 21)] - v[r, at(r, 22)])
  } else if (run == "Coast") {
    out("coast_slowing_at_11s", v[r, at(r, 11.5)] - v[r, at(r, 12.5)])
    out("coast_rest_distance", dist(r, 1, t[r, n[r]]))
  } else if (run == "Yaw") {
    sum = 0; last = 1
    for (i = 2; i <= n[r]; i++) {
      if (t[r, i] < 1) continue
      d = hd[r, i] - hd[r, i - 1]; while (d > 180) d -= 360; while (d < -180) d += 360; sum += d
      if (abs(w[r, i]) > 0.01) last = t[r, i]
    }
    out("yaw_turns", abs(sum) / 360)
    out("yaw_spin_time", last - 1)
    steer(r, 1, 2)
    guide("yaw_highest_rate", steer_top)
    guide("yaw_settle_time", steer_settle)
  } else if (run == "YawTap") {
    # Rolling at about 1 m/s after a burst of main thrust, a tap of left yaw.
    # The port's rover, released from its landed state, stands still for
    # one frame of the port's step; the stand-in host's for 0.05 s at any
    # step. So after the burst it rolls 0.97 m/s in both at 0.05 s, and at
    # 1/60 s 1.11 m/s in the port: compared at the port's fixed step only.
    if (step == 0.05) out("yawtap_speed", v[r, at(r, 2)]); else guide("yawtap_speed", v[r, at(r, 2)])
    steer(r, 2, 2.3)
    out("yawtap_highest_rate", steer_top)
    out("yawtap_turned", steer_turned)
    guide("yawtap_settle_time", steer_settle)
  } else if (run == "YawDrive") {
    # Main thrust and right yaw together: the rover drives round in circles.
    steer(r, 1, 11)
    out("yawdrive_mean_rate", steer_mean)
    out("yawdrive_turned", steer_turned)
    guide("yawdrive_highest_rate", steer_top)
    guide("yawdrive_settle_time", steer_settle)
  } else if (run == "Drop") {
    # Freed at 1 s and lifted from 1.5 s, the rover falls from its highest point, bounces and settles.
    rest = alt[r, n[r]]; top = 1
    for (i = 1; i <= n[r]; i++) if (alt[r, i] > alt[r, top]) top = i
    low = 1e30; peak = -1e30; fell = 0; last = t[r, top]
    for (i = top; i <= n[r]; i++) {
      # risen 1 cm from its lowest: the bounce (the port's altitude jitters by a few 0.1 mm)
      if (!fell) { if (alt[r, i] < low) low = alt[r, i]; else if (alt[r, i] > low + 0.01) fell = 1 }
      if (fell && alt[r, i] > peak) peak = alt[r, i]
      if (abs(alt[r, i] - rest) > 0.005) last = t[r, i]
    }
    out("drop_height", alt[r, top] - rest)
    out("drop_rest_height", rest)
    out("drop_bounce", peak - rest)
    out("drop_settle_time", last - t[r, top])
  } else if (run == "Docked") {
    # Driven, the pair tips over its end and tumbles on: the run is chaotic
    # after the first tumble, so its figures are taken before it ends.
    out("docked_distance_2s", dist(r, 1, 3))
    top = -1e30
    for (i = 1; i <= n[r]; i++) if (t[r, i] <= 4.5 && alt[r, i] > top) top = alt[r, i]
    out("docked_first_tumble_height", top)
    out("docked_second_above", alt["Rover2", at("Rover2", 1)] - alt[r, at(r, 1)])
  }
}

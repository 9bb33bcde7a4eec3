# Figures of the drive, stop and turn of scripts/real-port.sh, from two traces
# side by side: the host's Linux port's (first file) and the stand-in host's
# (second file), each a CSV with the columns time_s, x_m (east), z_m (north),
# heading_deg and speed_m_s, in any order. Prints a Markdown table.
# Usage: awk -F, -f real-port-figures.awk PORT.csv STANDIN.csv

FNR == 1 {
  file++
  for (i = 1; i <= NF; i++) col[$i] = i
  next
}
{
  n[file]++
  k = file SUBSEP n[file]
  t[k] = $col["time_s"]; x[k] = $col["x_m"]; z[k] = $col["z_m"]
  h[k] = $col["heading_deg"]; v[k] = $col["speed_m_s"]
}

function abs(a) { return a < 0 ? -a : a }
# The row of file f nearest to time tt.
function at(f, tt,    i, best, d, bd) {
  best = 1; bd = 1e30
  for (i = 1; i <= n[f]; i++) { d = abs(t[f, i] - tt); if (d < bd) { bd = d; best = i } }
  return f SUBSEP best
}
# Turn to the left (degrees) between the times, step by step across north.
function left(f, t0, t1,    i, d, sum, prev, have) {
  sum = 0; have = 0
  for (i = 1; i <= n[f]; i++) {
    if (t[f, i] < t0 || t[f, i] > t1) continue
    if (have) { d = h[f, i] - prev; while (d > 180) d -= 360; while (d < -180) d += 360; sum -= d }
    prev = h[f, i]; have = 1
  }
  return sum
}
function figures(f,    a, b, c, i, r) {
  a = at(f, 3.5); b = at(f, 4.5); c = at(f, 5.9)
  fig[f, 1] = v[a]
  fig[f, 2] = sqrt(x[a] * x[a] + z[a] * z[a])
  fig[f, 3] = v[a] - v[b]
  fig[f, 4] = v[c]
  fig[f, 5] = "-"
  for (i = 1; i <= n[f]; i++)
    if (t[f, i] > 5.9 && t[f, i] < 20 && v[f, i] < 0.01) { fig[f, 5] = t[f, i]; break }
  r = at(f, 19.95)
  fig[f, 6] = sqrt(x[r] * x[r] + z[r] * z[r])
  fig[f, 7] = left(f, 20.1, 20.15) / 0.05
  fig[f, 8] = left(f, 20.0, 23.1)
  fig[f, 9] = left(f, 20.0, 33.0)
}
END {
  split("speed after 1.5 s of full main thrust (m/s)|distance covered meanwhile (m)|" \
        "slowing while coasting for 1 s (m/s per s)|speed after 1.4 s of full retro thrust (m/s)|" \
        "at rest (speed below 0.01 m/s) from (s)|stopping point from the start (m)|" \
        "turn rate after 0.1 s of full left yaw (deg/s)|turned 3 s after the yaw began (deg)|" \
        "turned 13 s after the yaw began (deg)", name, "|")
  figures(1); figures(2)
  print "| | port | stand-in host | difference |"
  print "|---|---:|---:|---:|"
  for (i = 1; i <= 9; i++) {
    p = fig[1, i]; s = fig[2, i]
    if (p == "-" || s == "-" || s == 0) diff = "-"
    else diff = sprintf("%+.1f %%", (p - s) / s * 100)
    printf "| %s | %s | %s | %s |\n", name[i], (p == "-" ? p : sprintf("%.3f", p)), (s == "-" ? s : sprintf("%.3f", s)), diff
  }
}

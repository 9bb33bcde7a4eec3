# Where a vessel is in a record of the real-host sessions (the columns
# time_s, vessel, lng_rad, lat_rad, alt_m, heading_deg, tilt_deg, speed_m_s,
# spin_deg_s, contact, empty_kg; one line per vessel per sample), at its first or last
# sample, in the frame of another vessel (the rover) at that same sample:
# x to the rover's right, z ahead, in metres across the ground. Prints
# "x z height tilt speed spin contact drift", or nothing when either vessel is
# missing at that sample. The last figure, drift, is its speed over the
# ground (m/s) from its places at that sample and 2 s away from it (before
# the last, after the first): a vessel whose state is set each step may
# move without a velocity.
# Usage: awk -F, -v who=VESSEL -v ref=ROVER -v which=first|last -v radius=M -f real-port-where.awk RECORD

NR == 1 { next }
$2 == who {
  seen[++n] = $0; at[n] = $1
  if (which == "first" && found) next
  found = 1; t = $1; w = $0; k = n
}
$2 == ref { r[$1] = $0 }
END {
  if (!found || !(t in r)) exit
  split(w, a, ","); split(r[t], b, ",")
  # The sample 2 s away, or the farthest there is.
  j = k
  if (which == "first") { while (j < n && at[j] < t + 2) j++ }
  else { while (j > 1 && at[j] > t - 2) j-- }
  split(seen[j], c, ",")
  dn = (a[4] - c[4]) * radius; de = (a[3] - c[3]) * radius * cos(a[4])
  drift = (j == k) ? 0 : sqrt(dn * dn + de * de) / (at[j] > t ? at[j] - t : t - at[j])
  north = (a[4] - b[4]) * radius
  east = (a[3] - b[3]) * radius * cos(b[4])
  h = b[6] * atan2(0, -1) / 180
  # The heading turns the rover's ahead from north toward east.
  printf "%.4f %.4f %.4f %.4f %.5f %.4f %d %.5f\n", east * cos(h) - north * sin(h), east * sin(h) + north * cos(h),
    a[5], a[7], a[8], a[9], a[10], drift
}

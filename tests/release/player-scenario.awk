# A player's scenario, in the simulator's format, made into one the stand-in
# host reads: its places on the Moon (STATUS Landed Moon, POS longitude
# latitude in degrees) become points of the host's plain around the first
# vessel's place (x east, z north, metres), its environment the Moon's
# gravity at the port's step; the camera, which the stand-in host has none
# of, is left out. Anything that is not on the Moon's ground is refused
# (exit 3, with the reason), since the plain cannot hold it.
# Usage: awk -v radius=M -v gravity=G -f player-scenario.awk PLAYER.scn > PLAIN.scn
function rad(d) { return d * atan2(0, -1) / 180 }
function refuse(why) { print FILENAME ": " why > "/dev/stderr"; failed = 1; exit 3 }
{ sub(/\r$/, "") }
/^BEGIN_CAMERA/ { skip = 1; next }
/^END_CAMERA/ { skip = 0; next }
skip { next }
/^BEGIN_ENVIRONMENT/ { env = 1; print; printf "  Gravity %s\n  Step 0.05\n", gravity; next }
/^END_ENVIRONMENT/ { env = 0; print; next }
env { next }
/^BEGIN_SHIPS/ { ships = 1; print; next }
/^END_SHIPS/ { ships = 0; print; next }
ships && $1 == "STATUS" {
  if ($2 != "Landed" || $3 != "Moon") refuse("a ship not landed on the Moon: " $0)
  print "  STATUS Landed"; next
}
ships && $1 == "POS" {
  if (NF != 3) refuse("a landed POS is a longitude and a latitude: " $0)
  if (!origin) { origin = 1; lng0 = $2; lat0 = $3 }
  printf "  POS %.3f 0 %.3f\n", rad($2 - lng0) * radius * cos(rad(lat0)), rad($3 - lat0) * radius
  next
}
ships && ($1 == "RPOS" || $1 == "RVEL") { refuse("a ship in flight: " $0) }
{ print }
END { if (!failed && !origin) refuse("no ship placed with POS") }

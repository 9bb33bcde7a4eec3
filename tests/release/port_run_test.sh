#!/usr/bin/env bash
# The port archive as a player installs it: unpacked into a fresh copy of the
# host's Linux port (no install step of ours), each scenario of the archive
# loaded headless for a few hundred frames and saved by the port at the end;
# then a quick save (Ctrl+S) in a session of a scenario in the archive's
# sub-folder, which the port survives only where the folder it saves into
# exists (the archive brings it).
# Usage: port_run_test.sh ARCHIVE PORT_FOLDER WORK_FOLDER [FRAMES]
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: $0 ARCHIVE PORT_FOLDER WORK_FOLDER [FRAMES]" >&2; exit 2; }
archive=$1 source_port=$2 work=$3 frames=${4:-300}
repo=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../scripts/real-port-lib.sh
. "$repo/scripts/real-port-lib.sh"

[ -f "$archive" ] || rp_die "no archive $archive"
[ -d "$source_port" ] || rp_die "the port folder $source_port (ROVER_REAL_PORT) is not a folder; see docs/real-host.md"
rp_find_program "$source_port"
rm -rf "$work"
mkdir -p "$work"
port="$work/port" out="$work/out"
cp -r "$source_port" "$port"
chmod -R u+w "$port"
(cd "$port" && cmake -E tar xf "$archive") || rp_die "the archive $archive does not unpack"

rp_init
trap rp_cleanup EXIT
rp_start_display

# The archive's scenarios: below Scenarios/, outside the quick-save folder.
mapfile -t scenarios < <(cmake -E tar tf "$archive" | grep '^Scenarios/.*\.scn$' | grep -v '^Scenarios/Quicksave/' | sort)
[ ${#scenarios[@]} -gt 0 ] || rp_die "the archive holds no scenario"

# A port built with fewer planets than its Sol.cfg names ends at once on a
# scenario of that system; such a port gets the sessions' own system of the
# Sun, the Earth and the Moon in its place (the scenarios are on the Moon).
missing=$(awk -F'=' '/^ *(Star|Planet|[A-Za-z]+:Moon)[0-9]+ *=/ {gsub(/ /, "", $2); print $2}' "$port/Config/Sol.cfg" 2>/dev/null |
  while read -r body; do [ -f "$port/Config/$body.cfg" ] || echo "$body"; done | tr '\n' ' ' || true)
if [ -n "$missing" ]; then
  echo "  this port has no configuration of ${missing% }: the scenarios run with System RoverRunSystem (Sun, Earth, Moon) for System Sol"
  for s in "${scenarios[@]}"; do sed -i 's/^\( *System\) Sol *$/\1 RoverRunSystem/' "$port/$s"; done
fi

# The ships of a scenario and their crew lines, as NAME LINE rows.
crew_rows() { awk '/^BEGIN_SHIPS/ {on = 1; next} /^END_SHIPS/ {on = 0} on && /^[^ ]+:/ {sub(/:.*/, ""); v = $0; print v; next} on && $1 == "UMMUCREW" {print v, $2}' "$1" | sort; }

for s in "${scenarios[@]}"; do
  name=${s#Scenarios/}; name=${name%.scn}
  echo "== $name: loaded, $frames frames at 0.05 s, saved"
  mkdir -p "$out/$(dirname "$name")"
  started=$(date +%s)
  rp_frames=$frames rp_launch "$name"
  rc=0
  for _ in $(seq 1 240); do kill -0 "$rp_hostpid" 2>/dev/null || break; sleep 1; done
  kill -0 "$rp_hostpid" 2>/dev/null && { echo "  the port did not end within 240 s: stopped"; kill "$rp_hostpid"; }
  wait "$rp_hostpid" || rc=$?
  rp_hostpid=""
  saved="$out/$name.saved.scn"
  cp "$port/Scenarios/(Current state).scn" "$saved" 2>/dev/null || : >"$saved"
  cp "$rp_hostlog" "$out/$name.log" 2>/dev/null || true
  echo "  ($(( $(date +%s) - started )) s)"
  rp_check "the port ended with exit code 0 (it ended with $rc)" test "$rc" -eq 0
  rp_check "the port saved its state" test -s "$saved"
  rp_check "the port's log names no obsolete call" bash -c "[ -s '$out/$name.log' ] && ! grep -q 'Obsolete API function used' '$out/$name.log'"
  rp_check "saved: the same ships with the same crew lines, each whole" \
    bash -c "diff <(cd '$port' && $(declare -f crew_rows); crew_rows '$s') <($(declare -f crew_rows); crew_rows '$saved')"
done

# A quick save in the sub-folder: the first scenario again, with the
# recorder, so that the session knows when the simulation runs.
first=${scenarios[0]#Scenarios/}; first=${first%.scn}
folder=$(dirname "$first")
quick="$folder/RoverRunQuick"
awk '{print} /^BEGIN_ENVIRONMENT/ {print "  Script RoverRec"}' "$port/${scenarios[0]}" >"$port/Scenarios/$quick.scn"
echo "== $quick: Ctrl+S, a quick save in the sub-folder $folder"
mkdir -p "$out/$folder"
rp_start_session "$quick"
rp_key ctrl+s || true  # a port that aborts takes its window along
sleep 2
if kill -0 "$rp_hostpid" 2>/dev/null; then
  echo "  ok    the port is still running after Ctrl+S"
  rp_end_session "$quick"
  rp_check "the quick save was written below Scenarios/Quicksave/" \
    bash -c "find '$port/Scenarios/Quicksave' -name 'RoverRunQuick*.scn' | grep -q ."
else
  rc=0; wait "$rp_hostpid" || rc=$?
  rp_hostpid=""
  echo "  FAIL  the port is still running after Ctrl+S (it ended with exit code $rc)"
  rp_failures=$((rp_failures + 1))
fi

echo "screenshots, saved scenarios and the port's output: $out"
[ "$rp_failures" -eq 0 ] || { echo "release port run: $rp_failures check(s) failed"; exit 1; }
echo "release port run: every check passed"

#!/usr/bin/env bash
# The player's scenarios in the stand-in host: each made into the host's
# plain (player-scenario.awk) and run with its script of checks
# (scripts/NAME.script), in a scratch copy of the build's runtime folder with
# the crew add-on stand-in. Every scenario must have its script.
# Usage: player_scenarios_test.sh SIMHOST RUNTIME_DIR SCENARIO_DIR WORK_DIR
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 SIMHOST RUNTIME_DIR SCENARIO_DIR WORK_DIR" >&2; exit 2; }
simhost=$1 runtime=$2 scenarios=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"; mkdir -p "$work"
cp -r "$runtime" "$work/root"
failures=0 count=0
for scn in "$scenarios"/*.scn; do
  name=$(basename "$scn" .scn)
  count=$((count + 1))
  script="$here/scripts/$name.script"
  echo "== $name"
  if [ ! -f "$script" ]; then echo "  FAIL  no script of checks $script"; failures=$((failures + 1)); continue; fi
  # The launcher shows the description: it must say what to try.
  if ! awk '/^BEGIN_DESC/ {on = 1; next} /^END_DESC/ {on = 0} on && /Try/ {found = 1} END {exit !found}' "$scn"; then
    echo "  FAIL  no description that says what to try (a line with \"Try\" between BEGIN_DESC and END_DESC)"
    failures=$((failures + 1))
  fi
  rc=0
  awk -v radius=1737400 -v gravity=1.62 -f "$here/player-scenario.awk" "$scn" >"$work/$name.scn" || rc=$?
  if [ "$rc" -ne 0 ]; then echo "  FAIL  the stand-in host cannot place it"; failures=$((failures + 1)); continue; fi
  (cd "$work" && "$simhost" --root="$work/root" "--scenariox=$name.scn" "--script=$script" --quiet \
    "--save=$name.saved.scn") >"$work/$name.log" 2>&1 || rc=$?
  tail -n 3 "$work/$name.log" | sed 's/^/  /'
  if [ "$rc" -eq 0 ]; then echo "  ok    every check passed"; else echo "  FAIL  exit code $rc (log: $work/$name.log)"; failures=$((failures + 1)); fi
done
[ "$count" -gt 0 ] || { echo "no scenario in $scenarios"; exit 1; }
echo "$count scenarios, $failures failed"
[ "$failures" -eq 0 ]

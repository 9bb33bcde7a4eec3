#!/usr/bin/env bash
# One real-host session as a test: a fresh copy of the host's Linux port in
# the build folder, this build's port flavour installed into it, a virtual
# display of its own, the session played and checked (scripts/real-port-lib.sh).
# Exits 0 when every check passed, 1 otherwise; a folder that is not a
# runnable port fails with the reason.
# Usage: real_host_test.sh SESSION PORT_FOLDER BUILD_DIR SIMHOST
#   SESSION  keys | eva-walk | transfer | drive | timeacc | sample:NAME (exit code 77:
#            the port cannot play the sample, and the output says why) |
#            conservation:SEED
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 SESSION PORT_FOLDER BUILD_DIR SIMHOST" >&2; exit 2; }
session=$1 source_port=$2 build=$3 simhost=$4
repo=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../scripts/real-port-lib.sh
. "$repo/scripts/real-port-lib.sh"

[ -d "$source_port" ] || rp_die "the port folder $source_port (ROVER_REAL_PORT) is not a folder; see docs/real-host.md"
rp_find_program "$source_port"
work="$build/real-host/${REAL_HOST_WORK:-${session/:/-}}"  # REAL_HOST_WORK: another folder name
rm -rf "$work"
mkdir -p "$work"
port="$work/port" out="$work/out"
cp -r "$source_port" "$port"
chmod -R u+w "$port"  # the shared folder may be read-only; the port writes into its own
cmake --install "$build" --component port --prefix "$port" >"$work/install.log" || rp_die "the install into $port failed (see $work/install.log)"

rp_init
trap rp_cleanup EXIT
rp_start_display
case "$session" in
  keys) rp_session_keys ;;
  eva-walk) rp_session_eva_walk ;;
  transfer) rp_session_transfer ;;
  drive) rp_session_drive "$simhost" ;;
  timeacc) rp_session_timeacc ;;
  conservation:*) rp_session_conservation "${session#conservation:}" "$build/tests/scenarios/crew_conservation_session" ;;
  sample:*)
    rc=0
    rp_session_sample "${session#sample:}" "$simhost" "$repo/tests/realhost/samples.table" || rc=$?
    [ "$rc" -eq 77 ] && exit 77 ;;
  *) rp_die "unknown session $session" ;;
esac
echo "screenshots, saved scenarios, records and the port's output: $out"
[ "$rp_failures" -eq 0 ] || { echo "real-host $session: $rp_failures check(s) failed"; exit 1; }
echo "real-host $session: every check passed"

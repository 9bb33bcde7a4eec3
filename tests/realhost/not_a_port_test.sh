#!/usr/bin/env bash
# Folders that are not a runnable port fail a real-host session with the
# reason, never pass: one without a program, one whose program ends with an
# error while loading. Usage: not_a_port_test.sh BUILD_DIR SIMHOST
set -euo pipefail
build=$1 simhost=$2
here=$(cd "$(dirname "$0")" && pwd)
work="$build/real-host/not-a-port"
rm -rf "$work"
mkdir -p "$work/no-program/Config" "$work/no-program/Modules" "$work/no-program/Scenarios" "$work/no-program/Script"
cp -r "$work/no-program" "$work/fails"
touch "$work/fails/Modules/libLuaInline.so" "$work/fails/Config/Moon.cfg"
cp "$(type -P false)" "$work/fails/host"  # an ELF program that ends with an error at once

failed=0
expect_failure() {  # expect_failure FOLDER MESSAGE
  local rc=0 output
  output=$(REAL_HOST_WORK=not-a-port/run "$here/real_host_test.sh" keys "$1" "$build" "$simhost" 2>&1) || rc=$?
  if [ "$rc" -ne 0 ] && grep -q "$2" <<<"$output"; then
    echo "ok    $1: failed (exit code $rc) saying: $(grep "$2" <<<"$output")"
  else
    echo "FAIL  $1: exit code $rc, expected a failure saying \"$2\"; output:"; echo "$output"; failed=1
  fi
}
expect_failure "$work/no-program" "is not a runnable port: cannot tell its program among: no executable program"
expect_failure "$work/fails" "the port ended while loading"
expect_failure "$work/missing" "is not a folder"
exit "$failed"

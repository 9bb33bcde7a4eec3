#!/usr/bin/env bash
# Installs, quietly and only when missing, the Debian packages the build
# needs. `ensure-deps.sh sample`: what scripts/sample.sh builds (GCC, CMake,
# Ninja and CLI11, the command line). Without an argument, what the tests
# need as well: clang with its sanitizer and fuzzer runtimes (the sanitizer
# and fuzz builds), GoogleTest, Google Benchmark, binutils and expat (the
# tests read the pictures); for the Windows stages (unless ROVER_SKIP_WINE=1)
# MinGW-w64, lld and llvm (the modules in Microsoft's ABI), and Wine for 64
# and 32 bits (wine32 is an i386 package: the architecture is added first;
# not on a kernel that runs no 32-bit program, where it could not start);
# for the real-host stage (when ROVER_REAL_PORT names a folder) the libraries
# the host's Linux port runs on, a virtual display and a software renderer,
# and xdotool and ImageMagick that play it.
# `ensure-deps.sh release`: what scripts/release.sh builds (the sample's,
# and clang, lld and llvm for the modules in Microsoft's ABI).
# Without root and without sudo it says what to install instead.
set -euo pipefail

case "${1:-all}" in
  sample) all=0 ;;
  release) all=0; release=1 ;;
  all) all=1 ;;
  *) echo "usage: $0 [sample|release]" >&2; exit 2 ;;
esac

missing=()
command -v g++ >/dev/null 2>&1 || missing+=(g++)
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v ninja >/dev/null 2>&1 || missing+=(ninja-build)
[ -f /usr/include/CLI/CLI.hpp ] || missing+=(libcli11-dev)
if [ "$all" = 1 ]; then
  command -v clang++ >/dev/null 2>&1 || missing+=(clang)
  # The sanitizer and fuzzer runtimes come apart from the compiler.
  compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null || missing+=(libclang-rt-dev)
  command -v nm >/dev/null 2>&1 || missing+=(binutils)
  [ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
  [ -f /usr/include/gmock/gmock.h ] || missing+=(libgmock-dev)
  [ -f /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
  [ -f /usr/include/expat.h ] || missing+=(libexpat1-dev)
fi
if [ "${release:-0}" = 1 ]; then
  command -v clang++ >/dev/null 2>&1 || missing+=(clang)
  command -v lld-link >/dev/null 2>&1 || missing+=(lld)
  command -v llvm-dlltool >/dev/null 2>&1 || missing+=(llvm)
fi
if [ "$all" = 1 ] && [ "${ROVER_SKIP_WINE:-0}" != 1 ]; then
  command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || missing+=(g++-mingw-w64-x86-64-posix)
  [ -d /usr/src/googletest/googletest ] || missing+=(googletest)
  { [ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null 2>&1; } || missing+=(wine64)
  command -v lld-link >/dev/null 2>&1 || missing+=(lld)
  command -v llvm-dlltool >/dev/null 2>&1 || missing+=(llvm)
  # Wine's 32-bit loader is itself a 32-bit program: on a kernel that runs
  # none (no IA-32 emulation) it cannot start, and the 32-bit Wine cases
  # report themselves skipped instead.
  if "$(dirname "$0")/runs-32bit-programs.sh"; then
    [ -x /usr/lib/wine/wine ] || missing+=(wine32:i386)
  fi
fi
if [ "$all" = 1 ] && [ -n "${ROVER_REAL_PORT:-}" ] && [ -d "$ROVER_REAL_PORT" ]; then
  for pkg in libglfw3 libgl1 libgl1-mesa-dri libfontconfig1 libfreetype6 libpng16-16 libx11-6 xvfb xauth xdotool imagemagick; do
    dpkg-query -W -f '${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
fi

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  SUDO=(sudo -n)
else
  echo "missing Debian packages: ${missing[*]}" >&2
  echo "install them as root:  apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${SUDO[@]}" dpkg --add-architecture i386
fi
"${SUDO[@]}" apt-get update -qq >/dev/null
DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

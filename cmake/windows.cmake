# Settings of the Windows build (cross-compiled with MinGW-w64, see
# mingw-w64-x86_64.cmake), included by the top-level CMakeLists.txt.
#
# Every program is a Windows program; where Wine is installed, CMake and
# CTest run them through build-folder/wine-run.sh, which keeps a Wine prefix
# of its own in the build folder and finds the compiler's runtime DLLs.

if(ROVER_SANITIZE)
  message(FATAL_ERROR "The sanitizer build is a build for this machine; the Windows build has none")
endif()
# Google Benchmark has no Windows build among the packages; the benchmarks stay on the native build.
set(ROVER_BENCHMARKS OFF)

# The compiler's runtime DLLs (C++ library, unwinder, threads) are shared by
# the stand-in host, the modules and the programs, as a Windows installation
# of MinGW-built programs would ship them beside the executable.
set(ROVER_MINGW_RUNTIME_DIRS "")
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${found}" AND EXISTS "${found}")
    get_filename_component(dir "${found}" DIRECTORY)
    get_filename_component(dir "${dir}" REALPATH)
    list(APPEND ROVER_MINGW_RUNTIME_DIRS "${dir}")
  endif()
endforeach()
list(REMOVE_DUPLICATES ROVER_MINGW_RUNTIME_DIRS)

find_program(ROVER_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(ROVER_WINE)
  set(wine_path "")
  foreach(dir ${ROVER_RUNTIME_DIR} ${ROVER_MINGW_RUNTIME_DIRS})
    string(REPLACE "/" "\\\\" dir "Z:${dir}")
    list(APPEND wine_path "${dir}")
  endforeach()
  set(ROVER_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/wine-run.sh CONTENT [=[#!/bin/sh
# Runs a program of this Windows build under Wine, in the build folder's own
# Wine prefix, with the compiler's runtime DLLs on the search path.
export WINEPREFIX="@ROVER_WINE_PREFIX@"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEPATH="@wine_path@"
exec "@ROVER_WINE@" "$@"
]=] @ONLY)
  find_program(ROVER_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/wine-server.sh CONTENT [=[#!/bin/sh
# Wine's server for the build folder's own Wine prefix: -p keeps it running
# between programs, -k stops it.
export WINEPREFIX="@ROVER_WINE_PREFIX@"
exec "@ROVER_WINESERVER@" "$@"
]=] @ONLY)
  foreach(script wine-run.sh wine-server.sh)
    file(CHMOD ${CMAKE_BINARY_DIR}/${script} PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endforeach()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
else()
  message(WARNING "Wine not found: the Windows programs build, but neither the build's generators nor the tests can run")
endif()

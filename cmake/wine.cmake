# Wine for the Windows builds (the MinGW one, cmake/windows.cmake, and the
# Microsoft-ABI ones, cmake/msvc-abi.cmake): build-folder/wine-run.sh runs a
# program of the build under Wine, in a Wine prefix of its own (by default
# build-folder/wineprefix, made on first use), with the folders of
# ROVER_WINE_PATH_DIRS on Wine's search path; build-folder/wine-server.sh
# keeps Wine's server for that prefix running (-p) or stops it (-k). CMake
# and CTest run the build's Windows programs through wine-run.sh.

set(ROVER_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH
  "The Wine prefix the build's Windows programs run in (made on first use)")
find_program(ROVER_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(ROVER_WINE)
  set(wine_path "")
  foreach(dir ${ROVER_WINE_PATH_DIRS})
    string(REPLACE "/" "\\\\" dir "Z:${dir}")
    list(APPEND wine_path "${dir}")
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/wine-run.sh CONTENT [=[#!/bin/sh
# Runs a program of this Windows build under Wine, in the build's Wine
# prefix, with the folders the build names (runtime DLLs) on the search path.
export WINEPREFIX="@ROVER_WINE_PREFIX@"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEPATH="@wine_path@"
exec "@ROVER_WINE@" "$@"
]=] @ONLY)
  find_program(ROVER_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/wine-server.sh CONTENT [=[#!/bin/sh
# Wine's server for the build's Wine prefix: -p keeps it running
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

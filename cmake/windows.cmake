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

# Wine runs the programs, with the compiler's runtime DLLs and the host's
# runtime folder on its search path (cmake/wine.cmake).
set(ROVER_WINE_PATH_DIRS ${ROVER_RUNTIME_DIR} ${ROVER_MINGW_RUNTIME_DIRS})
include(${CMAKE_CURRENT_LIST_DIR}/wine.cmake)

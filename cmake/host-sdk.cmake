# Building the module against the host's own SDK headers instead of
# host/hostapi.h's declarations, included by the top-level CMakeLists.txt.
#
#   -DROVER_HOST_SDK=/path/to/the/sdk            the SDK's folder (not in this repository)
#   -DROVER_HOST_SDK_HEADER=NAME.h               its main header, below ROVER_HOST_SDK/include
#   -DROVER_HOST_SDK_LIBRARY=/path/to/import.lib the host's import library from the SDK
#
# The module's code (vessel/, crew/, sound/ and the platform layer) then
# includes the SDK's header where it includes host/hostapi.h, and the two
# deliverables link the SDK's import library instead of the stand-in host's.
# Such modules import the real host's interface and load in no stand-in
# host, so neither the tests nor the benchmarks are built. See the README
# ("Building against the host's own SDK") for the limits.

set(ROVER_HOST_SDK "" CACHE PATH "The host's SDK folder: build the module against its headers (empty: host/hostapi.h)")
set(ROVER_HOST_SDK_HEADER "" CACHE STRING "The SDK's main header, relative to ROVER_HOST_SDK/include")
set(ROVER_HOST_SDK_LIBRARY "" CACHE FILEPATH "The host's import library from the SDK")

if(ROVER_HOST_SDK)
  if(NOT WIN32)
    message(FATAL_ERROR "ROVER_HOST_SDK: the host's SDK is for Windows; configure with "
      "-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake (or the host's own compiler)")
  endif()
  if(NOT ROVER_HOST_SDK_HEADER OR NOT EXISTS "${ROVER_HOST_SDK}/include/${ROVER_HOST_SDK_HEADER}")
    message(FATAL_ERROR "ROVER_HOST_SDK_HEADER must name the SDK's main header, a file in "
      "${ROVER_HOST_SDK}/include (now: '${ROVER_HOST_SDK_HEADER}')")
  endif()
  if(NOT ROVER_HOST_SDK_LIBRARY OR NOT EXISTS "${ROVER_HOST_SDK_LIBRARY}")
    message(FATAL_ERROR "ROVER_HOST_SDK_LIBRARY must name the host's import library from the SDK "
      "(now: '${ROVER_HOST_SDK_LIBRARY}')")
  endif()
  set(ROVER_TESTS OFF)
  set(ROVER_BENCHMARKS OFF)
  message(STATUS "Module built against the host's SDK: ${ROVER_HOST_SDK}/include/${ROVER_HOST_SDK_HEADER}")
endif()

# Module code: link-time optimized where the build allows it, and the host's
# declarations from the SDK when one is given.
function(rover_module_code target)
  # Fat objects: programs that link the module's archives without link-time
  # optimization (the tests) use their ordinary code.
  if(ROVER_MODULE_IPO)
    set_property(TARGET ${target} PROPERTY INTERPROCEDURAL_OPTIMIZATION ON)
    target_compile_options(${target} PRIVATE -ffat-lto-objects)
  endif()
  if(ROVER_HOST_SDK)
    target_include_directories(${target} BEFORE PRIVATE ${ROVER_HOST_SDK}/include)
    target_compile_definitions(${target} PRIVATE "ROVER_HOST_SDK_HEADER=\"${ROVER_HOST_SDK_HEADER}\"")
  endif()
endfunction()

# What a vessel module links for the host interface on Windows: the SDK's
# import library, or the stand-in host's.
function(rover_link_host_interface target)
  if(ROVER_HOST_SDK)
    target_link_libraries(${target} PRIVATE ${ROVER_HOST_SDK_LIBRARY})
  else()
    target_link_libraries(${target} PRIVATE simhost)
  endif()
endfunction()

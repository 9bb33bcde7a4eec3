# The slots of VESSEL2's callback table as this build's compiler lays them
# out in Microsoft's ABI, against the host's own order of its 28 callbacks:
#
#   cmake -DCXX=clang++ -DTARGET=i686-pc-windows-msvc -DSOURCE_DIR=... -P callback_slots.cmake
#
# The host calls a vessel's callbacks through this table by slot number, so
# a callback declared in another slot, or one missing or added, sends the
# host into the wrong function. The layout is read from the compiler itself
# (-fdump-vtable-layouts) on vtable_probe.cpp, which derives a class from our
# VESSEL2 with the build's headers and options.

cmake_minimum_required(VERSION 3.20)

# The host's callbacks, slot 0 first, as its documentation lists them.
set(host_order
  clbkSetClassCaps clbkSaveState clbkLoadStateEx clbkSetStateEx clbkPostCreation
  clbkFocusChanged clbkPreStep clbkPostStep clbkPlaybackEvent clbkVisualCreated
  clbkVisualDestroyed clbkDrawHUD clbkRCSMode clbkADCtrlMode clbkHUDMode
  clbkMFDMode clbkNavMode clbkDockEvent clbkAnimate clbkConsumeDirectKey
  clbkConsumeBufferedKey clbkLoadGenericCockpit clbkLoadPanel clbkPanelMouseEvent
  clbkPanelRedrawEvent clbkLoadVC clbkVCMouseEvent clbkVCRedrawEvent)

execute_process(
  COMMAND ${CXX} --target=${TARGET} -std=c++17 -nostdlibinc -isystem ${SOURCE_DIR}/host/msvc-abi/include
    -I${SOURCE_DIR} -fno-exceptions -fno-rtti -Xclang -fdump-vtable-layouts
    -S -o ${CMAKE_CURRENT_BINARY_DIR}/vtable_probe.s ${SOURCE_DIR}/tests/msvc-abi/vtable_probe.cpp
  OUTPUT_VARIABLE dump ERROR_VARIABLE errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the probe does not compile:\n${errors}")
endif()

# The first table dump, "VFTable for 'VESSEL2' (N entries).", up to its blank line.
string(REPLACE ";" "," dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")
set(in_table FALSE)
set(slots "")
set(size "")
foreach(line IN LISTS lines)
  if(NOT in_table AND line MATCHES "^VFTable for 'VESSEL2' \\(([0-9]+) entries\\)")
    set(in_table TRUE)
    set(size ${CMAKE_MATCH_1})
  elseif(in_table AND line MATCHES "^ *([0-9]+) \\| .*VESSEL2::([A-Za-z_0-9]+)\\(")
    list(LENGTH slots next)
    if(NOT CMAKE_MATCH_1 EQUAL next)
      message(FATAL_ERROR "unexpected slot number ${CMAKE_MATCH_1} in the dump (expected ${next})")
    endif()
    list(APPEND slots ${CMAKE_MATCH_2})
  elseif(in_table)
    break()
  endif()
endforeach()
if(size STREQUAL "")
  message(FATAL_ERROR "the compiler printed no table for VESSEL2:\n${dump}")
endif()

set(faults "")
list(LENGTH host_order expected_size)
list(LENGTH slots size)
if(NOT size EQUAL expected_size)
  list(APPEND faults "the table has ${size} slots, the host's ${expected_size}")
endif()
math(EXPR last "${expected_size} - 1")
foreach(i RANGE ${last})
  list(GET host_order ${i} expected)
  set(actual "(none)")
  if(i LESS size)
    list(GET slots ${i} actual)
  endif()
  if(NOT actual STREQUAL expected)
    list(APPEND faults "slot ${i}: ${actual}, the host's ${expected}")
  endif()
endforeach()
if(faults)
  string(REPLACE ";" "\n  " text "${faults}")
  message(FATAL_ERROR "VESSEL2's callback table differs from the host's:\n  ${text}")
endif()
message(STATUS "VESSEL2's ${size} callbacks sit in the host's slots")

# The binary shape of the vessel modules built in Microsoft's ABI, read from
# their PE files with llvm-readobj:
#
#   cmake -DREADOBJ=... -DUNDNAME=... -DBITS=32|64 -DEXPORTS_LIST=host/windows-exports-x86.txt
#         -DMODULES="a.dll;b.dll" -P pe_shape.cmake
#
# For each module (and its linker map, NAME.map beside it):
#   - the machine type of the bitness;
#   - exactly the exports ovcInit, ovcExit and GetModuleVersion;
#   - imports only from the host's executable Orbiter.exe and from system
#     DLLs (msvcrt.dll, kernel32.dll, ntdll.dll): no compiler runtime DLL;
#   - every name taken from Orbiter.exe one that the real executable exports
#     (EXPORTS_LIST). On 32 bits the mangled name itself is looked up; on 64
#     bits, for which there is no list, its readable form (llvm-undname,
#     without the calling convention, which is all that differs) must be the
#     readable form of a listed name;
#   - new and delete defined in the module itself (the map), over malloc and
#     free from msvcrt.dll; no operator new or delete, and nothing of the C++
#     runtime's exceptions or type information, imported from anywhere.
# Every fault is reported, and the script then fails.

cmake_minimum_required(VERSION 3.20)

set(expected_exports GetModuleVersion ovcExit ovcInit)
set(system_dlls msvcrt.dll kernel32.dll ntdll.dll)
if(BITS EQUAL 32)
  set(machine IMAGE_FILE_MACHINE_I386)
else()
  set(machine IMAGE_FILE_MACHINE_AMD64)
endif()
# Names of the C++ runtime that must not cross the boundary.
set(runtime_patterns "^\\?\\?[23]@" "^\\?\\?_[UV]@" "type_info" "CxxFrameHandler" "CxxThrowException"
  "__std_" "_purecall" "__security_")

file(STRINGS ${EXPORTS_LIST} listed REGEX "^[^#]")

# Readable forms of mangled names, without the calling convention.
function(readable_names out)
  set(input ${CMAKE_CURRENT_BINARY_DIR}/pe_shape_names.txt)
  list(JOIN ARGN "\n" text)
  file(WRITE ${input} "${text}\n")
  execute_process(COMMAND ${UNDNAME} INPUT_FILE ${input} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "llvm-undname failed")
  endif()
  string(REPLACE ";" "," dump "${dump}")
  string(REPLACE "\n" ";" lines "${dump}")
  set(names "")
  set(next FALSE)
  foreach(line IN LISTS lines)
    if(next)
      string(REGEX REPLACE " __(thiscall|cdecl|stdcall) " " " line "${line}")
      list(APPEND names "${line}")
      set(next FALSE)
    elseif(line MATCHES "^\\?")
      set(next TRUE)
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

if(NOT BITS EQUAL 32)
  readable_names(listed_readable ${listed})
endif()

set(faults "")
foreach(module ${MODULES})
  get_filename_component(file ${module} NAME)
  execute_process(COMMAND ${READOBJ} --file-headers --coff-exports --coff-imports ${module}
    OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    list(APPEND faults "${file}: llvm-readobj failed")
    continue()
  endif()
  string(REPLACE ";" "," dump "${dump}")
  string(REPLACE "\n" ";" lines "${dump}")

  set(block "")
  set(dll "")
  set(file_machine "")
  set(exports "")
  set(dlls "")
  set(host_imports "")
  set(imports "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^ *Machine: ([A-Z0-9_]+)")
      set(file_machine ${CMAKE_MATCH_1})
    elseif(line MATCHES "^(Export|Import) {")
      set(block ${CMAKE_MATCH_1})
    elseif(line MATCHES "^}")
      set(block "")
    elseif(block STREQUAL "Export" AND line MATCHES "^ *Name: (.+)$")
      list(APPEND exports "${CMAKE_MATCH_1}")
    elseif(block STREQUAL "Import" AND line MATCHES "^ *Name: (.+)$")
      set(dll "${CMAKE_MATCH_1}")
      list(APPEND dlls "${dll}")
    elseif(block STREQUAL "Import" AND line MATCHES "^ *Symbol: ([^ ]+)")
      list(APPEND imports "${CMAKE_MATCH_1}")
      if(dll STREQUAL "Orbiter.exe")
        list(APPEND host_imports "${CMAKE_MATCH_1}")
      endif()
    endif()
  endforeach()

  if(NOT file_machine STREQUAL machine)
    list(APPEND faults "${file} is built for ${file_machine}, not ${machine}")
  endif()
  list(SORT exports)
  if(NOT exports STREQUAL expected_exports)
    list(APPEND faults "${file} exports [${exports}], not exactly [${expected_exports}]")
  endif()
  foreach(d ${dlls})
    string(TOLOWER "${d}" lower)
    if(NOT d STREQUAL "Orbiter.exe" AND NOT lower IN_LIST system_dlls)
      list(APPEND faults "${file} imports from ${d}: neither the host's executable nor a system DLL")
    endif()
  endforeach()
  if(NOT "Orbiter.exe" IN_LIST dlls)
    list(APPEND faults "${file} imports nothing from Orbiter.exe")
  endif()

  if(BITS EQUAL 32)
    foreach(name ${host_imports})
      if(NOT name IN_LIST listed)
        list(APPEND faults "${file} imports ${name}, which Orbiter.exe does not export")
      endif()
    endforeach()
  else()
    readable_names(host_readable ${host_imports})
    foreach(name readable IN ZIP_LISTS host_imports host_readable)
      if(NOT readable IN_LIST listed_readable)
        list(APPEND faults "${file} imports ${name} (${readable}), which Orbiter.exe does not export")
      endif()
    endforeach()
  endif()

  foreach(name ${imports})
    foreach(pattern ${runtime_patterns})
      if(name MATCHES "${pattern}")
        list(APPEND faults "${file} imports ${name}: the C++ runtime crosses the boundary")
      endif()
    endforeach()
  endforeach()
  foreach(name malloc free)
    if(NOT name IN_LIST imports)
      list(APPEND faults "${file} does not take ${name} from msvcrt.dll")
    endif()
  endforeach()

  # new (std::nothrow) and delete of the vessel: defined in the module.
  string(REGEX REPLACE "\\.dll$" ".map" map "${module}")
  if(NOT EXISTS ${map})
    list(APPEND faults "${file}: no linker map ${map}")
  else()
    file(STRINGS ${map} defined REGEX "^ [0-9a-f]+:[0-9a-f]+ +\\?\\?[23]@")
    foreach(symbol nothrow_new delete)
      if(symbol STREQUAL "nothrow_new")
        set(pattern "\\?\\?2@YAPE?AX(I|_K)AE?BUnothrow_t@std@@@Z")
      else()
        set(pattern "\\?\\?3@YAXPE?AX@Z")
      endif()
      set(found FALSE)
      foreach(line ${defined})
        if(line MATCHES " ${pattern} +[0-9a-f]+ +[^ <]+\\.obj$")
          set(found TRUE)
        endif()
      endforeach()
      if(NOT found)
        list(APPEND faults "${file} does not define its own ${symbol} (linker map)")
      endif()
    endforeach()
  endif()

  list(LENGTH host_imports count)
  message(STATUS "${file}: ${file_machine}; exports [${exports}]; imports ${count} names from Orbiter.exe; DLLs [${dlls}]")
endforeach()

if(faults)
  string(REPLACE ";" "\n  " text "${faults}")
  message(FATAL_ERROR "module shape faults:\n  ${text}")
endif()

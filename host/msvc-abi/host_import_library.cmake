# Makes the import library of the host's executable, Orbiter.exe, for one
# vessel module of the Microsoft-ABI build, from the host names the module
# asks for: every C++ name its objects and archives refer to and none of
# them defines.
#
#   cmake -DNM=llvm-nm -DDLLTOOL=llvm-dlltool -DMACHINE=i386 -DOUTPUT=out.lib
#         "-DINPUTS=a.obj;b.lib" -P host_import_library.cmake
#
# Like the import library of the host's SDK, it lets the module link; unlike
# it, it holds whatever our declarations make of each name, right or wrong,
# so that a wrong name shows in the tests (the module's shape against the
# real executable's export list, and the run in the small host under Wine,
# whose loader refuses it as Windows would) rather than only as a link error.

cmake_minimum_required(VERSION 3.20)

function(symbols out)
  execute_process(COMMAND ${NM} ${ARGN} --format=just-symbols ${INPUTS}
    OUTPUT_VARIABLE text RESULT_VARIABLE rc ERROR_VARIABLE errors)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "llvm-nm failed: ${errors}")
  endif()
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^\\?")
      list(APPEND names "${line}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

symbols(undefined --undefined-only)
symbols(defined --defined-only)
list(REMOVE_ITEM undefined ${defined})
list(SORT undefined)
list(JOIN undefined "\n    " text)
get_filename_component(dir ${OUTPUT} DIRECTORY)
get_filename_component(stem ${OUTPUT} NAME_WE)
set(def ${dir}/${stem}.def)
file(WRITE ${def} "LIBRARY Orbiter.exe\nEXPORTS\n    ${text}\n")
execute_process(COMMAND ${DLLTOOL} -m ${MACHINE} -d ${def} -l ${OUTPUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "llvm-dlltool failed on ${def}")
endif()

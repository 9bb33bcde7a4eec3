# The modules of a Windows archive, as packed: unpacked, each the same file
# as the build's own (so that the build's linker map is its map), then the
# binary shape of tests/msvc-abi/pe_shape.cmake on the unpacked files.
#   cmake -DARCHIVE=FILE.zip -DBUILT="a.dll;b.dll" -DWORK=DIR -DSHAPE=pe_shape.cmake
#         -DREADOBJ=... -DUNDNAME=... -DBITS=32|64 -DEXPORTS_LIST=... -P packed_dlls.cmake
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${ARCHIVE}" WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${ARCHIVE} does not unpack")
endif()
set(packed "")
foreach(built IN LISTS BUILT)
  get_filename_component(name "${built}" NAME)
  set(dll "${WORK}/Modules/${name}")
  if(NOT EXISTS "${dll}")
    message(FATAL_ERROR "the archive holds no Modules/${name}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${dll}" "${built}" RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "Modules/${name} in the archive is not the build's ${built}")
  endif()
  string(REGEX REPLACE "\\.dll$" ".map" map "${built}")
  file(COPY "${map}" DESTINATION "${WORK}/Modules")
  list(APPEND packed "${dll}")
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -DREADOBJ=${READOBJ} -DUNDNAME=${UNDNAME} -DBITS=${BITS}
    -DEXPORTS_LIST=${EXPORTS_LIST} "-DMODULES=${packed}" -P "${SHAPE}"
  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the packed modules fail their shape")
endif()

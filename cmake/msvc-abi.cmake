# Settings of the Microsoft-ABI builds (clang for Windows in Microsoft's C++
# ABI, see clang-msvc.cmake), included by the top-level CMakeLists.txt.
#
# These builds make the two vessel modules as the simulator itself loads
# them, and the tests that check them (tests/msvc-abi): nothing else of the
# project, since there is no C++ standard library for this target here.
# The module's code is compiled against a small header set of our own
# (host/msvc-abi/include), without exceptions, run-time type information or
# stack cookies, and links:
#   - host/msvc-abi/runtime.cpp: the DLL's entry point, the floating-point
#     marker and the module's own new and delete (over malloc and free);
#   - host/msvc-abi/bounded_format.cpp: snprintf and vsnprintf that always
#     terminate;
#   - import libraries made here with llvm-dlltool: the system's C runtime
#     msvcrt.dll (present on every Windows), kernel32.dll, on 32 bits
#     ntdll.dll (64-bit arithmetic helpers), and the host's executable
#     Orbiter.exe, made for each module from the names it asks for. Whether
#     the real executable exports those names is the tests' to check
#     (tests/msvc-abi), against host/windows-exports-x86.txt.

if(ROVER_SANITIZE)
  message(FATAL_ERROR "The sanitizer build is a build for this machine; the Microsoft-ABI build has none")
endif()
set(ROVER_BENCHMARKS OFF)

set(ROVER_MSVC_ABI_DIR ${PROJECT_SOURCE_DIR}/host/msvc-abi)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(ROVER_MSVC_BITS 32)
  set(ROVER_MSVC_MACHINE i386)
else()
  set(ROVER_MSVC_BITS 64)
  set(ROVER_MSVC_MACHINE i386:x86-64)
endif()

# No headers of the build machine: only the compiler's own (stddef.h,
# stdint.h, stdarg.h) and the project's.
add_compile_options(-nostdlibinc -fno-stack-protector $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions> $<$<COMPILE_LANGUAGE:CXX>:-fno-rtti>)
include_directories(SYSTEM $<$<COMPILE_LANGUAGE:CXX>:${ROVER_MSVC_ABI_DIR}/include>)
# No Microsoft runtime library is linked by default, whatever an object names.
add_link_options(LINKER:/nodefaultlib)

# ---------------------------------------------------------------- import libraries

set(ROVER_IMPORT_LIB_DIR ${CMAKE_BINARY_DIR}/importlibs)
file(MAKE_DIRECTORY ${ROVER_IMPORT_LIB_DIR})
set(ROVER_IMPORT_LIBS "")

# An import library made from a list of exports (a .def file).
function(rover_import_library name def)
  set(lib ${ROVER_IMPORT_LIB_DIR}/${name}.lib)
  add_custom_command(OUTPUT ${lib}
    COMMAND ${ROVER_DLLTOOL} -m ${ROVER_MSVC_MACHINE} -d ${def} -l ${lib} ${ARGN}
    DEPENDS ${def}
    COMMENT "Import library ${name}.lib")
  set(ROVER_IMPORT_LIBS ${ROVER_IMPORT_LIBS} ${lib} PARENT_SCOPE)
  set(ROVER_IMPORT_LIB_${name} ${lib} PARENT_SCOPE)
endfunction()

# kernel32: the list carries the 32-bit stdcall decorations; -k gives the
# import the plain name. On 64 bits there are no decorations.
set(kernel32_def ${ROVER_MSVC_ABI_DIR}/kernel32.def)
if(ROVER_MSVC_BITS EQUAL 64)
  file(READ ${kernel32_def} text)
  string(REGEX REPLACE "@[0-9]+" "" text "${text}")
  file(WRITE ${ROVER_IMPORT_LIB_DIR}/kernel32.def "${text}")
  set(kernel32_def ${ROVER_IMPORT_LIB_DIR}/kernel32.def)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ROVER_MSVC_ABI_DIR}/kernel32.def)
endif()
rover_import_library(kernel32 ${kernel32_def} -k)
rover_import_library(msvcrt ${ROVER_MSVC_ABI_DIR}/msvcrt.def)
if(ROVER_MSVC_BITS EQUAL 32)
  rover_import_library(ntdll ${ROVER_MSVC_ABI_DIR}/ntdll-x86.def)
endif()
add_custom_target(rover_import_libraries DEPENDS ${ROVER_IMPORT_LIBS})

# The C runtime and system libraries of a module or program of this build.
function(rover_msvc_system_libraries target)
  add_dependencies(${target} rover_import_libraries)
  target_link_libraries(${target} PRIVATE ${ROVER_IMPORT_LIB_msvcrt} ${ROVER_IMPORT_LIB_kernel32})
  if(ROVER_MSVC_BITS EQUAL 32)
    target_link_libraries(${target} PRIVATE ${ROVER_IMPORT_LIB_ntdll})
  endif()
endfunction()

# The module's own runtime pieces, linked into each vessel module.
add_library(rover_msvc_runtime OBJECT ${ROVER_MSVC_ABI_DIR}/runtime.cpp ${ROVER_MSVC_ABI_DIR}/bounded_format.cpp)

# What a vessel module links in this build besides its code: its runtime
# pieces, the system's libraries and the import library of the host's
# executable, made from the names the module asks for
# (host/msvc-abi/host_import_library.cmake) before it is linked; the
# linker's map (NAME.map beside the DLL) says where each symbol came from.
function(rover_msvc_module target)
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:rover_msvc_runtime>)
  rover_msvc_system_libraries(${target})
  set(host_lib ${ROVER_IMPORT_LIB_DIR}/${target}-Orbiter.lib)
  set(archives "")
  foreach(archive rover_crew rover_sound rover_platform)
    list(APPEND archives $<TARGET_FILE:${archive}>)
  endforeach()
  list(JOIN archives "$<SEMICOLON>" archives)
  # Made in the link step itself, just before the linker runs (so after
  # every object it reads), and given to the linker as a plain input.
  add_custom_command(TARGET ${target} PRE_LINK
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DDLLTOOL=${ROVER_DLLTOOL} -DMACHINE=${ROVER_MSVC_MACHINE}
      -DOUTPUT=${host_lib} "-DINPUTS=$<TARGET_OBJECTS:${target}>$<SEMICOLON>$<TARGET_OBJECTS:rover_msvc_runtime>$<SEMICOLON>${archives}"
      -P ${ROVER_MSVC_ABI_DIR}/host_import_library.cmake
    COMMENT "Import library of Orbiter.exe for ${target}"
    VERBATIM)
  target_link_options(${target} PRIVATE LINKER:${host_lib})
  target_link_options(${target} PRIVATE LINKER:/map:$<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.map)
endfunction()

# Wine runs the test programs; the modules are loaded from the test's own folders.
set(ROVER_WINE_PATH_DIRS "")
include(${CMAKE_CURRENT_LIST_DIR}/wine.cmake)

# Cross-compiling the vessel modules for Windows in Microsoft's C++ ABI (class
# layout, virtual tables, name mangling: the simulator's own), with Debian's
# clang, lld and llvm packages. Not used directly: one of
#
#   cmake -S . -B build-msvc32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/clang-msvc-i686.cmake
#   cmake -S . -B build-msvc64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/clang-msvc-x86_64.cmake
#
# sets ROVER_MSVC_PROCESSOR and includes this file. There is no Microsoft C
# or C++ library here: the project gives the module its few library
# declarations (host/msvc-abi/) and the C runtime comes from the system's
# msvcrt.dll through an import library the build makes (cmake/msvc-abi.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${ROVER_MSVC_PROCESSOR})
set(ROVER_MSVC_TRIPLE ${ROVER_MSVC_PROCESSOR}-pc-windows-msvc)

find_program(CMAKE_C_COMPILER NAMES clang REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES clang++ REQUIRED)
set(CMAKE_C_COMPILER_TARGET ${ROVER_MSVC_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${ROVER_MSVC_TRIPLE})
find_program(CMAKE_LINKER NAMES lld-link REQUIRED)
find_program(CMAKE_AR NAMES llvm-ar REQUIRED)
find_program(CMAKE_RANLIB NAMES llvm-ranlib REQUIRED)
find_program(CMAKE_NM NAMES llvm-nm REQUIRED)
find_program(CMAKE_MT NAMES llvm-mt)
find_program(ROVER_DLLTOOL NAMES llvm-dlltool REQUIRED)
find_program(ROVER_READOBJ NAMES llvm-readobj REQUIRED)
find_program(ROVER_UNDNAME NAMES llvm-undname REQUIRED)

# A test program cannot link without a C runtime's start-up objects; the
# compiler checks build a static library instead.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# Nothing of a Microsoft runtime is named in the objects or linked by default.
set(CMAKE_MSVC_RUNTIME_LIBRARY "")
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "" FORCE)
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "" FORCE)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 packages
# (mingw-w64, g++-mingw-w64-x86-64-posix):
#
#   cmake -S . -B build-mingw -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The compilers of the posix thread model are preferred (std::thread and
# friends); the win32 ones serve as well for this project. The built
# programs run under Wine (see cmake/wine.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ROVER_MINGW_TRIPLE x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${ROVER_MINGW_TRIPLE}-gcc-posix ${ROVER_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${ROVER_MINGW_TRIPLE}-g++-posix ${ROVER_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${ROVER_MINGW_TRIPLE}-windres)
find_program(CMAKE_OBJDUMP NAMES ${ROVER_MINGW_TRIPLE}-objdump)
find_program(CMAKE_NM NAMES ${ROVER_MINGW_TRIPLE}-nm)
find_program(CMAKE_CXXFILT NAMES ${ROVER_MINGW_TRIPLE}-c++filt c++filt)

# Libraries and headers come from the MinGW tree only, never the build
# machine's; programs (the code generators, Wine) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ROVER_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

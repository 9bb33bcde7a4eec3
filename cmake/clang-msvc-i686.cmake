# The vessel modules for the simulator's 32-bit Windows releases, in
# Microsoft's C++ ABI (see clang-msvc.cmake):
#
#   cmake -S . -B build-msvc32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/clang-msvc-i686.cmake
set(ROVER_MSVC_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/clang-msvc.cmake)

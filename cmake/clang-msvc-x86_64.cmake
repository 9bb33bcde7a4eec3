# The vessel modules for the simulator's 64-bit Windows releases, in
# Microsoft's C++ ABI (see clang-msvc.cmake):
#
#   cmake -S . -B build-msvc64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/clang-msvc-x86_64.cmake
set(ROVER_MSVC_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/clang-msvc.cmake)

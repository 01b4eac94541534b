# Cross-building for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-windows --toolchain cmake/toolchains/x86_64-w64-mingw32.cmake
# The posix flavour, for std::thread and std::mutex; the runtime is linked in (see
# cmake/Windows.cmake), so the .exe needs only the DLLs every Windows has.
set(VIRDALON_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

# Cross-building for 32-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-i686-posix):
#   cmake -S . -B build-windows-i686 --toolchain cmake/toolchains/i686-w64-mingw32.cmake
# Its tests run under Wine's 32-bit half, wine32, from the i386 architecture, where installed.
set(VIRDALON_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

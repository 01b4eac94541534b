# What both MinGW-w64 toolchain files share; they set VIRDALON_MINGW_TRIPLET first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 10.0)
if(VIRDALON_MINGW_TRIPLET MATCHES "^x86_64")
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
else()
  set(CMAKE_SYSTEM_PROCESSOR x86)
endif()

set(CMAKE_C_COMPILER ${VIRDALON_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VIRDALON_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VIRDALON_MINGW_TRIPLET}-windres)

# Headers and libraries from the cross sysroot only; programs (windres, makensis) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VIRDALON_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest and gtest_discover_tests run the .exe files through Wine, in a prefix of this build
# folder's own.
get_filename_component(VIRDALON_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine-run ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VIRDALON_WINE_RUN} --prefix ${CMAKE_BINARY_DIR}/wine-prefix)

# GoogleTest from the sources Debian ships in libgtest-dev, built here with the build's own
# compiler, for builds whose programs Debian's GoogleTest cannot link (MinGW-w64, Emscripten).
set(VIRDALON_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources (libgtest-dev)")
if(NOT EXISTS ${VIRDALON_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${VIRDALON_GTEST_SOURCE}: apt-get install libgtest-dev")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${VIRDALON_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

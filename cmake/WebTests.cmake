# Tests of the browser build: the platform-free suites compiled to WebAssembly and run under node
# (CMAKE_CROSSCOMPILING_EMULATOR, cmake/Web.cmake), and the page in Debian's Chromium, Firefox
# ESR and WebKitGTK (tests/web/).
include(GoogleTest)

# GoogleTest from the sources Debian ships, built here with Emscripten, which has no threads here.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
include(GoogleTestSources)

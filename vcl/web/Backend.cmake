# The browser backend's build, compiled by Emscripten (emcmake) and tested in headless browsers;
# the top folder's CMakeLists.txt includes it once. What every backend's gives the rest of the
# build:
#   virdalon_carry(TARGET PREFIX FILE...)  carries the files inside whatever links TARGET, found
#                                          by their names (under PREFIX where names are paths)
#   virdalon_program(TARGET TITLE FILE)    makes the executable TARGET a program of this platform
#   virdalon_backend_testing()             GoogleTest, then virdalon_gtest(TARGET [ARG...]) that
#                                          registers each case of a suite where programs run
#   virdalon_backend_package()             what the packages are made of
# Besides: vcl/web/CMakeLists.txt makes vcl::backend (and vcl::harness where it has one), and
# tests/web/CMakeLists.txt registers the suites that only it has.
include(Web)

function(virdalon_carry target prefix)
  virdalon_web_carry(${target} ${ARGN})
endfunction()

# The program is a page: build-web/page/index.html, virdalon.js and virdalon.wasm.
function(virdalon_program target title file)
  virdalon_web_page(${target} ${PROJECT_BINARY_DIR}/page)
endfunction()

# GoogleTest from source for node, and the page in headless browsers.
macro(virdalon_backend_testing)
  include(WebTests)
endmacro()
function(virdalon_gtest target)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 ${ARGN})
endfunction()

# The zip of the page's files.
macro(virdalon_backend_package)
  include(WebPackage)
endmacro()

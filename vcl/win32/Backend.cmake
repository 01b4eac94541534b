# The Win32 backend's build, cross-compiled with MinGW-w64 (cmake/toolchains/) and tested under
# Wine; the top folder's CMakeLists.txt includes it once. What every backend's gives the rest of
# the build:
#   virdalon_carry(TARGET PREFIX FILE...)  carries the files inside whatever links TARGET, found
#                                          by their names (under PREFIX where names are paths)
#   virdalon_program(TARGET TITLE FILE)    makes the executable TARGET a program of this platform
#   virdalon_backend_testing()             GoogleTest, then virdalon_gtest(TARGET [ARG...]) that
#                                          registers each case of a suite where programs run
#   virdalon_backend_package()             what the packages are made of
# Besides: vcl/win32/CMakeLists.txt makes vcl::backend (and vcl::harness where it has one), and
# tests/win32/CMakeLists.txt registers the suites that only it has.
include(Windows)
include(WindowsResources)
include(Win32Carried)

function(virdalon_carry target prefix)
  virdalon_win32_carry(${target} ${ARGN})
endfunction()

# The executable's icon, version and manifest (common controls 6, per-monitor DPI, UTF-8).
function(virdalon_program target title file)
  virdalon_windows_resources(${target} "${title}" "${file}")
endfunction()

# GoogleTest from source, and Wine to run the tests with.
macro(virdalon_backend_testing)
  include(WindowsTests)
endmacro()
function(virdalon_gtest target)
  virdalon_wine_gtest(${target})
endfunction()

# The zip and the installer.
macro(virdalon_backend_package)
  include(WindowsPackage)
endmacro()

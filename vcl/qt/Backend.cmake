# The Qt 6 Widgets backend's build, on Linux (X and Wayland); the top folder's CMakeLists.txt
# includes it once. What every backend's gives the rest of the build:
#   virdalon_carry(TARGET PREFIX FILE...)  carries the files inside whatever links TARGET, found
#                                          by their names (under PREFIX where names are paths)
#   virdalon_program(TARGET TITLE FILE)    makes the executable TARGET a program of this platform
#   virdalon_backend_testing()             GoogleTest, then virdalon_gtest(TARGET [ARG...]) that
#                                          registers each case of a suite where programs run
#   virdalon_backend_package()             what the packages are made of
# Besides: vcl/qt/CMakeLists.txt makes vcl::backend (and vcl::harness where it has one), and
# tests/qt/CMakeLists.txt registers the suites that only it has.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Test)
include(QtCarried)

if(NOT VIRDALON_SANITIZE)
  # Debian's hardening: PIE, stack protector, fortified libc calls, full RELRO, BIND_NOW. A
  # packager's own _FORTIFY_SOURCE (Debian's 2, or 3) stands: defining it twice is an error.
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
  # Qt is built to reduce relocations, which needs its users' code position independent as a
  # library's is (-fPIC; -fPIE makes copies of Qt's data, e.g. its meta-objects, that Qt itself
  # never sees). Compiling says so, but with link-time optimisation the code is made at the
  # link, which CMake gives -fPIE: a -flto build then crashed in QApplication's constructor.
  set(CMAKE_CXX_LINK_OPTIONS_PIE -fPIC -pie)
  add_compile_options(-fstack-protector-strong)
  if(NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
  endif()
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()


function(virdalon_carry target prefix)
  virdalon_qt_carry(${target} ${prefix} ${ARGN})
endfunction()

# A Qt program is a plain executable.
function(virdalon_program target title file)
endfunction()

# Debian's GoogleTest.
macro(virdalon_backend_testing)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endmacro()
function(virdalon_gtest target)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 ${ARGN})
endfunction()

# The desktop's files and the .deb.
macro(virdalon_backend_package)
  include(DebPackage)
endmacro()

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
set(VIRDALON_WIN32_DIR ${CMAKE_CURRENT_LIST_DIR})

# A BMP of 24 bits is carried in 32 (CarryBmp32.cmake): drawn from 24, every step's strip of
# the track had its pixels converted on the way into the back buffer.
function(virdalon_carry target prefix)
  set(files)
  set(scripts)
  foreach(file IN LISTS ARGN)
    get_filename_component(path ${file} ABSOLUTE)
    get_filename_component(name ${file} NAME)
    if(name MATCHES "[.]bmp$")
      set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}-carried-${name}.rc)
      add_custom_command(
        OUTPUT ${rc}
        COMMAND ${CMAKE_COMMAND} -DBMP=${path} -DNAME=${name} -DRC=${rc}
                -P ${VIRDALON_WIN32_DIR}/CarryBmp32.cmake
        DEPENDS ${path} ${VIRDALON_WIN32_DIR}/CarryBmp32.cmake
        COMMENT "Carrying ${name}, in 32 bits if it has 24" VERBATIM)
      list(APPEND scripts ${rc})
    else()
      list(APPEND files ${file})
    endif()
  endforeach()
  if(files)
    virdalon_win32_carry(${target} ${files})
  endif()
  if(scripts)
    add_library(${target}-carried-bmp OBJECT ${scripts})
    target_link_libraries(${target} INTERFACE $<TARGET_OBJECTS:${target}-carried-bmp>)
    add_dependencies(${target} ${target}-carried-bmp)
  endif()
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
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PROPERTIES")
  virdalon_wine_gtest(${target} ${arg_PROPERTIES})
endfunction()

# The zip and the installer.
macro(virdalon_backend_package)
  include(WindowsPackage)
endmacro()

# Tests of the Windows build, run by ctest under Wine through scripts/wine-run, the toolchain's
# CMAKE_CROSSCOMPILING_EMULATOR, in a Wine prefix of this build folder's own.
#   virdalon_wine_gtest(target)   registers every GoogleTest case of a test executable
include(GoogleTest)

# GoogleTest from the sources Debian ships, built here with the cross compiler.
include(GoogleTestSources)

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(FATAL_ERROR "No CMAKE_CROSSCOMPILING_EMULATOR to run tests with: use the toolchain files")
endif()
list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 VIRDALON_WINE_RUN)
# A 32-bit build's programs run under Wine's 32-bit half, which Debian has only for the i386
# architecture: it is said once here, rather than installed behind the user's back.
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND NOT EXISTS /usr/lib/wine/wine)
  message(WARNING "The tests of the 32-bit build run under wine32, which is not installed: "
                  "each test that runs a program fails, saying so. On Debian, as root: "
                  "dpkg --add-architecture i386 && apt-get update && apt-get install wine32:i386")
endif()
set(VIRDALON_WINE_PREFIX ${PROJECT_BINARY_DIR}/wine-prefix)

# One Wine session for the whole ctest run: started before the first test, ended after the last,
# so that no Wine process outlives the run.
add_test(NAME Wine.SessionStarts COMMAND ${VIRDALON_WINE_RUN} --prefix ${VIRDALON_WINE_PREFIX} --start)
add_test(NAME Wine.SessionEnds COMMAND ${VIRDALON_WINE_RUN} --prefix ${VIRDALON_WINE_PREFIX} --stop)
# The session's windows go on an X server of its own, never on the desktop of whoever runs it.
set_tests_properties(Wine.SessionStarts PROPERTIES FIXTURES_SETUP wine TIMEOUT 120
                     ENVIRONMENT DISPLAY=)
set_tests_properties(Wine.SessionEnds PROPERTIES FIXTURES_CLEANUP wine)

# What every test under Wine must show to pass. Wine's own status is not enough: it can end with
# 0 when the program never ran. So a test passes only on GoogleTest's own word that its one case
# passed, and fails on a failed case or on any status but 0, which wine-run reports in words.
set(VIRDALON_WINE_TEST_PROPERTIES
    FIXTURES_REQUIRED wine
    ENVIRONMENT DISPLAY=
    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 1 test\\."
    FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]|wine-run: .* exited with status")

# Cases are listed when ctest starts, not at build time, so that building needs no Wine. Any
# further arguments are properties of every case.
function(virdalon_wine_gtest target)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES ${VIRDALON_WINE_TEST_PROPERTIES} ${ARGN})
  # A program that lists nothing would add no case, and so fail nothing: this one fails instead.
  add_test(NAME ${target}.ListsItsCases COMMAND ${target} --gtest_list_tests)
  set_tests_properties(${target}.ListsItsCases PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT DISPLAY=
                       PASS_REGULAR_EXPRESSION "\n  [A-Za-z_]"
                       FAIL_REGULAR_EXPRESSION "wine-run: .* exited with status")
endfunction()

# The harness's own checks, each a program that must count as failed: one that ends with 0 and
# says nothing (as Wine may when the program never ran), one whose DLL is missing.
set(harness ${PROJECT_SOURCE_DIR}/tests/wine/harness.cpp)
add_executable(wine-harness-silent ${harness})
add_library(wine-harness-library SHARED ${harness})
target_compile_definitions(wine-harness-library PRIVATE HARNESS_LIBRARY)
set_target_properties(wine-harness-library PROPERTIES
                      RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/wine-harness-elsewhere)
add_executable(wine-harness-unloadable ${harness})
target_compile_definitions(wine-harness-unloadable PRIVATE HARNESS_UNLOADABLE)
target_link_libraries(wine-harness-unloadable PRIVATE wine-harness-library)
foreach(target wine-harness-silent wine-harness-library wine-harness-unloadable)
  target_link_libraries(${target} PRIVATE virdalon::warnings)
endforeach()
add_test(NAME Wine.AProgramThatSaysNothingFails COMMAND wine-harness-silent)
add_test(NAME Wine.AProgramThatCannotLoadFails COMMAND wine-harness-unloadable)
set_tests_properties(Wine.AProgramThatSaysNothingFails Wine.AProgramThatCannotLoadFails PROPERTIES
                     ${VIRDALON_WINE_TEST_PROPERTIES} WILL_FAIL TRUE)

# The game's window opens clear of a panel, in the work area that the window manager sets.
add_test(NAME Program.UnderWineOpensInTheWorkArea
         COMMAND sh ${PROJECT_SOURCE_DIR}/tests/wine/work_area.sh ${VIRDALON_WINE_RUN}
                 ${VIRDALON_WINE_PREFIX} $<TARGET_FILE:virdalon>)
set_tests_properties(Program.UnderWineOpensInTheWorkArea PROPERTIES FIXTURES_REQUIRED wine
                     ENVIRONMENT DISPLAY= RUN_SERIAL TRUE PASS_REGULAR_EXPRESSION "PASS: ")

# Every .exe runs on a bare Windows: it imports only the system's own DLLs, never MinGW's
# runtime (libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll), which it carries inside.
function(virdalon_imports_only_system_dlls)
  set(files)
  foreach(target IN LISTS ARGN)
    list(APPEND files $<TARGET_FILE:${target}>)
  endforeach()
  set(system "KERNEL32|USER32|GDI32|COMCTL32|SHELL32|ADVAPI32|ole32|OLEAUT32|OLEACC|WindowsCodecs|UxTheme|dwmapi|IMM32|msvcrt|VERSION|WINMM|api-ms-win-[a-z0-9-]+")
  add_test(NAME Release.ImportsOnlySystemDlls
           COMMAND sh -c "for exe in \"$@\"; do dlls=$(\"$0\" -p \"$exe\" | sed -n 's/^\\tDLL Name: //p'); [ -n \"$dlls\" ] || { echo \"$exe: no imports read\"; exit 1; }; other=$(printf '%s\\n' $dlls | grep -viE '^(${system})\\.dll$'); [ -z \"$other\" ] || { echo \"$exe imports $other\"; exit 1; }; echo \"$exe: \" $dlls; done"
                   ${CMAKE_OBJDUMP} ${files})
endfunction()

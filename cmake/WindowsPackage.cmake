# make package-windows: what Windows users expect, made by CPack in the build folder.
# - virdalon-<version>-win64.zip: the game, unpacked and run as it is, with its licence and the
#   embedded fonts' notices;
# - virdalon-<version>-win64.exe, an NSIS installer (Debian's nsis), in English or Russian as the
#   system speaks: into Program Files, a Start-menu entry, an uninstaller, an entry in Windows'
#   list of installed programs, and the game started from its last page. Neither it nor the
#   uninstaller goes on while the game runs.
# With SOURCE_DATE_EPOCH set, as the Makefile sets it from the commit, both have the same bytes
# from any checkout.

include(WindowsResources)
get_filename_component(root ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
# The installer is a program of the game's own architecture: a 64-bit one for the 64-bit game,
# which also lets Wine here run it without its 32-bit half.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(VIRDALON_WINDOWS_ARCH win64)
  set(VIRDALON_NSIS_TARGET amd64-unicode)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
else()
  set(VIRDALON_WINDOWS_ARCH win32)
  set(VIRDALON_NSIS_TARGET x86-unicode)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES")
endif()

set(VIRDALON_WINDOWS_PROGRAMS virdalon race-sim)
install(TARGETS ${VIRDALON_WINDOWS_PROGRAMS} RUNTIME DESTINATION .)
# Text files as Windows users open them: by their .txt name.
install(FILES ${root}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${root}/LICENSES/fonts.txt ${root}/LICENSES/OFL-1.1.txt
        DESTINATION LICENSES)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME virdalon)
set(CPACK_PACKAGE_VENDOR ${VIRDALON_PUBLISHER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A race of five cockroaches")
set(CPACK_PACKAGE_HOMEPAGE_URL ${VIRDALON_HOMEPAGE})
set(VIRDALON_PACKAGE_FILE_NAME virdalon-${PROJECT_VERSION}-${VIRDALON_WINDOWS_ARCH})
set(CPACK_PACKAGE_FILE_NAME ${VIRDALON_PACKAGE_FILE_NAME})
set(CPACK_PACKAGE_INSTALL_DIRECTORY Virdalon)
# The key of the game's entry in the list of installed programs (…\CurrentVersion\Uninstall).
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Virdalon)
set(CPACK_RESOURCE_FILE_LICENSE ${root}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)

# The installer, from our own script (packaging/windows/NSIS.template.in): Unicode, so that the
# game's Russian name shows as it is written, and no file times inside it.
set(CPACK_MODULE_PATH ${root}/packaging/windows)
set(CPACK_NSIS_EXECUTABLE_PRE_ARGUMENTS "-INPUTCHARSET UTF8")
set(CPACK_NSIS_DEFINES "Target ${VIRDALON_NSIS_TARGET}\nSetDateSave off")
set(CPACK_NSIS_PACKAGE_NAME "Вирдалон")
set(CPACK_NSIS_DISPLAY_NAME "Вирдалон")
set(CPACK_NSIS_MUI_ICON ${root}/assets/icon.ico)
set(CPACK_NSIS_MUI_UNIICON ${root}/assets/icon.ico)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_NSIS_URL_INFO_ABOUT ${VIRDALON_HOMEPAGE})
set(CPACK_NSIS_UNINSTALL_NAME Uninstall)
# The program that the Start menu, the list of programs' icon and the last page start; and
# every program, none of which may run while it is replaced or removed.
set(CPACK_VIRDALON_GAME virdalon.exe)
set(CPACK_VIRDALON_NSIS_RUNNING_CHECKS)
foreach(program IN LISTS VIRDALON_WINDOWS_PROGRAMS)
  string(APPEND CPACK_VIRDALON_NSIS_RUNNING_CHECKS "!insertmacro IfRunning ${program}.exe\n")
endforeach()

# Every file packed with the commit's time, not the build's.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/WindowsPackageTimes.cmake)
include(CPack)

# The packages' tests: the zip's contents, and the installer under Wine from installing to
# uninstalling. Both make their package anew in a scratch folder.
set(programs)
foreach(program IN LISTS VIRDALON_WINDOWS_PROGRAMS)
  list(APPEND programs ${program}.exe)
endforeach()
set(script ${root}/tests/wine/package_tests.sh)
set(scratch ${PROJECT_BINARY_DIR}/scratch-packages)
add_test(NAME Package.ZipHoldsTheProgramsAndTheirLicences
         COMMAND sh ${script} zip ${PROJECT_BINARY_DIR}/CPackConfig.cmake ${scratch}/zip
                 ${VIRDALON_PACKAGE_FILE_NAME} ${programs})
# Runs what the list of installed programs registers, as a package manager does.
add_executable(run-registered ${root}/tests/wine/run_registered.cpp)
target_link_libraries(run-registered PRIVATE virdalon::warnings)
# Where the installer puts the game: a 32-bit one on 64-bit Windows, into the 32-bit programs'
# folder.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(program_files "Program Files")
else()
  set(program_files "Program Files (x86)")
endif()
add_test(NAME Package.InstallerInstallsListsAndUninstallsUnderWine
         COMMAND sh ${script} installer ${PROJECT_BINARY_DIR}/CPackConfig.cmake ${scratch}/nsis
                 ${VIRDALON_WINE_RUN} ${VIRDALON_WINE_PREFIX} ${PROJECT_VERSION}
                 ${program_files} $<TARGET_FILE:run-registered> ${programs})
# Alone: it presses keys in the installer's window on the session's display.
set_tests_properties(Package.InstallerInstallsListsAndUninstallsUnderWine PROPERTIES
                     FIXTURES_REQUIRED wine ENVIRONMENT DISPLAY= RUN_SERIAL TRUE)
set_tests_properties(Package.ZipHoldsTheProgramsAndTheirLicences
                     Package.InstallerInstallsListsAndUninstallsUnderWine PROPERTIES
                     PASS_REGULAR_EXPRESSION "PASS: ")

# make package-web: build-web/virdalon-<version>-web.zip, the page's files to put on any static
# host (or to serve with any static server), with the licence and the embedded fonts' notices.
# With SOURCE_DATE_EPOCH set, as the Makefile sets it from the commit, the zip has the same bytes
# from any checkout.
get_filename_component(root ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
set(page ${PROJECT_BINARY_DIR}/page)
install(FILES ${page}/index.html ${page}/virdalon-start.js ${page}/virdalon.js ${page}/virdalon.wasm
              ${page}/manifest.webmanifest ${page}/sw.js DESTINATION .)
install(DIRECTORY ${page}/icons DESTINATION .)
install(FILES ${root}/LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES ${root}/LICENSES/fonts.txt ${root}/LICENSES/OFL-1.1.txt DESTINATION LICENSES)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME virdalon)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "A race of five cockroaches")
set(CPACK_PACKAGE_FILE_NAME virdalon-${PROJECT_VERSION}-web)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# Every file packed with the commit's time, not the build's.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/WindowsPackageTimes.cmake)
include(CPack)

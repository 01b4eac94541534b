# The Linux desktop's files and the .deb, for the Qt backend (vcl/qt/Backend.cmake), included
# from the top folder's CMakeLists.txt.
add_subdirectory(desktop)

# make package: a .deb for Debian 12 of the component `deb` (desktop/CMakeLists.txt), with its
# dependencies found by dpkg-shlibdeps. With SOURCE_DATE_EPOCH set, as the Makefile sets it from
# the commit, its bytes are the same from any checkout.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL deb)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_PACKAGE_NAME virdalon)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "race of five cockroaches, in one window")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Five cockroaches race along a five-lane track, each lane at its own random
pace, their legs flicking as they run; as each one reaches the finish line,
its place, 1 to 5, appears beside its lane. The interface is in Russian.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${VIRDALON_HOMEPAGE})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VIRDALON_MAINTAINER}")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's Wayland platform, loaded at run time on a Wayland session; without it the game needs X.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
# `make package_source`, should anyone call it, packs the sources and no build; the release's
# source tarball is `make dist`'s, made from git.
set(CPACK_SOURCE_GENERATOR TGZ)
# The patterns match whole paths, so they start at the source folder, its name written with
# character classes: CPack writes them into its config, where a backslash would be an escape.
set(root "${PROJECT_SOURCE_DIR}")
foreach(char . + * ? $ | "(" ")" "{" "}")
  string(REPLACE "${char}" "[${char}]" root "${root}")
endforeach()
set(CPACK_SOURCE_IGNORE_FILES "^${root}/[.]git(/|$)" "^${root}/build[^/]*/" "^${root}/release/"
    "/node_modules/")
include(CPack)

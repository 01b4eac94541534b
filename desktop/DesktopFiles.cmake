# The launcher and the manual pages name the installed game and its files. The .deb's places
# are known when the build is configured; `cmake --install` may be told its prefix only when it
# runs (--prefix), so its files are made then, by this same function.
#   virdalon_desktop_files(OUT PREFIX BINDIR DATADIR)
# writes OUT/<app id>.desktop, OUT/virdalon.6 and OUT/virdalon-race-sim.6 for the programs in
# PREFIX/BINDIR and their data in PREFIX/DATADIR (either may be absolute), with the variables
# VIRDALON_DESKTOP_SOURCE (this folder), VIRDALON_APP_ID, VIRDALON_HOMEPAGE, PROJECT_VERSION and
# VIRDALON_NEWS_DATE set.

# A path as a manual page's text: troff's own backslash, hyphens as hyphens, quotes escaped,
# spaces that do not break, a break allowed after each slash and no hyphenation.
function(virdalon_troff_path path variable)
  string(REPLACE "\\" "\\e" path "${path}")
  string(REPLACE "-" "\\-" path "${path}")
  string(REPLACE "\"" "\\(dq" path "${path}")
  string(REPLACE " " "\\ " path "${path}")
  string(REPLACE "/" "/\\:" path "${path}")
  set(${variable} "\\%${path}" PARENT_SCOPE)
endfunction()

# A path as the launcher's Exec names it: quoted where it holds more than the plainest
# characters, with the escapes of the desktop entry's quoting and then of its strings.
function(virdalon_exec_path path variable)
  if(NOT path MATCHES "^[A-Za-z0-9_./+-]+$")
    string(REPLACE "\\" "\\\\\\\\" path "${path}")
    foreach(char "\"" "`" "$")
      string(REPLACE "${char}" "\\\\${char}" path "${path}")
    endforeach()
    set(path "\"${path}\"")
  endif()
  string(REPLACE "%" "%%" path "${path}")
  set(${variable} "${path}" PARENT_SCOPE)
endfunction()

function(virdalon_desktop_files out prefix bindir datadir)
  foreach(dir bindir datadir)
    if(NOT IS_ABSOLUTE "${${dir}}")
      set(${dir} "${prefix}/${${dir}}")
    endif()
    cmake_path(SET ${dir} NORMALIZE "${${dir}}")
    string(REGEX REPLACE "(.)/$" "\\1" ${dir} "${${dir}}")
  endforeach()
  virdalon_exec_path(${bindir}/virdalon VIRDALON_EXEC)
  set(id ${VIRDALON_APP_ID})
  foreach(file GAME ${bindir}/virdalon
               RACE_SIM ${bindir}/virdalon-race-sim
               LAUNCHER ${datadir}/applications/${id}.desktop
               ICONS ${datadir}/icons/hicolor/*/apps/${id}.png
               METAINFO ${datadir}/metainfo/${id}.metainfo.xml
               DOCS ${datadir}/doc/virdalon/)
    if(NOT DEFINED name)
      set(name ${file})
    else()
      virdalon_troff_path("${file}" VIRDALON_MAN_${name})
      unset(name)
    endif()
  endforeach()
  set(source ${VIRDALON_DESKTOP_SOURCE})
  configure_file(${source}/launcher.desktop.in ${out}/${VIRDALON_APP_ID}.desktop @ONLY)
  configure_file(${source}/virdalon.6.in ${out}/virdalon.6 @ONLY)
  configure_file(${source}/virdalon-race-sim.6.in ${out}/virdalon-race-sim.6 @ONLY)
endfunction()

# Who publishes the game, as Windows shows it: in the executables' version and in the list of
# installed programs.
set(VIRDALON_PUBLISHER "Virdalon developers" CACHE STRING "The game's publisher, as Windows shows it")

# The icon, the version and the application manifest, for an executable of the game:
#   virdalon_windows_resources(virdalon "Вирдалон" "virdalon.exe")
# The manifest asks for per-monitor DPI awareness (v2), the common controls 6 look, UTF-8 as
# the active code page and states Windows 10 and 11 as supported.
function(virdalon_windows_resources target description original_name)
  get_filename_component(root ${CMAKE_CURRENT_FUNCTION_LIST_DIR} DIRECTORY)
  set(dir ${PROJECT_BINARY_DIR}/resources/${target})
  set(VIRDALON_RC_DESCRIPTION ${description})
  set(VIRDALON_RC_ORIGINAL_NAME ${original_name})
  get_filename_component(VIRDALON_RC_INTERNAL_NAME ${original_name} NAME_WE)
  set(VIRDALON_RC_ICON ${root}/assets/icon.ico)
  set(VIRDALON_RC_MANIFEST ${dir}/${target}.manifest)
  configure_file(${root}/packaging/windows/virdalon.manifest.in ${VIRDALON_RC_MANIFEST} @ONLY)
  configure_file(${root}/packaging/windows/virdalon.rc.in ${dir}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
  # windres does not see through the .rc to the files it names.
  set_property(SOURCE ${dir}/${target}.rc APPEND PROPERTY OBJECT_DEPENDS
               ${VIRDALON_RC_ICON} ${VIRDALON_RC_MANIFEST})
endfunction()

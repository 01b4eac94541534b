# Writes the page's files into DIR after its program PROGRAM (PROGRAM.js, PROGRAM.wasm) is linked:
# index.html, virdalon-start.js, manifest.webmanifest, the icons and sw.js. Every file but the
# page itself and its worker is named with a query of its content's hash, so that a host may keep
# them for long. Run by virdalon_web_page at build time.
#   -DDIR= -DPROGRAM= -DFACTORY= -DTITLE= -DSOURCE=<vcl/web> -DICONS=<a ;-list of PNG paths>
#   -DFAVICON=<a PNG path>
function(hashed var file)
  file(SHA256 ${DIR}/${file} hash)
  string(SUBSTRING ${hash} 0 16 hash)
  set(${var} "${file}?v=${hash}" PARENT_SCOPE)
endfunction()

set(VIRDALON_PAGE_TITLE "${TITLE}")
set(VIRDALON_PAGE_FACTORY "${FACTORY}")
file(COPY_FILE ${SOURCE}/WebStart.js ${DIR}/virdalon-start.js ONLY_IF_DIFFERENT)
hashed(VIRDALON_PAGE_START virdalon-start.js)
hashed(VIRDALON_PAGE_SCRIPT ${PROGRAM}.js)
hashed(VIRDALON_PAGE_WASM ${PROGRAM}.wasm)

set(VIRDALON_PAGE_ICONS "")
set(icon_files "")
file(MAKE_DIRECTORY ${DIR}/icons)
foreach(icon IN LISTS ICONS)
  get_filename_component(name ${icon} NAME)
  string(REGEX MATCH "[0-9]+" size ${name})
  file(COPY_FILE ${icon} ${DIR}/icons/${name} ONLY_IF_DIFFERENT)
  hashed(url icons/${name})
  if(VIRDALON_PAGE_ICONS)
    string(APPEND VIRDALON_PAGE_ICONS ",")
  endif()
  string(APPEND VIRDALON_PAGE_ICONS "\n    {\"src\": \"${url}\", \"sizes\": \"${size}x${size}\", \"type\": \"image/png\"}")
  list(APPEND icon_files ${url})
endforeach()
string(APPEND VIRDALON_PAGE_ICONS "\n  ")
configure_file(${SOURCE}/manifest.webmanifest.in ${DIR}/manifest.webmanifest @ONLY)
hashed(VIRDALON_PAGE_MANIFEST manifest.webmanifest)

# The worker's copy, named after the files' versions.
string(SHA256 VIRDALON_PAGE_KEPT "${VIRDALON_PAGE_START} ${VIRDALON_PAGE_SCRIPT} ${VIRDALON_PAGE_WASM} ${VIRDALON_PAGE_MANIFEST}")
string(SUBSTRING ${VIRDALON_PAGE_KEPT} 0 16 VIRDALON_PAGE_KEPT)
set(VIRDALON_PAGE_KEPT virdalon-${VIRDALON_PAGE_KEPT})

# The icon inside the page, for the tab: no browser asks for another.
execute_process(COMMAND base64 -w0 ${FAVICON} OUTPUT_VARIABLE VIRDALON_PAGE_ICON
                COMMAND_ERROR_IS_FATAL ANY)
configure_file(${SOURCE}/index.html.in ${DIR}/index.html @ONLY)

set(files ./ ${VIRDALON_PAGE_START} ${VIRDALON_PAGE_SCRIPT} ${VIRDALON_PAGE_WASM}
    ${VIRDALON_PAGE_MANIFEST} ${icon_files})
file(SHA256 ${DIR}/index.html VIRDALON_PAGE_VERSION)
string(SUBSTRING ${VIRDALON_PAGE_VERSION} 0 16 VIRDALON_PAGE_VERSION)
list(TRANSFORM files PREPEND "'")
list(TRANSFORM files APPEND "'")
list(JOIN files ", " VIRDALON_PAGE_FILES)
configure_file(${SOURCE}/sw.js.in ${DIR}/sw.js @ONLY)

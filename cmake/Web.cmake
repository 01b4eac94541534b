# The browser build, compiled to WebAssembly with Emscripten (Debian's emscripten), run in any
# browser and tested in Debian's Chromium, Firefox ESR and WebKitGTK; the platform-free suites
# run under node.
#   virdalon_web_page(TARGET DIR [RUNTIME...])   makes TARGET a page: DIR/index.html, TARGET.js
#                                               and .wasm, its start-up script, manifest, icons
#                                               and worker, with Emscripten's RUNTIME functions
include(WebCarried)

# C++ exceptions are caught where events are dispatched, as on every platform. They are
# Emscripten's, in JavaScript, not the engine's own (-fwasm-exceptions): under those, the
# JavaScript throw that hands the page back its loop runs main's destructors, which take the
# window down before its first frame; and WebKitGTK 2.50's first wasm tier lets the layer's
# catch miss, so an error in a handler ends in std::terminate.
add_compile_options(-fexceptions)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1)

# Node runs the suites. Its own fetch cannot read the module's file by path, which
# Emscripten 3.1.6 would try first: without it, Emscripten reads the file itself.
find_program(VIRDALON_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VIRDALON_NODE} --no-experimental-fetch CACHE STRING "" FORCE)

set(VIRDALON_WEB_PAGE_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../vcl/web)
set(VIRDALON_WEB_PAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/WebPageFiles.cmake)

function(virdalon_web_page target dir)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${dir})
  # A module of its own, not the page's globals: started by the page's start-up script
  # (vcl/web/WebStart.js) through its factory, then by vcl/web/WebPage.js once the faces and
  # pictures it carries are ready. The page is written by hand: Emscripten's own would be
  # minified by a tool Debian lacks.
  list(JOIN ARGN "," runtime)
  target_link_options(${target} PRIVATE -sENVIRONMENT=web -sINVOKE_RUN=0 -sTEXTDECODER=2
                      -sMODULARIZE=1 -sEXPORT_NAME=virdalonModule
                      -sEXPORTED_RUNTIME_METHODS=callMain$<$<BOOL:${runtime}>:,${runtime}>)
  set(source ${VIRDALON_WEB_PAGE_SOURCE})
  set(icons ${PROJECT_SOURCE_DIR}/assets/icon-48.png ${PROJECT_SOURCE_DIR}/assets/icon-128.png
            ${PROJECT_SOURCE_DIR}/assets/icon-256.png)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DDIR=${dir} -DPROGRAM=${target} -DFACTORY=virdalonModule
            "-DTITLE=Вирдалон" -DSOURCE=${source} "-DICONS=${icons}"
            -DFAVICON=${PROJECT_SOURCE_DIR}/assets/icon-32.png -P ${VIRDALON_WEB_PAGE_SCRIPT}
    COMMENT "Writing the page's files into ${dir}" VERBATIM)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
               ${source}/index.html.in ${source}/WebStart.js ${source}/sw.js.in
               ${source}/manifest.webmanifest.in ${VIRDALON_WEB_PAGE_SCRIPT})
endfunction()

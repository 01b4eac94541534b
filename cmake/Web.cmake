# The browser build, compiled to WebAssembly with Emscripten (Debian's emscripten), run in any
# browser and tested in Debian's headless Chromium; the platform-free suites run under node.
#   virdalon_web_page(TARGET DIR [RUNTIME...])   makes TARGET a page: DIR/index.html, TARGET.js
#                                               and .wasm, with Emscripten's RUNTIME functions
include(WebCarried)

# C++ exceptions are caught where events are dispatched, as on every platform.
add_compile_options(-fexceptions)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1)

# Node runs the suites. Its own fetch cannot read the module's file by path, which
# Emscripten 3.1.6 would try first: without it, Emscripten reads the file itself.
find_program(VIRDALON_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VIRDALON_NODE} --no-experimental-fetch CACHE STRING "" FORCE)

set(VIRDALON_WEB_PAGE_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/../vcl/web/index.html.in)

function(virdalon_web_page target dir)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${dir})
  # Started by the page once the faces and pictures it carries are ready (vcl/web/WebPage.js).
  # The page is written by hand: Emscripten's own would be minified by a tool Debian lacks.
  list(JOIN ARGN "," runtime)
  target_link_options(${target} PRIVATE -sENVIRONMENT=web -sINVOKE_RUN=0 -sTEXTDECODER=2
                      -sEXPORTED_RUNTIME_METHODS=callMain$<$<BOOL:${runtime}>:,${runtime}>)
  set(VIRDALON_PAGE_SCRIPT ${target}.js)
  set(VIRDALON_PAGE_TITLE "Вирдалон")
  configure_file(${VIRDALON_WEB_PAGE_TEMPLATE} ${dir}/index.html @ONLY)
endfunction()

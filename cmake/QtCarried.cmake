# virdalon_qt_carry(TARGET PREFIX FILE...): carries the files inside whatever links TARGET, as Qt
# resources under :/PREFIX/<file name>, stored uncompressed (inflating them cost more start-up
# time than the rest of it). Unlike qt_add_resources(TARGET ...), it hands TARGET's users no Qt
# include path: the generated code needs none, and the layers above the backend compile
# without Qt. The resource objects are linked into each user, so that no linker drops them.
# Format 1 records no file times, which would differ from one checkout to the next.
function(virdalon_qt_carry target prefix)
  set(qrc ${CMAKE_CURRENT_BINARY_DIR}/${target}-carried.qrc)
  set(text "<RCC>\n  <qresource prefix=\"/${prefix}\">\n")
  foreach(file IN LISTS ARGN)
    get_filename_component(path ${file} ABSOLUTE)
    get_filename_component(alias ${file} NAME)
    string(APPEND text "    <file alias=\"${alias}\">${path}</file>\n")
  endforeach()
  string(APPEND text "  </qresource>\n</RCC>\n")
  file(CONFIGURE OUTPUT ${qrc} CONTENT "${text}" @ONLY)
  qt_add_resources(sources ${qrc} OPTIONS --no-compress --format-version 1)
  add_library(${target}-carried OBJECT ${sources})
  target_link_libraries(${target} INTERFACE $<LINK_ONLY:Qt6::Core> $<TARGET_OBJECTS:${target}-carried>)
  add_dependencies(${target} ${target}-carried)
endfunction()

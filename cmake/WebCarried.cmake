# virdalon_web_carry(TARGET FILE...): carries the files inside whatever links TARGET, as constant
# arrays in the WebAssembly module's data, found by file name through vcl/web/WebCarried.h. The
# page takes its pictures and faces from them before the program starts: nothing is fetched.
# Bitmaps and faces, which shrink to a tenth and a half, are carried gzipped under their name
# with ".gz" added; the page inflates them with the browser's own DecompressionStream.
function(virdalon_web_carry target)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}-carried.cpp)
  set(paths)
  foreach(file IN LISTS ARGN)
    get_filename_component(path ${file} ABSOLUTE)
    get_filename_component(name ${file} NAME)
    if(name MATCHES "\\.(bmp|ttf)$")
      set(packed ${CMAKE_CURRENT_BINARY_DIR}/${target}-carried/${name}.gz)
      add_custom_command(OUTPUT ${packed}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/${target}-carried
        COMMAND sh -c "gzip -9 -n -c \"$0\" > \"$1\"" ${path} ${packed}
        DEPENDS ${path} VERBATIM)
      set(path ${packed})
    endif()
    list(APPEND paths ${path})
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DSYMBOL=${target} "-DFILES=${paths}"
            -P ${VIRDALON_WEB_CARRY_SCRIPT}
    DEPENDS ${paths} ${VIRDALON_WEB_CARRY_SCRIPT}
    COMMENT "Carrying ${ARGN} inside the page's program" VERBATIM)
  add_library(${target}-carried OBJECT ${out})
  target_include_directories(${target}-carried PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} INTERFACE $<TARGET_OBJECTS:${target}-carried>)
  add_dependencies(${target} ${target}-carried)
endfunction()
set(VIRDALON_WEB_CARRY_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/WebCarryFiles.cmake)

# The layering, as the compiler sees it. Each library shows its users the headers of its own
# folder, as "folder/Header.h", and nothing else of the tree: its include folder in the build
# holds links to those headers alone. So what links no backend (race/, window/, the core of
# vcl/) cannot include one, and the build checks that it cannot.
#   virdalon_headers(TARGET FOLDER [HEADER...])  TARGET's users see FOLDER/*.h, or those named
#   virdalon_check_layers(TARGET LIBRARY ...)     each TARGET sees LIBRARY's headers, no backend's

function(virdalon_headers target folder)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  if(ARGN)
    list(TRANSFORM ARGN PREPEND ${PROJECT_SOURCE_DIR}/${folder}/ OUTPUT_VARIABLE headers)
  else()
    file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  endif()
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# At build time, with the include folders each target compiles with: the headers that LIBRARY
# shows compile, and no header of any backend (vcl/*/) can be included.
function(virdalon_check_layers)
  file(GLOB backend_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/vcl/*/*.h)
  set(backends)
  foreach(header IN LISTS backend_headers)
    file(RELATIVE_PATH header ${PROJECT_SOURCE_DIR} ${header})
    list(APPEND backends ${header})
  endforeach()
  set(script ${PROJECT_SOURCE_DIR}/cmake/LayersCheck.cmake)
  set(stamps)
  while(ARGN)
    list(POP_FRONT ARGN target library)
    set(tree ${PROJECT_BINARY_DIR}/include/${library})
    file(GLOB_RECURSE own RELATIVE ${tree} ${tree}/*.h)
    set(out ${PROJECT_BINARY_DIR}/layers)
    # Written anew only when the target's include folders change, which runs the check again.
    file(GENERATE OUTPUT ${out}/${target}.includes
         CONTENT "$<JOIN:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,\n>\n")
    # Lists joined by "|", for a semicolon would split the command's arguments.
    string(REPLACE ";" "|" own "${own}")
    string(REPLACE ";" "|" seen "${backends}")
    add_custom_command(
      OUTPUT ${out}/${target}.checked
      COMMAND ${CMAKE_COMMAND} -DCOMPILER=${CMAKE_CXX_COMPILER} -DTARGET=${target} "-DOWN=${own}"
              "-DBACKENDS=${seen}" -DOUT=${out} -P ${script}
      COMMAND ${CMAKE_COMMAND} -E touch ${out}/${target}.checked
      DEPENDS ${script} ${out}/${target}.includes ${backend_headers}
      COMMENT "Checking that ${target} sees no backend" VERBATIM)
    list(APPEND stamps ${out}/${target}.checked)
  endwhile()
  add_custom_target(layers ALL DEPENDS ${stamps})
endfunction()

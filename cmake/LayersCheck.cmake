# Run by the build (cmake/Layers.cmake): with TARGET's include folders (OUT/TARGET.includes),
# the headers OWN compile and none of BACKENDS can be included, in one compile of a probe.
# UTF-8: a folder may be named in any script (a clone under ~/Мои игры); read as bytes, the
# lines would split at every letter that is not ASCII.
file(STRINGS ${OUT}/${TARGET}.includes INCLUDES ENCODING UTF-8)
string(REPLACE "|" ";" OWN "${OWN}")
string(REPLACE "|" ";" BACKENDS "${BACKENDS}")
set(flags -std=c++20 -fsyntax-only -x c++)
foreach(dir IN LISTS INCLUDES)
  list(APPEND flags -I${dir})
endforeach()
set(probe ${OUT}/${TARGET}-probe.cpp)
set(text "")
foreach(header IN LISTS OWN)
  string(APPEND text "#include \"${header}\"\n")
endforeach()
foreach(header IN LISTS BACKENDS)
  string(APPEND text "#if __has_include(\"${header}\")\n#error sees the backend's ${header}\n#endif\n")
endforeach()
file(WRITE ${probe} "${text}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${COMPILER} ${flags} ${probe}
                WORKING_DIRECTORY ${OUT} RESULT_VARIABLE status ERROR_VARIABLE errors)
file(REMOVE ${probe})
if(NOT status EQUAL 0)
  string(REGEX MATCHALL "error: #error sees the backend's [^\n]*" seen "${errors}")
  if(seen)
    list(TRANSFORM seen REPLACE "^error: #error sees the backend's " "")
    list(JOIN seen ", " seen)
    message(FATAL_ERROR "${TARGET} can include a backend's headers, which only the backend's "
                        "own library may show: ${seen}")
  endif()
  message(FATAL_ERROR "${TARGET} cannot include its own headers (${OWN}):\n${errors}")
endif()

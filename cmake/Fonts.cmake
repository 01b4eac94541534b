# The free faces that stand in for the window's proprietary fonts, carried inside the program:
#   VIRDALON_FONT_SANS          Liberation Sans Regular, for the captions and the buttons
#   VIRDALON_FONT_BLACKLETTER   Blankenburg, for the place labels
# Either can be pointed at a file (-DVIRDALON_FONT_SANS=/path/LiberationSans-Regular.ttf);
# otherwise it is taken from its Debian package's folder or, on other systems, found through
# fontconfig. A file that is not there stops the configuration. The backends know each face by
# the file name below, so each is copied into the build under that name, and VIRDALON_FONTS
# lists the copies.
if(DEFINED CACHE{VIRDALON_FONTS})
  message(FATAL_ERROR "VIRDALON_FONTS is made from VIRDALON_FONT_SANS and "
                      "VIRDALON_FONT_BLACKLETTER: point those at the font files instead")
endif()
set(VIRDALON_FONTS)

function(virdalon_font variable name family folder package)
  set(${variable} "" CACHE FILEPATH "The font file of ${family}; looked for when empty")
  set(file "${${variable}}")
  if(file)
    if(NOT EXISTS "${file}" OR IS_DIRECTORY "${file}")
      message(FATAL_ERROR "${variable}=${file}: there is no such font file")
    endif()
  elseif(EXISTS ${folder}/${name})
    set(file ${folder}/${name})
  else()
    find_program(VIRDALON_FC_MATCH fc-match)
    if(VIRDALON_FC_MATCH)
      execute_process(COMMAND ${VIRDALON_FC_MATCH} --format=%{family}|%{file} "${family}:style=Regular"
                      OUTPUT_VARIABLE match ERROR_QUIET)
      # fc-match answers with its nearest face whatever it is asked: only the family counts.
      string(REPLACE "|" ";" match "${match}")
      list(LENGTH match fields)
      if(fields EQUAL 2)
        list(GET match 0 families)
        string(REPLACE "," ";" families "${families}")
        if(family IN_LIST families)
          list(GET match 1 file)
        endif()
      endif()
    endif()
    if(NOT file)
      message(FATAL_ERROR "No font file of ${family} (${name}) was found: install Debian's "
                          "${package} (scripts/ensure-packages), or point ${variable} at one")
    endif()
  endif()
  message(STATUS "${family}: ${file}")
  configure_file(${file} ${PROJECT_BINARY_DIR}/fonts/${name} COPYONLY)
  set(VIRDALON_FONTS ${VIRDALON_FONTS} ${PROJECT_BINARY_DIR}/fonts/${name} PARENT_SCOPE)
endfunction()

virdalon_font(VIRDALON_FONT_SANS LiberationSans-Regular.ttf "Liberation Sans"
              /usr/share/fonts/truetype/liberation2 fonts-liberation2)
virdalon_font(VIRDALON_FONT_BLACKLETTER Blankenburg_UNZ1A.ttf Blankenburg_UNZ1A
              /usr/share/fonts/truetype/blankenburg fonts-blankenburg)

# Run by CPack on the staged files before it packs them: every file and folder takes the time
# of SOURCE_DATE_EPOCH (the commit's, from the Makefile), so the zip and the installer, which
# both record times, are the same from any checkout.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
if(staged)
  execute_process(COMMAND touch -h -d @$ENV{SOURCE_DATE_EPOCH} ${staged} COMMAND_ERROR_IS_FATAL ANY)
endif()

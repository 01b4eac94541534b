# The Windows build, cross-compiled with MinGW-w64 (cmake/toolchains/): compiler and linker
# settings.
if(NOT MINGW)
  message(FATAL_ERROR "The Windows build is made with MinGW-w64: "
                      "--toolchain cmake/toolchains/x86_64-w64-mingw32.cmake")
endif()

enable_language(RC)

# Unicode Win32 calls throughout, Windows 10 and later, no min/max macros from windows.h.
add_compile_definitions(UNICODE _UNICODE NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
add_compile_options(-Wall -Wextra)
# The same bytes from any checkout: no build path in the binaries.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
# libgcc, libstdc++ and winpthread linked in: a .exe that imports only the system's own DLLs.
# ASLR with high-entropy addresses and DEP are binutils' defaults for PE; stated so they stay.
add_link_options(-static -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat)

# The Windows build, cross-compiled with MinGW-w64 (cmake/toolchains/): compiler and linker
# settings.
if(NOT MINGW)
  message(FATAL_ERROR "The Windows build is made with MinGW-w64: "
                      "--toolchain cmake/toolchains/x86_64-w64-mingw32.cmake")
endif()

enable_language(RC)

# Unicode Win32 calls throughout, Windows 10 and later, no min/max macros from windows.h.
add_compile_definitions(UNICODE _UNICODE NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
# libgcc, libstdc++ and winpthread linked in: a .exe that imports only the system's own DLLs.
# ASLR (with high-entropy addresses on 64 bits) and DEP are binutils' defaults for PE; stated so
# they stay. No link time in the PE header, which would differ from build to build.
add_link_options(-static -Wl,--dynamicbase -Wl,--nxcompat -Wl,--tsaware -Wl,--no-insert-timestamp)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  add_link_options(-Wl,--high-entropy-va)
else()
  add_link_options(-Wl,--large-address-aware)
endif()

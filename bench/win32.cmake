# The Windows bench, included by bench/CMakeLists.txt. make bench-windows: the same window written the plain Win32 way, with the game's carried files,
# icon and manifest, started beside virdalon.exe (bench/wine-bench.sh).
add_executable(bench-plain-window WIN32 plain_window_win32.cpp race_moments.h)
target_include_directories(bench-plain-window PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench-plain-window PRIVATE user32 gdi32 comctl32 virdalon::warnings)
target_compile_definitions(bench-plain-window PRIVATE WIN32_LEAN_AND_MEAN)
virdalon_windows_resources(bench-plain-window "Вирдалон" "bench-plain-window.exe")
add_library(bench-plain-carried INTERFACE)
file(GLOB VIRDALON_BENCH_PICTURES ${PROJECT_SOURCE_DIR}/assets/*.bmp
     ${PROJECT_SOURCE_DIR}/assets/icon-*.png ${PROJECT_SOURCE_DIR}/assets/icon.ico)
virdalon_win32_carry(bench-plain-carried ${VIRDALON_FONTS} ${VIRDALON_BENCH_PICTURES})
target_link_libraries(bench-plain-window PRIVATE bench-plain-carried)
add_dependencies(bench-races bench-plain-window)

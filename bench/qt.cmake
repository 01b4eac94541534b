# The Linux bench, included by bench/CMakeLists.txt: what a race costs, start-up and memory beside
# a bare Qt window and the same window written the plain Qt way, and race-sim against the plain
# model of the rules.
add_executable(bench-virdalon bench.cpp Options.h plain_loop.h plain_model.h)
target_link_libraries(bench-virdalon PRIVATE race-bench Qt6::Widgets virdalon::warnings)
# The plain model it races against is the tests' reference model and race-sim's tally.
target_include_directories(bench-virdalon PRIVATE ${PROJECT_SOURCE_DIR})

add_executable(bench-startup-probe startup_probe.cpp first_paint.h)
target_link_libraries(bench-startup-probe PRIVATE unit1 vcl-application Qt6::Widgets virdalon::warnings)

add_executable(bench-bare-window bare_window.cpp first_paint.h floor_races.h race_moments.h)
target_link_libraries(bench-bare-window PRIVATE Qt6::Widgets virdalon::warnings)
target_include_directories(bench-bare-window PRIVATE ${PROJECT_SOURCE_DIR})

# The same window written the plain Qt way, carrying the same files.
add_executable(bench-plain-window plain_window.cpp first_paint.h floor_races.h race_moments.h)
target_include_directories(bench-plain-window PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench-plain-window PRIVATE Qt6::Widgets virdalon::warnings)
add_library(bench-plain-carried INTERFACE)
file(GLOB VIRDALON_BENCH_PICTURES ${PROJECT_SOURCE_DIR}/assets/*.bmp
     ${PROJECT_SOURCE_DIR}/assets/icon-*.png ${PROJECT_SOURCE_DIR}/assets/icon.ico)
virdalon_qt_carry(bench-plain-carried bench ${VIRDALON_FONTS} ${VIRDALON_BENCH_PICTURES})
target_link_libraries(bench-plain-window PRIVATE bench-plain-carried)

add_dependencies(bench-virdalon bench-startup-probe bench-bare-window bench-plain-window race-sim)

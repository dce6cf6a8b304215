# The speed test's download loop on each console back end: one program that
# runs the 500000 / 9600 / modifier 3 download and reports steps per second
# (bench_speedprobe.sh runs it headless and on a pseudo-terminal).
add_executable(bench_speedprobe_download ${CMAKE_CURRENT_LIST_DIR}/speedprobe_download.cpp)
wirekin_set_options(bench_speedprobe_download)
target_link_libraries(bench_speedprobe_download PRIVATE speedprobe_core)

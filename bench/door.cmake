# Local ANSI interpreter throughput (run by bench/bench_ansi.sh).
add_executable(bench_ansi ${CMAKE_CURRENT_SOURCE_DIR}/bench_ansi.cpp)
wirekin_set_options(bench_ansi)
target_link_libraries(bench_ansi PRIVATE doorkit console common)
set_target_properties(bench_ansi PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

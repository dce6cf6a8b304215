# Bytes per second through the kit's comm front end and UART driver onto a
# socket line, beside a plain socket copy (bench_remote.sh runs it).
add_executable(bench_remote_throughput ${CMAKE_CURRENT_LIST_DIR}/remote_throughput.cpp)
wirekin_set_options(bench_remote_throughput)
target_link_libraries(bench_remote_throughput PRIVATE doorkit platform console common)

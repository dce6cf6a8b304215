# Bytes per second through the kit's comm front end and UART driver onto a
# socket line, beside a plain socket copy (bench_remote.sh runs it).
add_executable(bench_remote_throughput ${CMAKE_CURRENT_LIST_DIR}/remote_throughput.cpp)
wirekin_set_options(bench_remote_throughput)
target_link_libraries(bench_remote_throughput PRIVATE doorkit pc lines console common)

# One display file shown locally or through a driver to a TCP caller, for the
# remote share of output cost (bench_remote_share.sh runs it).
add_executable(bench_remote_share ${CMAKE_CURRENT_LIST_DIR}/remote_share.cpp)
wirekin_set_options(bench_remote_share)
target_link_libraries(bench_remote_share PRIVATE doorkit pc lines console common)

# A door idling at its menu with the status line kept (run by bench/bench_idle.sh).
add_executable(bench_idle_door ${CMAKE_CURRENT_SOURCE_DIR}/idle_door.cpp)
wirekin_set_options(bench_idle_door)
target_link_libraries(bench_idle_door PRIVATE doorkit console common)

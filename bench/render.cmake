# Bytes per frame of the console's renderer beside ncurses (run by bench/bench_render.sh).
find_library(WIREKIN_NCURSES_LIB NAMES ncursesw ncurses)
if(WIREKIN_NCURSES_LIB)
  add_executable(bench_render_bytes ${CMAKE_CURRENT_LIST_DIR}/render_bytes.cpp)
  wirekin_set_options(bench_render_bytes)
  target_include_directories(bench_render_bytes PRIVATE ${WIREKIN_TERM_INCLUDE})
  target_link_libraries(bench_render_bytes PRIVATE console common ${WIREKIN_NCURSES_LIB})
  set_target_properties(bench_render_bytes PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()

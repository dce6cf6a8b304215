# The installer's program search alone, for bench_annexer.sh.
if(TARGET annexer_core)
  add_executable(annexer_search_bench ${CMAKE_CURRENT_SOURCE_DIR}/annexer_search_bench.cpp)
  wirekin_set_options(annexer_search_bench)
  target_link_libraries(annexer_search_bench PRIVATE annexer_core)
  set_target_properties(annexer_search_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY
    ${CMAKE_BINARY_DIR}/bench)
endif()

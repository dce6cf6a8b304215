# A ,utf8 line's translation beside iconv(3) on the same bytes
# (bench_charset.sh runs it); needs Google Benchmark.
if(benchmark_FOUND)
  add_executable(bench_charset ${CMAKE_CURRENT_LIST_DIR}/charset_iconv.cpp)
  wirekin_set_options(bench_charset)
  target_link_libraries(bench_charset PRIVATE lines console common benchmark::benchmark)
endif()

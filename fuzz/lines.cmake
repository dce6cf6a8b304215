wirekin_fuzzer(fuzz_telnet ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_telnet.cpp lines console common)
wirekin_fuzzer(fuzz_utf8 ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_utf8.cpp lines console common)

wirekin_fuzzer(fuzz_telnet ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_telnet.cpp platform console common)

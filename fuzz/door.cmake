wirekin_fuzzer(fuzz_ansi ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_ansi.cpp doorkit console common)

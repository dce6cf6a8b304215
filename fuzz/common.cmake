# The shared ground under every program: text lines, DOS names, console keys,
# what an attached console sends.
wirekin_fuzzer(fuzz_text_lines ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_text_lines.cpp common)
wirekin_fuzzer(fuzz_dos_names ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_dos_names.cpp common)
wirekin_fuzzer(fuzz_keys ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_keys.cpp console)
wirekin_fuzzer(fuzz_attach ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_attach.cpp console)

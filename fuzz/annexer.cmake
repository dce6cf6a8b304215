wirekin_fuzzer(fuzz_setup_record ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_setup_record.cpp annexer_core)
wirekin_fuzzer(fuzz_uninstall ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_uninstall.cpp annexer_core)

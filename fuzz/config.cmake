# The configuration readers: control file, command line, drop files.
wirekin_fuzzer(fuzz_ctl ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_ctl.cpp doorkit)
wirekin_fuzzer(fuzz_cmdline ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_cmdline.cpp doorkit)
wirekin_fuzzer(fuzz_drop_text ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_drop_text.cpp doorkit)
wirekin_fuzzer(fuzz_drop_pcboard ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_drop_pcboard.cpp doorkit)

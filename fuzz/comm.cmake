# The comm drivers: the UART driver on the hardware model, and the two
# interrupt 14h stand-ins with the kit's routines against any answer.
wirekin_fuzzer(fuzz_uart ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_uart.cpp doorkit pc lines console common)
wirekin_fuzzer(fuzz_int14 ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_int14.cpp doorkit pc lines console common)

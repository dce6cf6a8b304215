# AddressSanitizer + UndefinedBehaviorSanitizer when WIREKIN_SANITIZE is on.
function(wirekin_set_sanitizers target)
  if(WIREKIN_SANITIZE)
    target_compile_options(${target} PUBLIC -fsanitize=address,undefined
      -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()

# Under WIREKIN_FUZZ every library is instrumented for libFuzzer as well.
if(WIREKIN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "WIREKIN_FUZZ needs clang (libFuzzer): configure with "
      "-DCMAKE_CXX_COMPILER=clang++; this compiler is ${CMAKE_CXX_COMPILER_ID}")
  endif()
  # Assertions stay on, so the fuzzers check the invariants from inside too.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -UNDEBUG)
  add_link_options(-fsanitize=address,undefined)
endif()

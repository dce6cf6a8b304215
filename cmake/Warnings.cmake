# Warnings are errors in every target.
function(wirekin_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
    -Wconversion -Wno-sign-conversion -Werror)
  # GCC 12 reports std::string copies at -O3 as overlapping memcpy (a known
  # false positive of its -Wrestrict), so Release builds would not build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

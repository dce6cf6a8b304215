# Run by CPack before it packs the staged files: the kit's static libraries
# lose their debug sections (their symbols stay, for linking), as the
# programs lose theirs by CPACK_STRIP_FILES. `cmake --install` keeps both.
file(GLOB_RECURSE archives "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.a")
foreach(archive ${archives})
  execute_process(COMMAND "${CPACK_WIREKIN_STRIP}" --strip-debug "${archive}"
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot strip ${archive}")
  endif()
endforeach()

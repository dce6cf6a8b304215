# One place for the options every target of the project gets.
include(Warnings)
include(Sanitizers)

function(wirekin_set_options target)
  wirekin_set_warnings(${target})
  wirekin_set_sanitizers(${target})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# A library made of every .cpp in the calling folder's listed subfolders.
function(wirekin_library name)
  set(sources)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  add_library(${name} STATIC ${sources})
  wirekin_set_options(${name})
endfunction()

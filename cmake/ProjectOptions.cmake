# One place for the options every target of the project gets.
include(Warnings)
include(Sanitizers)

function(wirekin_set_options target)
  wirekin_set_warnings(${target})
  wirekin_set_sanitizers(${target})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# The kit's layers, lowest first. Each layer's library is built against a
# view of the tree that holds only its own folder and the folders below it,
# so an include of a higher layer does not compile.
set(WIREKIN_LAYERS common console lines pc doorkit/comm doorkit/config doorkit/door)

# A layer's library: every .cpp of the layer's folder, seeing the layers up
# to its own through a folder of symbolic links in the build tree.
function(wirekin_layer_library name layer)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${layer}/*.cpp)
  add_library(${name} STATIC ${sources})
  wirekin_set_warnings(${name})
  wirekin_set_sanitizers(${name})
  set(view ${CMAKE_BINARY_DIR}/layer-views/${name})
  foreach(below ${WIREKIN_LAYERS})
    get_filename_component(parent ${view}/${below} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${below} ${view}/${below} SYMBOLIC)
    if(below STREQUAL layer)
      break()
    endif()
  endforeach()
  target_include_directories(${name} PUBLIC ${view})
endfunction()

# What `cmake --install` puts under the prefix: the five programs, the door
# kit (headers, static libraries, a CMake package and a pkg-config file), the
# man pages and the docs. Tests and benchmarks have no install rules.
include(CMakePackageConfigHelpers)

set(WIREKIN_KIT_LIBRARIES doorkit_door doorkit_config doorkit_comm pc lines console common)  # link order
foreach(lib ${WIREKIN_KIT_LIBRARIES})
  # Installed beside other software's libraries: a name of our own.
  set_target_properties(${lib} PROPERTIES OUTPUT_NAME wirekin_${lib})
endforeach()

install(TARGETS speedprobe annexer groupconv playerdel wirekin-attach RUNTIME DESTINATION bin)
install(TARGETS ${WIREKIN_KIT_LIBRARIES} ARCHIVE DESTINATION lib)

# Headers keep their paths below include/wirekin, so that the kit's own
# includes ("doorkit/door/door.h") resolve there as in the source tree.
install(FILES ${PROJECT_SOURCE_DIR}/include/wirekin/door.h DESTINATION include/wirekin)
foreach(dir common console lines pc doorkit)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}/ DESTINATION include/wirekin/${dir}
    FILES_MATCHING PATTERN "*.h")
endforeach()

set(WIREKIN_CMAKE_DIR lib/cmake/WirekinDoorKit)
configure_file(${CMAKE_CURRENT_LIST_DIR}/WirekinDoorKitConfig.cmake.in
  ${CMAKE_BINARY_DIR}/WirekinDoorKitConfig.cmake @ONLY)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/WirekinDoorKitConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/WirekinDoorKitConfig.cmake
  ${CMAKE_BINARY_DIR}/WirekinDoorKitConfigVersion.cmake DESTINATION ${WIREKIN_CMAKE_DIR})

configure_file(${CMAKE_CURRENT_LIST_DIR}/wirekin-doorkit.pc.in
  ${CMAKE_BINARY_DIR}/wirekin-doorkit.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/wirekin-doorkit.pc DESTINATION lib/pkgconfig)

file(GLOB WIREKIN_MAN1 CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.1)
file(GLOB WIREKIN_MAN5 CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.5)
install(FILES ${WIREKIN_MAN1} DESTINATION share/man/man1)
install(FILES ${WIREKIN_MAN5} DESTINATION share/man/man5)

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  ${PROJECT_SOURCE_DIR}/CHANGELOG.md DESTINATION share/doc/wirekin)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION share/doc/wirekin/docs
  FILES_MATCHING PATTERN "*.md")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/hello-door/
  DESTINATION share/doc/wirekin/examples/hello-door)

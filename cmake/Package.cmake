# `make package` (CPack): a Debian package of what `cmake --install` installs,
# under /usr; `make package_source`: a source tarball of the tree.
set(CPACK_PACKAGE_NAME wirekin)
set(CPACK_PACKAGE_VENDOR "Wirekin project")
set(CPACK_PACKAGE_CONTACT "Wirekin maintainers <wirekin@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "BBS door game companions (speedprobe, annexer, groupconv, playerdel, wirekin-attach) and their door kit")
set(CPACK_PACKAGE_DESCRIPTION
  "The sysop's tools of a BBS door game: speedprobe (download speed calibration, a door), annexer (installs add-on modules), groupconv and playerdel (game data tools), wirekin-attach (the sysop's console of a running door), with the door kit they are built on: headers, static libraries, a CMake package and a pkg-config file.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The programs' library dependencies (libc, libstdc++, libtinfo) from dpkg-shlibdeps;
# a door linked against the kit needs the terminfo development library.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libncurses-dev, pkg-config")
# The package carries no debug information: the programs are stripped, the
# static libraries keep their symbols but not their debug sections.
set(CPACK_STRIP_FILES ON)
set(CPACK_WIREKIN_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageStrip.cmake)

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME wirekin-${PROJECT_VERSION})
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/\\\\.git$" "/build[^/]*/" "__pycache__"
  "\\\\.pyc$" "/\\\\.pytest_cache/")
include(CPack)

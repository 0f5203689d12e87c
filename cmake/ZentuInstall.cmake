# What `cmake --install` puts where (GNUInstallDirs layout):
#   lib/libzentu-runtime.so.0   the runtime (ABI version 0), with the .so link for linking
#   lib/zentu/libzentu.so       the server library, loaded through the registry
#   include/zentu/              the public headers
#   lib/pkgconfig/zentu.pc, lib/cmake/Zentu/   for programs built against the runtime
#   bin/                        the tools
#   share/man/man1, man5        their manual pages and the registry file's
# and, when ZENTU_PYTHON_INSTALL_DIR is set (the Debian package), the Python
# module there.
include(CMakePackageConfigHelpers)

set(ZENTU_PYTHON_INSTALL_DIR "" CACHE STRING
    "Folder under the prefix for the Python module zentu (empty: leave it to pip)")

install(TARGETS zentu-runtime EXPORT ZentuTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev)
install(DIRECTORY include/zentu DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev
  FILES_MATCHING PATTERN "*.h")
install(FILES ${CMAKE_BINARY_DIR}/include/zentu/version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zentu COMPONENT dev)

install(TARGETS zentu LIBRARY DESTINATION ${ZENTU_SERVER_INSTALL_DIR} COMPONENT runtime)

set(zentu_programs zentu-simulator zentu-regsvr zentu-db zentu-notepad zentu-find zentu-upload)
foreach(program ${zentu_programs})
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
    install(FILES docs/man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
  endif()
endforeach()
install(FILES docs/man/zentu-registry.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5 COMPONENT runtime)

# CMake package: find_package(Zentu) -> Zentu::runtime.
set(zentu_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Zentu)
install(EXPORT ZentuTargets NAMESPACE Zentu:: DESTINATION ${zentu_cmake_dir} COMPONENT dev)
configure_package_config_file(cmake/ZentuConfig.cmake.in ${CMAKE_BINARY_DIR}/ZentuConfig.cmake
  INSTALL_DESTINATION ${zentu_cmake_dir} PATH_VARS ZENTU_SERVER_INSTALL_DIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/ZentuConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/ZentuConfig.cmake ${CMAKE_BINARY_DIR}/ZentuConfigVersion.cmake
  DESTINATION ${zentu_cmake_dir} COMPONENT dev)

# pkg-config: written when installing, so that it names the prefix installed
# into (cmake --install --prefix) rather than the one configured.
install(CODE "
  set(ZENTU_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(CMAKE_INSTALL_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(CMAKE_INSTALL_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(ZENTU_SERVER_INSTALL_DIR \"${ZENTU_SERVER_INSTALL_DIR}\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/cmake/zentu.pc.in\" \"${PROJECT_BINARY_DIR}/zentu.pc\" @ONLY)
  " COMPONENT dev)
install(FILES ${PROJECT_BINARY_DIR}/zentu.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

if(ZENTU_PYTHON_INSTALL_DIR)
  # The module's VERSION is a link to the project's; the file itself is installed.
  install(DIRECTORY clients/python/zentu DESTINATION ${ZENTU_PYTHON_INSTALL_DIR} COMPONENT python
    FILES_MATCHING PATTERN "*.py" PATTERN "__pycache__" EXCLUDE)
  install(FILES VERSION DESTINATION ${ZENTU_PYTHON_INSTALL_DIR}/zentu COMPONENT python)
endif()

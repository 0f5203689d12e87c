# zentu_add_test(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS l1 l2] [TIMEOUT s]
#                [PRIVATE_NETWORK] [DATABASE])
# Builds one GoogleTest executable and registers its cases with ctest.
# PRIVATE_NETWORK runs every case in a network namespace of its own with only
# loopback up (platform/testing/private_network.cpp): for tests that hand bad
# addresses to code that sends datagrams.
# DATABASE: the cases use a scratch database (platform/dataaccess/testing) and
# are registered a second time as "postgres.<case>" with the label "postgres",
# running on the PostgreSQL server that ZENTU_TEST_POSTGRES names; without one
# those cases are reported as skipped (tools/db/throwaway-postgres starts one).
include(GoogleTest)
function(zentu_add_test)
  cmake_parse_arguments(T "PRIVATE_NETWORK;DATABASE" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(T_PRIVATE_NETWORK)
    # gtest_discover_tests runs the emulator both to list and to run the cases.
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/tests/zentu-private-network)
    add_dependencies(${T_NAME} zentu-private-network)
  endif()
  if(NOT ZENTU_BUILD_TESTS)
    set_target_properties(${T_NAME} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # Where the sources and the build are, both as compile definitions and (the
  # build) in the environment of each case. gtest_discover_tests splits list
  # values, so the environment carries one variable only.
  target_compile_definitions(${T_NAME} PRIVATE ZENTU_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                               ZENTU_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set(props TIMEOUT ${T_TIMEOUT} ENVIRONMENT "ZENTU_BINARY_DIR=${CMAKE_BINARY_DIR}")
  # Every case carries its module's folder as a label ("sync", "platform/runtime"),
  # so a run can pick modules: ctest -L '^(sync|patrol)$'.
  file(RELATIVE_PATH module ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/tests$" "" module "${module}")
  list(APPEND T_LABELS ${module})
  list(APPEND props LABELS "${T_LABELS}")
  # ... and builds with its module's others: zentu_tests_sync, zentu_tests_platform_runtime.
  string(REPLACE "/" "_" group "zentu_tests_${module}")
  if(NOT TARGET ${group})
    add_custom_target(${group})
  endif()
  add_dependencies(${group} ${T_NAME})
  if(CMAKE_CROSSCOMPILING)
    # One ctest entry per program, run through the emulator (Wine): listing
    # the cases would start the emulator once more per program.
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES ${props})
  else()
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
  endif()
  # The scratch database behind db/testing/temp_database.h, for every test
  # program that may include it.
  if(TARGET zentu_dataaccess_testing)
    target_link_libraries(${T_NAME} PRIVATE zentu_dataaccess_testing)
  endif()
  if(T_DATABASE)
    target_sources(${T_NAME} PRIVATE $<TARGET_OBJECTS:zentu_test_provider_environment>)
    target_link_libraries(${T_NAME} PRIVATE zentu_dataaccess_testing)
    if(ZENTU_HAVE_POSTGRES)
      # The provider goes in through ENVIRONMENT_MODIFICATION, one entry, for
      # the reason above.
      gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 TEST_PREFIX "postgres."
        PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "ZENTU_BINARY_DIR=${CMAKE_BINARY_DIR}"
                   ENVIRONMENT_MODIFICATION "ZENTU_TEST_PROVIDER=set:postgresql"
                   LABELS "postgres" SKIP_REGULAR_EXPRESSION "no PostgreSQL server")
    endif()
  endif()
endfunction()

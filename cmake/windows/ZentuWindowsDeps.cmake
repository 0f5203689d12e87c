# What Debian does not ship for the Windows cross compiler, built here:
# SQLite from the amalgamation that fetch_sqlite.sh makes from Debian's source
# package (kept in the build folder, so it is made once), and GoogleTest from
# Debian's source folder. Both provide the targets the Linux build finds
# installed: SQLite::SQLite3, GTest::gtest, GTest::gtest_main.
set(ZENTU_SQLITE_DIR ${CMAKE_BINARY_DIR}/third_party/sqlite)
if(NOT EXISTS ${ZENTU_SQLITE_DIR}/sqlite3.c)
  message(STATUS "Making the SQLite amalgamation from Debian's source package")
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/fetch_sqlite.sh ${ZENTU_SQLITE_DIR}
                  RESULT_VARIABLE fetch_result)
  if(NOT fetch_result EQUAL 0)
    message(FATAL_ERROR "fetch_sqlite.sh failed (${fetch_result})")
  endif()
endif()
add_library(zentu_sqlite3 STATIC ${ZENTU_SQLITE_DIR}/sqlite3.c)
target_include_directories(zentu_sqlite3 SYSTEM PUBLIC ${ZENTU_SQLITE_DIR})
# The same options as Debian's libsqlite3: the engines rely on none of the rest.
target_compile_definitions(zentu_sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_ENABLE_COLUMN_METADATA=1
                                                 SQLITE_OMIT_LOAD_EXTENSION=1)
target_compile_options(zentu_sqlite3 PRIVATE -w -O2)
add_library(SQLite::SQLite3 ALIAS zentu_sqlite3)

set(ZENTU_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (Debian package googletest)")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${ZENTU_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/third_party/googletest EXCLUDE_FROM_ALL)
# (its own build defines GTest::gtest and GTest::gtest_main)

# mingw's C library declares localtime_r and the other reentrant POSIX time
# functions only on request.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS=200112L)

# Cross build for 64-bit Windows with Debian's mingw-w64 (POSIX thread model,
# so std::thread and std::mutex work as on Linux). Programs and the server
# library carry their runtime statically: nothing but system DLLs is needed
# beside zentu.dll. Test programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZENTU_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZENTU_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZENTU_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZENTU_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZENTU_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

find_program(ZENTU_WINE wine)
if(ZENTU_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZENTU_WINE})
endif()
find_program(ZENTU_CCACHE ccache)
if(ZENTU_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${ZENTU_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${ZENTU_CCACHE})
endif()

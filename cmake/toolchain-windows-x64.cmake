# Cross build of the 64-bit Windows console program with Debian's mingw-w64 toolchain.
# The posix flavour is the one whose libstdc++ has std::thread, std::mutex and std::condition_variable.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VANTOREL_CROSS_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VANTOREL_CROSS_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VANTOREL_CROSS_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VANTOREL_CROSS_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VANTOREL_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Lets ctest and try_run start the program; Debian installs the 64-bit loader outside PATH.
find_program(VANTOREL_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(VANTOREL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VANTOREL_WINE})
endif()

# 32-bit Windows with Debian's mingw-w64. The -posix compilers carry the
# complete C++ thread support that GoogleTest needs; everything links statically.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(FIO_MINGW_TARGET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${FIO_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FIO_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${FIO_MINGW_TARGET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${FIO_MINGW_TARGET} ${FIO_WIN32_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine, in the prefix that the test run sets up.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh)

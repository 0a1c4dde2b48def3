# 32-bit Windows with Debian's mingw-w64. The -posix compilers carry the
# complete C++ thread support that GoogleTest needs; everything links statically.
# The module alone links the runtime of the win32 thread model (Win32Target.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(FIO_MINGW_TARGET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${FIO_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FIO_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${FIO_MINGW_TARGET}-windres)
execute_process(COMMAND ${FIO_MINGW_TARGET}-gcc-win32 -print-libgcc-file-name
                OUTPUT_VARIABLE FIO_MODULE_LIBGCC OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
cmake_path(GET FIO_MODULE_LIBGCC PARENT_PATH FIO_MODULE_RUNTIME_DIR)

set(CMAKE_FIND_ROOT_PATH /usr/${FIO_MINGW_TARGET} ${FIO_WIN32_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine, in the prefix that the test run sets up.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh)

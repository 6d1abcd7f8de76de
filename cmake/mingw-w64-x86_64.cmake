# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64,
# zlib from libz-mingw-w64-dev). The POSIX threading flavour of the compiler
# gives std::thread; everything is linked statically, so the programs need no
# DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KESTA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KESTA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KESTA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KESTA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KESTA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Tests and tools run the programs under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# Cross-compiling the 32-bit Windows programs and DLL with Debian's i686
# mingw-w64 (posix threads).
# cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Doubles in the SSE2 registers, as on x86-64: with the x87 unit's default
# every intermediate result of a double expression is held in 80 bits, and
# the numbers of an answer would differ in the last digit from the 64-bit
# build's. long double stays the x87 unit's 80-bit type, the extended
# precision of the reading and the dimension lengths, as on x86-64.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
# One static executable with no DLL beside it but the system's own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# ctest runs the Windows test programs under wine (its 32-bit half, wine32).
find_program(M428_WINE NAMES wine)
if(M428_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${M428_WINE})
endif()

# Cross build for 64-bit Windows with Debian's MinGW-w64 (the POSIX-threads flavour):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The programs are linked statically, so kavo.exe needs no DLL beside it; the tests run
# under wine (see cmake/wine.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KAVO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KAVO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KAVO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KAVO_MINGW_TRIPLET}-windres)

# Libraries and headers come from the cross tree only; packages (GoogleTest built for MinGW
# in the build folder) may also be found where the build says.
set(CMAKE_FIND_ROOT_PATH /usr/${KAVO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

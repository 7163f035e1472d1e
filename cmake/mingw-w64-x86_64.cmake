# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (GCC, POSIX threads), for Qt itself and
# for the program. Libraries and packages are looked for only below the MinGW root and the prefixes
# named in the environment variable HALVRETON_WINDOWS_PREFIXES (the cross-built Qt, ...; a variable of
# the environment, so that CMake's own test builds see it too); programs (the host's Qt tools among
# them) on the build machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet} $ENV{HALVRETON_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

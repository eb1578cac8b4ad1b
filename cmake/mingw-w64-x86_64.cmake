# Cross-build for 64-bit Windows with Debian's mingw-w64. The posix-thread compilers, because
# the win32-thread ones have no std::mutex or std::thread in GCC 12. The C++ and GCC runtimes
# are linked in, so veltro.exe and the test programs run without any DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELTRO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELTRO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELTRO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELTRO_MINGW_TRIPLE}-windres)

# The libraries scripts/windows-deps built for Windows (Qt) come in through CMAKE_PREFIX_PATH,
# each folder a root of its own beside the compilers' one.
set(CMAKE_FIND_ROOT_PATH /usr/${VELTRO_MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static also takes winpthreads in, the one DLL the posix compilers would otherwise need.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs are started through Wine, both by ctest and by gtest's discovery.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

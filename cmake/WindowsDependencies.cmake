# The Windows build takes its libraries from the same Debian packages as the Linux one. CLI11 and
# nlohmann/json are headers only; xxHash is compiled into the program from its header; GoogleTest
# is built from the sources that libgtest-dev and libgmock-dev install. Their headers are reached
# through a folder of links, because adding /usr/include itself would put the Linux C library's
# headers in front of the Windows ones.
set(VELTRO_HOST_INCLUDE ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${VELTRO_HOST_INCLUDE})
foreach(header IN ITEMS CLI nlohmann xxhash.h)
  if(NOT EXISTS /usr/include/${header})
    message(FATAL_ERROR "/usr/include/${header} is missing: install libcli11-dev, nlohmann-json3-dev and libxxhash-dev")
  endif()
  file(CREATE_LINK /usr/include/${header} ${VELTRO_HOST_INCLUDE}/${header} SYMBOLIC)
endforeach()

add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${VELTRO_HOST_INCLUDE})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${VELTRO_HOST_INCLUDE})
add_library(PkgConfig::XXHASH INTERFACE IMPORTED)
target_include_directories(PkgConfig::XXHASH SYSTEM INTERFACE ${VELTRO_HOST_INCLUDE})
target_compile_definitions(PkgConfig::XXHASH INTERFACE XXH_INLINE_ALL)

if(VELTRO_BUILD_TESTS)
  if(NOT EXISTS /usr/src/googletest/CMakeLists.txt)
    message(FATAL_ERROR "/usr/src/googletest is missing: install libgtest-dev and libgmock-dev")
  endif()
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

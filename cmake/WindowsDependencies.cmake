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

# Mod archives: libarchive and the compression libraries it reads with (zlib, bzip2, liblzma),
# static, as scripts/windows-deps builds them for Windows from Debian's sources into its shared
# cache (scripts/build-windows runs it first). The target has the name the Linux build's
# pkg-config gives it.
# A new version or recipe there is a new cache folder: the build then looks again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/scripts/windows-deps)
execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/windows-deps --print-prefix zlib bzip2 xz libarchive
                OUTPUT_VARIABLE VELTRO_ARCHIVE_PREFIXES OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE deps_failed)
string(REPLACE "\n" ";" VELTRO_ARCHIVE_PREFIXES "${VELTRO_ARCHIVE_PREFIXES}")
set(archive_libraries_built TRUE)
foreach(prefix IN LISTS VELTRO_ARCHIVE_PREFIXES)
  if(NOT EXISTS ${prefix}/.veltro-built)
    set(archive_libraries_built FALSE)
  endif()
endforeach()
if(NOT deps_failed AND archive_libraries_built)
  list(GET VELTRO_ARCHIVE_PREFIXES 0 zlib)
  list(GET VELTRO_ARCHIVE_PREFIXES 1 bzip2)
  list(GET VELTRO_ARCHIVE_PREFIXES 2 xz)
  list(GET VELTRO_ARCHIVE_PREFIXES 3 libarchive)
  add_library(PkgConfig::LIBARCHIVE INTERFACE IMPORTED)
  target_include_directories(PkgConfig::LIBARCHIVE SYSTEM INTERFACE ${libarchive}/include)
  target_compile_definitions(PkgConfig::LIBARCHIVE INTERFACE LIBARCHIVE_STATIC)
  # In link order: libarchive before what it calls; bcrypt is Windows' own (its hashes).
  target_link_libraries(PkgConfig::LIBARCHIVE INTERFACE ${libarchive}/lib/libarchive.a ${xz}/lib/liblzma.a
                        ${bzip2}/lib/libbz2.a ${zlib}/lib/libz.a bcrypt)
  # zlib itself: a gzip file's data is decompressed by it, so its checksum is checked.
  add_library(PkgConfig::ZLIB INTERFACE IMPORTED)
  target_include_directories(PkgConfig::ZLIB SYSTEM INTERFACE ${zlib}/include)
  target_link_libraries(PkgConfig::ZLIB INTERFACE ${zlib}/lib/libz.a)
else()
  message(STATUS "libarchive for Windows is not built (scripts/windows-deps libarchive)")
endif()

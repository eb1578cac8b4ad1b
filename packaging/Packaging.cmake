# What scripts/package makes of a build: on Windows a zip to unpack anywhere, on Linux a Debian
# package.
set(CPACK_PACKAGE_NAME veltro-installer)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Veltro Installer")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # veltro.exe and the README's Windows section, as README.txt with Windows' line ends, in a
  # folder named like the zip.
  set(readme ${PROJECT_SOURCE_DIR}/README.md)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${readme})
  file(READ ${readme} text)
  string(FIND "${text}" "\n## Windows\n" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "README.md has no \"## Windows\" section for the Windows zip")
  endif()
  math(EXPR start "${start} + 1")
  string(SUBSTRING "${text}" ${start} -1 text)
  # The section ends where the next section of its level begins (its own ### parts stay).
  string(FIND "${text}" "\n## " end)
  if(NOT end EQUAL -1)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${text}" 0 ${end} text)
  endif()
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${CMAKE_BINARY_DIR}/packaging/README.txt "${text}")
  install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt DESTINATION ${VELTRO_INSTALL_DATADIR})

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME veltro-${PROJECT_VERSION}-windows-x64)
  include(CPack)
  return()
endif()

# The Debian package: what `cmake --install` lays out, under /usr, with the
# dependencies dpkg-shlibdeps finds for the executables. The desktop's own packages rebuild their
# caches (menu entries, file types, icons) through their triggers, so the package needs no
# scripts of its own.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_CONTACT "Veltro Installer developers <veltro-installer@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "installs Veltro add-on packages into Star Trek: Bridge Commander")
set(CPACK_PACKAGE_DESCRIPTION "Veltro Installer writes .Veltro add-on packages into a Star Trek: Bridge \
Commander game folder (a Wine install on Linux), registers their ships in the game's string tables \
and keeps every install undoable. It brings a desktop program (veltro-installer) and a command \
(veltro).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The look's fonts, and the tools the program refreshes the user's desktop caches with.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-comic-neue, fonts-liberation, shared-mime-info, desktop-file-utils")
include(CPack)

# The Debian package (scripts/package): what `cmake --install` lays out, under /usr, with the
# dependencies dpkg-shlibdeps finds for the executables. The desktop's own packages rebuild their
# caches (menu entries, file types, icons) through their triggers, so the package needs no
# scripts of its own.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veltro-installer)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Veltro Installer")
set(CPACK_PACKAGE_CONTACT "Veltro Installer developers <veltro-installer@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "installs Veltro add-on packages into Star Trek: Bridge Commander")
set(CPACK_PACKAGE_DESCRIPTION "Veltro Installer writes .Veltro add-on packages into a Star Trek: Bridge \
Commander game folder (a Wine install on Linux), registers their ships in the game's string tables \
and keeps every install undoable. It brings a desktop program (veltro-installer) and a command \
(veltro).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The look's fonts, and the tools the program refreshes the user's desktop caches with.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-comic-neue, fonts-liberation, shared-mime-info, desktop-file-utils")
include(CPack)

#pragma once

#include "helpers/FileTypeAssociation.h"
#include "platform/ProcessRunner.h"

#include <filesystem>
#include <string>
#include <string_view>

// What a Linux desktop reads instead of HKEY_CLASSES_ROOT: a shared-mime-info package that
// names the type, a desktop entry that opens it, and the default-handler line in mimeapps.list.
namespace veltro {

inline constexpr std::string_view kPackageMimeType = "application/x-veltro-package";
inline constexpr std::string_view kDesktopEntryId = "veltro-installer.desktop";
inline constexpr std::string_view kDesktopEntryName = "Veltro Installer";

// $XDG_DATA_HOME/mime/packages/veltro-installer.xml: every "*" + Extension, in any case, is of
// kPackageMimeType, described by the record's Description.
std::filesystem::path mimePackageFile();
std::string mimePackageXml(const FileTypeRecord& record);

// $XDG_DATA_HOME/applications/veltro-installer.desktop: "Veltro Installer", started as
// `<executable> %f`, handling kPackageMimeType, shown with `icon` (a theme icon's name or a
// picture's full path; none when empty). The package installs the same entry system-wide, with
// the executable and the icon by their names.
std::filesystem::path desktopEntryFile();
std::string desktopEntry(const std::filesystem::path& executable, std::string_view icon = {});

// One argument of a desktop entry's Exec line: quoted when it holds a reserved character, with
// the quoting escapes, the escape of "%" and the escapes of a string value applied.
std::string desktopExecArgument(std::string_view argument);

// $XDG_CONFIG_HOME/mimeapps.list.
std::filesystem::path mimeAppsListFile();
// The list's text with `desktopId` first in the [Default Applications] line of `mimeType`
// (handlers already listed there stay behind it); the section or the line is added when
// missing. Every other line comes back byte for byte.
std::string withDefaultApplication(std::string_view mimeAppsList, std::string_view mimeType,
                                   std::string_view desktopId);

// Writes the three files where their bytes differ from what is there (each replaced at once,
// through a symbolic link to its target), then refreshes the desktop's caches with
// update-mime-database / update-desktop-database when the tools are present. Raises
// std::system_error when a file cannot be written.
void writeDesktopFileType(const FileTypeRecord& record, const std::filesystem::path& executable,
                          ProcessRunner& runner, std::string_view icon = {});

} // namespace veltro

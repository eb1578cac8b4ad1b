#pragma once

#include "platform/ProcessRunner.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Ties package files to this program, so that opening one in the file manager starts the
// program with the package's path on its command line (which installs it).
namespace veltro {

// One file type as the shell's file-type registry describes it.
struct FileTypeRecord {
    std::string Extension;   // beginning with "."
    std::string ClassName;
    std::string Description;
    std::string ContentType; // may be empty: then no "Content Type" value is written
    std::vector<std::string> Verbs;
    std::vector<std::string> VerbCommands; // one per verb
    std::string DefaultIcon; // the type's picture for the file manager; may be empty: then none is written
};

// "\"<executable>\" \"%1\"": the shell replaces %1 with the opened file's full path, so the
// program receives that path in double quotes, blanks and all.
std::string packageOpenCommand(std::string_view executablePath);

// The package type (".Veltro", class "Veltro") opened by the executable at executablePath and
// shown with the picture at iconPath (none when empty).
FileTypeRecord packageFileTypeRecord(std::string_view executablePath, std::string_view iconPath = {});

// Writes the type's keys under HKEY_CLASSES_ROOT (which is the per-user
// HKEY_CURRENT_USER\Software\Classes: no administrator rights needed). Keys are created when
// missing, values replaced, everything else under the keys left as it is; "DefaultIcon" under
// the class is written when the record has an icon. The result of every
// registry call is ignored: where the user may not write, nothing happens.
void WriteFileTypeKeys(const FileTypeRecord& record);

// Registers the package type for the program running now, at every start, so the association
// follows the program when its folder moves. Never fails and reports nothing. The type shows
// the program's picture when its folder has one: on Windows the icon file Explorer reads, elsewhere
// the menu icon, and there the same record is also made what the desktop reads (see
// DesktopFileType.h).
void RegisterPackageFileType();
// The same for a given executable, running the desktop's database tools through `runner`.
void RegisterPackageFileType(const std::filesystem::path& executable, ProcessRunner& runner);

} // namespace veltro

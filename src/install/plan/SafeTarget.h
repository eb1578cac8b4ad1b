#pragma once

#include "install/source/PackageFile.h"

#include <optional>
#include <string>
#include <string_view>

// Target paths and ship ids come from mod sources, that is from whoever made the mod. They are
// glued to the game or program folder as texts, so a hostile one could climb out of that folder
// or name a device. These checks refuse every form that could leave the base folder on Windows,
// under Wine or natively.
namespace veltro::install {

// Why the package's relative path (UTF-8, "\folder\file") would leave its base folder or is
// otherwise not a plain file path below it; nothing when it is safe to append to the base
// folder. The path must begin with one backslash; forward slashes count as separators too.
std::optional<std::string> unsafeTargetReason(std::string_view relativePath);

// The same for a path an install record names in the game: also an install's documents, the one
// thing an install keeps in \Veltro\ (\Veltro\docs\<name>\<file>, and those folders).
std::optional<std::string> unsafeRecordedTargetReason(std::string_view relativePath);

// Why `name` cannot be one file name in a folder on every system the game folder is used from.
std::optional<std::string> unsafeNameReason(std::string_view name);

// The same for a ship id, which becomes one file name in the ShipTGLs folder.
std::optional<std::string> unsafeShipIdReason(std::string_view shipId);

// Why a package entry must not be written; nothing when it may. An ordinary file must be a safe
// path below the game folder; a ship table must be "\ShipTGLs\" + a safe id + ".TGL", so that it
// lands in the ShipTGLs folder and is the very file that gets registered.
std::optional<std::string> refusalReason(const PackageEntry& entry);

// The longest file or folder name Windows and the usual file systems take, in characters.
inline constexpr std::size_t kLongestName = 255;

// Whether `text` is UTF-8 throughout (a name from an archive may be any bytes).
bool isUtf8Text(std::string_view text);

// A name from a package as it may be shown on a screen or a terminal: control characters (which
// a terminal would obey) and bytes that are no part of UTF-8 text become \xNN, everything else
// stays.
std::string printableName(std::string_view name);

// Why a game file cannot be written where it goes, as the check and the install both say it: a
// folder stands there, or a file stands where a folder on its way has to be (named by `folder`).
inline constexpr const char* kFolderInTheWay = "a folder stands where the file would go";
std::string fileOnTheWayReason(std::string_view folder);

// The critical message that tells the user an entry was refused, naming it and why.
std::string refusalMessage(const PackageEntry& entry, const std::string& reason);
// The same before anything is installed: the entry "would be refused".
std::string foreseenRefusalMessage(const PackageEntry& entry, const std::string& reason);

} // namespace veltro::install

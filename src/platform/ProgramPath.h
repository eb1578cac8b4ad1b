#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace veltro {

// The file this program runs from, with links resolved: what the desktop must start to run it
// again. Empty when the system cannot tell.
std::filesystem::path currentExecutablePath();

// The program's own folders, as the program's path texts (backslashed parts are appended to
// them). A build tree or a folder the program was unpacked into is both; an installed copy reads
// from its installed data folder and writes into the player's own folder.
struct ProgramFolders {
    std::string data;      // what the program reads: Gfx, Sfx, its Foundation copy
    std::string writable;  // what it writes: ShipTGLs lies in it; a player's own Foundation may too

    ProgramFolders() = default;
    // One folder for both (a build tree, a portable copy, a folder named on the command line).
    ProgramFolders(std::string folder) : data(folder), writable(std::move(folder)) {}
    ProgramFolders(std::string dataFolder, std::string writableFolder)
        : data(std::move(dataFolder)), writable(std::move(writableFolder)) {}
    bool operator==(const ProgramFolders&) const = default;
};

// The player's own folder of the program: $XDG_DATA_HOME/veltro-installer (Windows:
// %LOCALAPPDATA%\Veltro Installer).
std::filesystem::path userProgramFolder();

// Whether the program may write into `folder`. A folder without any write permission counts as
// read-only even for root, as read-only files do for the file functions.
bool folderTakesWrites(const std::filesystem::path& folder);

// Where the program whose executable lies in `executableFolder` finds its data and writes:
//   - its data beside itself (a Gfx, Sfx, Foundation or ShipTGLs folder there): that folder, which
//     it also writes into unless `takesWrites` says it cannot (a read-only copy), then the
//     player's own folder;
//   - else the installed data folder (<prefix>/share/veltro-installer beside <prefix>/bin): the
//     package manager owns it and every user shares it, so the program always writes into the
//     player's own folder, even when it could write there;
//   - else its own folder, where the core-file check then reports what is missing.
ProgramFolders locateProgramFolders(const std::filesystem::path& executableFolder,
                                    const std::function<bool(const std::filesystem::path&)>& takesWrites = folderTakesWrites);
// The same for the program running now; every program of the build asks this.
ProgramFolders locateProgramFolders();

} // namespace veltro

#pragma once

#include "install/PackagePlan.h"
#include "tgl/TGLFile.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace veltro {
class NativePathResolver;
}

// A dry run of the install: the package's plan held against the game as it is, without writing
// anything and without taking the game's lock. It says for each target what the install would
// do with it and for each ship what registration would do.
namespace veltro::install {

enum class TargetState {
    Unchecked,  // no game folder to hold it against
    New,        // nothing is there yet
    Replaces,   // an existing file would be replaced (after the overwrite question)
    Identical,  // the game holds exactly what the install would write
    Empty,      // an empty section: the install writes no file
    Refused,    // the install's target rules refuse it (reason)
    Fails,      // the install would fail to write it (reason)
    LeftOut,    // an archive's entry outside its game root: not installed
};

enum class ShipState {
    Valid,              // no game folder to hold it against; the table holds its three entries
    New,                // not registered in the game yet
    AlreadyRegistered,  // registered; its entries would be replaced
    TableInvalid,       // registration would refuse the ship's table (reason, naming what is wrong)
    CannotRegister,     // one of the game's tables cannot be read (reason)
};

struct CheckedTarget {
    PackageEntry entry;
    TargetState state = TargetState::Unchecked;
    std::optional<ShipState> ship;  // ship tables that the target rules allow
    std::string reason;             // for Refused, Fails, TableInvalid, CannotRegister
};

struct PackageCheck {
    std::string path;
    // Why nothing (or not everything) of the package would be installed: it cannot be read, its
    // layout is wrong, or its cut breaks off (after the listed targets).
    std::optional<std::string> problem;
    std::vector<CheckedTarget> targets;

    // False when the install would fail or refuse anything.
    bool installable() const;
};

struct CheckFolders {
    std::string gamePath;       // empty: the package is checked on its own
    std::string programFolder;  // holds ShipTGLs (the program's writable folder)
    // The variant of an archive that holds several (the name of its folder).
    std::optional<std::string> variant{};
};

class InstallCheck {
public:
    explicit InstallCheck(CheckFolders folders);
    ~InstallCheck();

    // A package or an archive, told apart by its content.
    PackageCheck check(const std::string& packagePath);
    // Whether the game holds the plugin framework that ship packages rely on; nothing without a
    // game folder.
    std::optional<bool> frameworkPresent() const;
    const CheckFolders& folders() const noexcept { return folders_; }

private:
    PackageCheck checkArchive(const std::string& path);
    void checkGameFile(CheckedTarget& target);
    // Archive entries of the size of the file they would replace: identical when their bytes
    // are, read in one more pass over the archive.
    void compareWithArchive(const std::string& path, std::vector<CheckedTarget*>& sameSize);
    void checkShip(CheckedTarget& target, const PlannedEntry& planned);
    // The game's two tables, read once as registration reads them; false when one cannot be
    // read (tablesUnreadable_ says which and why).
    bool readGameTables();

    CheckFolders folders_;
    std::unique_ptr<NativePathResolver> resolver_;
    std::unique_ptr<tgl::TGLFile> ships_;
    bool tablesRead_ = false;
    std::string tablesUnreadable_;
    enum class FolderState { Folder, File, Missing };
    std::unordered_map<std::filesystem::path::string_type, FolderState> folderStates_;
    std::string existing_;  // the game file being compared, its memory reused
};

} // namespace veltro::install

#pragma once

#include "install/plan/SourcePlan.h"
#include "install/records/ChangeKey.h"
#include "tgl/TGLFile.h"

#include <string_view>
#include <unordered_set>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace veltro {
class NativePathResolver;
}

// A dry run of the install: a source's plan held against the game as it is, without writing
// anything and without taking the game's lock. It says for each target what the install would
// do with it and for each ship what registration would do.
namespace veltro::install {

// The game as the sources checked so far in one run would leave it. The install writes a run's
// sources one after the other, so a later one meets what an earlier one wrote: a check of the
// run must judge it the same way, or a file that two of them write shows as new twice.
class EarlierSources {
public:
    // What an earlier source leaves at a game target; nullptr when none writes it.
    const FileFingerprint* fileAt(std::string_view target) const;
    // Whether an earlier source makes the game folder (a target text, "\scripts\Custom").
    bool makesFolder(std::string_view folder) const;
    // The ship table an earlier source leaves in ShipTGLs; nullptr when none writes one.
    const ShipEntries* shipTable(const std::string& id) const;
    // Whether an earlier source registers the ship.
    bool registers(const ShipEntries& ship) const;

    // A game file the source writes, and the folders on its way.
    void wrote(std::string_view target, FileFingerprint written);
    void wroteShipTable(const std::string& id, const ShipEntries& ship);
    void registered(const ShipEntries& ship);

private:
    std::unordered_map<ChangeKey, FileFingerprint, ChangeKeyHash> files_;
    std::unordered_set<ChangeKey, ChangeKeyHash> folders_;
    std::unordered_map<std::string, ShipEntries> shipTables_;
    std::unordered_set<std::u16string> ships_;  // name entries, folded
};

enum class TargetState {
    Unchecked,  // no game folder to hold it against
    New,        // nothing is there yet
    Replaces,   // an existing file would be replaced (after the overwrite question)
    Identical,  // the game holds exactly what the install would write
    Empty,      // an empty section: the install writes no file
    Refused,    // the install's target rules refuse it (reason)
    Fails,      // the install would fail to write it (reason)
    LeftOut,    // an archive's entry outside its game root: not installed
    Document,   // a mod's own document, kept with its install in \Veltro\docs\<name>\ (the target)
    Removed,    // written by the install the source replaces (owner), which the source does not have: undone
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
    std::string reason;             // for Refused, Fails, TableInvalid, CannotRegister; why LeftOut
    std::string note;               // what else writing it does (it replaces one of the game's tables)
    std::optional<TargetThroughLink> through;  // a game file written through a link out of the game
    // A script that replaces one: the game's compiled copies of the script there now, which the
    // game compiles anew after the install.
    std::size_t compiledCopies = 0;
    // Replaces: the installed Veltro whose file, unchanged, it replaces; Removed: the one replaced.
    std::string owner{};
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
    // The installed Veltro of another name that the source would take the place of.
    std::string replaces{};
};

class InstallCheck {
public:
    explicit InstallCheck(CheckFolders folders);
    ~InstallCheck();

    // Checks a package, an archive or a folder (told apart by its content) against the game as the sources
    // checked before by this object would leave it (see EarlierSources).
    PackageCheck check(const std::string& path);
    // Whether the game holds the plugin framework that ship packages rely on; nothing without a
    // game folder.
    std::optional<bool> frameworkPresent() const;
    const CheckFolders& folders() const noexcept { return folders_; }

private:
    // One entry of either kind; an exact entry (an archive's) is known by its size until written.
    CheckedTarget checkEntry(const PlannedEntry& planned);
    void checkGameFile(CheckedTarget& target);
    // Whether the game file at the target holds `data` (of the file's size) byte for byte.
    bool compareWithGame(const CheckedTarget& target, const std::function<std::string_view()>& data);
    void checkShip(CheckedTarget& target, const PlannedEntry& planned);
    // The game's two tables, read once as registration reads them; false when one cannot be
    // read (tablesUnreadable_ says which and why).
    bool readGameTables();
    // A game table the target replaces: what that does to the ships registered in the old one.
    void checkTableReplacement(CheckedTarget& target, TglTable table);
    // The installed Veltro that wrote the file the target replaces, when it is unchanged.
    void noteOwner(CheckedTarget& target);
    // With `replaces`: what the replaced install wrote that the source does not have.
    void listReplaced(PackageCheck& result);
    // The game's installed records, read once (without the lock: a check changes nothing).
    std::vector<const InstallRecord*> installedRecords();

    CheckFolders folders_;
    EarlierSources earlier_;
    ThroughLinks throughLinks_;
    std::unique_ptr<NativePathResolver> resolver_;
    std::unique_ptr<tgl::TGLFile> ships_;
    bool tablesRead_ = false;
    std::string tablesUnreadable_;
    enum class FolderState { Folder, File, Missing };
    std::unordered_map<std::filesystem::path::string_type, FolderState> folderStates_;
    std::string existing_;  // the game file being compared, its memory reused
    std::optional<std::vector<InstallRecord>> installed_;  // read on first need
};

} // namespace veltro::install

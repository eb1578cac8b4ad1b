#pragma once

#include "install/apply/InstallerHost.h"
#include "install/apply/ShipRegistration.h"
#include "install/plan/SourcePlan.h"
#include "platform/ProgramPath.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <string>
#include <vector>

namespace veltro {
class NativePathResolver;
}
namespace veltro::install {
class GameSession;
class RecordedInstall;
struct PlannedEntry;
struct SourcePlan;
class ArchiveReader;
}

// Installs mod sources (packages, archives, folders) into the game: each ordinary file into the
// game folder (asking before it replaces one), each ship table into the ShipTGLs folder of the
// program's writable folder and then into the game's string tables. The screen and the command
// line both run this; the check (plan/InstallCheck.h) judges a source by the same plan.
namespace veltro::install {

inline constexpr const char* kExtractError = "An Error Occured while trying to extract!";
// The extract error, then "  Reason: " and what broke the install (the cut's own description).
std::string extractErrorMessage(const std::string& cause);

// The name patterns of the installer's file list ("*.Veltro", then the archives players get
// mods in when this build reads archives); matched without regard to letter case.
std::vector<std::string> sourceFilePatterns();

// The question before a file of the game is replaced: the file by its path in the game, and the
// Veltro whose file would take its place.
// `owner`: the installed Veltro that wrote the file there, when it is unchanged.
std::string overwriteQuestion(const std::string& targetPath, const std::string& veltro, const std::string& owner = {});

// The one question put over the list of an archive's variants: "Archive "Bridge Pack" holds 2
// variants of the mod: "Option A" and "Option B".  Which one would you like to install???"
std::string variantQuestion(const std::string& archiveName, const std::vector<std::string>& variants);
// Said when none of the variants of the source named `title` was chosen: "None of the 2 variants
// of "Bridge Pack" was chosen, so nothing of it was installed."
std::string noVariantChosenMessage(const std::string& title, std::size_t variants);

// The installed Veltro that `name` is another version of: the same name but for a version at
// the end ("Fleet Mod 1.2" for "Fleet Mod v1.3"; the letter case aside); nothing when there is none.
std::optional<std::string> otherVersionOf(const std::string& name, const std::vector<const InstallRecord*>& installed);
// "Replace Veltro "Fleet Mod 1.2" with it?"
std::string replaceVersionQuestion(const std::string& installed);

// One entry of the package list as the screen shows it.
struct PackageListEntry {
    std::string folder;  // the list's folder, without a closing backslash
    std::string name;    // the file name, "Galaxy.Veltro"
    bool selected = false;
};

// What a player dropped on the window, sorted: the mod sources (packages, archives, folders) as
// one selection, and for each other item what the assistant says of it.
struct DroppedItems {
    std::vector<PackageListEntry> sources;
    std::vector<std::string> leftOut;  // ""notes.txt" is neither a Veltro, a mod archive nor a mod's folder: left out."
};
DroppedItems sortDroppedItems(const std::vector<std::string>& paths);

// Whether the open folder of the installer's lists is a mod unpacked: its game folders (scripts,
// data, sfx) stand in it or in a folder in it, and it is not the game's own folder, in it or
// around it.
bool looksLikeModFolder(const std::string& folder, const std::string& gamePath);
// The question before the open folder is installed as a Veltro.
std::string installFolderQuestion(const std::string& folderName);

struct PackageOutcome {
    std::string path;
    std::size_t filesWritten = 0;
    std::size_t filesSkipped = 0;     // the user kept the existing file
    std::size_t filesFailed = 0;      // refused, not written, or not registered
    std::size_t shipsRegistered = 0;
    bool cutCompleted = false;        // false: the package broke off with the extract error
    std::vector<std::string> leftOut{};  // an archive's entries outside its game root, as it names them
    std::vector<std::string> leftOutWhy{};  // why each of them was left out ("outside its game folders")
    std::vector<TargetThroughLink> throughLinks{};  // files written through a link out of the game
    std::optional<std::string> replaced{};  // the earlier install of that name, which this one replaced
    std::optional<std::string> notInstalled{};  // why nothing (or not all) of it went in, when said so
    std::optional<std::string> variant{};       // of an archive that holds several: the one chosen
};

struct InstallSummary {
    std::vector<PackageOutcome> packages;  // the packages that were started, in list order
    bool extractError = false;
    std::size_t selected = 0;  // the packages the run was asked to install
    // Every selected package was installed completely (files the user chose to keep aside).
    bool everythingInstalled() const;
};

// Said at the end of a run of several packages when any of them did not go in whole: how many
// did, and why each other one did not ("1 of 2 Veltros were installed; "Broken Mod.zip": ...").
std::optional<std::string> runSumMessage(const InstallSummary& summary);

// When a run's ships go into the game's tables (one load and one write of each table a time).
enum class ShipBatch {
    PerPackage,  // at the end of each package, so its result is said before the next one's questions
    WholeRun,    // once for the whole run; every package's result is said after it
};

// Where the work happens.
struct InstallerSetup {
    std::string gamePath;
    ProgramFolders program;  // its sounds; the ShipTGLs folder the ship tables go to
    std::int32_t readChunkSize = kDefaultReadChunkSize;
    ShipBatch shipBatch = ShipBatch::PerPackage;
    // An installed Veltro of another name that the source takes the place of (a new version of a
    // mod): what only the old one wrote is undone, and the new one's record keeps what stood before it.
    std::string replaces{};
    // Ask before a source whose name differs from an installed Veltro's only by the version at
    // its end ("Fleet Mod v1.3", "Fleet Mod 1.2") whether it takes that one's place.
    bool offerToReplaceOlderVersions = false;
};

class PackageInstaller {
public:
    PackageInstaller(InstallerSetup setup, InstallerHost& host);
    ~PackageInstaller();

    // The installer screen's Install action over its whole package list.
    InstallSummary InstallSelectedPackages(const std::vector<PackageListEntry>& entries);

    // Creates GamePath + the first k bytes of the target for every backslash from the second
    // byte on, outermost first; failures (the folder exists) are ignored.
    void CreateTargetFolders(const std::string& targetPath);

private:
    struct Installing;
    struct PendingShip;

    // One source of the selection: read, planned (an archive or a folder is refused whole before
    // anything is written when anything in it is refused), then its files written in the source's
    // order. A failure on the way takes back what an archive or a folder wrote; a package keeps
    // what it wrote before it broke.
    void installSource(const PackageListEntry& entry, std::size_t listSize, std::size_t outcome);
    // The first of the archive's game targets with a file on its way (where a folder has to be),
    // with why; judged as the check judges it, before anything is written. A folder where the
    // file itself goes is found by the record's plan.
    std::optional<std::string> fileOnTheWay(const SourcePlan& plan);
    // Takes an archive's install back whole, by the record in memory (the one on disk may be older,
    // or unwritable on a full disk): what it wrote goes, what it replaced comes back, and the
    // install it was to replace is the installed one again.
    void takeBack(Installing& package);
    void installShipTable(Installing& package, std::optional<std::size_t> change, const PlannedEntry& planned);
    // `tableBytes`: what to write instead of the section, for a file that replaces a game table;
    // `content` gives the file's bytes block by block when they are not in the entry.
    void installGameFile(Installing& package, std::optional<std::size_t> change, const PackageEntry& entry,
                         const std::optional<std::string>& tableBytes,
                         const std::function<std::string_view()>& content = {});
    // Registers the waiting ships with one load and one write of each table, then finishes and
    // reports their packages.
    void registerPendingShips();
    void finishPackage(Installing& package);
    void sound(const char* file, std::uint32_t flags);

    InstallerSetup setup_;
    InstallerHost& host_;
    Answer lastAnswer_ = Answer::None;
    InstallSummary* summary_ = nullptr;  // of the run under way
    GameSession* session_ = nullptr;
    NativePathResolver* resolver_ = nullptr;
    std::unordered_set<std::string> ensuredFolders_;  // folder texts already made in this install
    ThroughLinks throughLinks_{std::string()};  // for the game, anew for each install (it holds the lock)
    std::vector<std::unique_ptr<Installing>> unfinished_;  // packages whose ships wait for the tables
};

} // namespace veltro::install

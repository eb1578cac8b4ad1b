#pragma once

#include "install/apply/ShipRegistration.h"
#include "install/source/PackageFile.h"
#include "platform/ContentHash.h"
#include "platform/Error.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// What installing a source would do, decided before anything is written: its entries (a
// package's cut sections, an archive's or a folder's files), each target refused or allowed by the
// installer's target rules, and each ship table read the way registration will read it. The
// install carries the plan out; a check shows it. A package is planned here; archives and folders
// in ArchivePlan.h.
namespace veltro::install {

struct PlannedEntry {
    PackageEntry entry;
    // Why the entry must not be written; nothing when it may.
    std::optional<std::string> refusal;
    // Ship tables that may be written, from a section that is not empty: the three entries
    // registration will copy, or why it will refuse the table (the error registration reports).
    std::optional<ShipEntries> ship;
    std::optional<Error> shipError;
};

// An entry of a source that is not installed: outside the game root, or something no mod means
// to install wherever it stands.
struct LeftOutEntry {
    std::size_t index = 0;  // its place among the source's entries, from 0
    std::string path;       // as the source gives it
    std::uint64_t size = 0;
    std::string why = "outside its game folders";
};

// What installing a source would write, whatever kind of source it is.
struct SourcePlan {
    std::vector<PlannedEntry> entries;  // in the source's order
    std::vector<std::size_t> sourceIndex;  // the source's entry of each planned entry
    // The most bytes each planned entry may give: what it declares, or what the size limit
    // leaves for one that declares nothing. Writing stops at an entry that gives more.
    std::vector<std::uint64_t> byteLimit;
    std::vector<LeftOutEntry> leftOut;
    std::uint64_t totalBytes = 0;  // of what is installed
    std::string root;              // the game root inside an archive or a folder ("Mod/", or "")
    // A folder's files as the listing saw them: one that changes before it has been copied fails
    // the install.
    std::vector<std::optional<std::int64_t>> modified;
    // A package's cut broke off behind the last entry; the entries before it are installed all the same.
    std::optional<Error> cutError;
    // Why a package's layout is wrong as a whole although it could be cut (its header is not
    // followed by a blank line, so its target list is cut from garbage); nothing when it is right.
    std::optional<std::string> layoutProblem;

    bool anythingRefused() const;
};

// The bases the targets are appended to, for the length limits of the system.
struct PlanFolders {
    std::string gamePath;       // ordinary files
    std::string programFolder;  // ship tables (their targets begin with \ShipTGLs\)
};

// "The package <path> is empty or cannot be read."
std::string unreadablePackageMessage(const std::string& path);

// Why the package's layout is wrong as a whole: its header is not followed by a blank line, so
// its target list would be cut from garbage. Nothing when it is right.
std::optional<std::string> packageLayoutProblem(std::string_view packageText);

// Plans the package text. Raises the cut's veltro::Error when not even the first entry can be
// cut: then nothing at all would be installed.
SourcePlan planPackage(std::string_view packageText, const PlanFolders& folders);

// What the installer leaves in a file for a section's content: the content and a line end.
FileFingerprint installedFingerprint(std::string_view content);

// Why a target would fail on this system as a whole although each of its names is allowed: a
// name longer than the system takes in bytes, or a path longer than it can open.
std::optional<std::string> tooLongReason(const std::string& base, const std::string& target);

// A game target whose way passes a link that leads out of the game folder.
struct TargetThroughLink {
    std::string target;  // as the package gives it
    std::string link;    // the link below the game folder, "\scripts\link"
    std::string lands;   // where the file really lands, with the system's separators
};
// Nothing when the way of the target's resolved path `resolved` stays inside the game folder.
std::optional<TargetThroughLink> throughLink(const std::string& gamePath, const std::string& target,
                                             const std::filesystem::path& resolved);
// throughLink for the many targets of one run on a game: a folder whose way passes no link out
// of the game is looked at once, since a mod's files share a few folders and each look walks
// the whole way. Only for a run in which nothing makes links (packages and archives never do).
class ThroughLinks {
public:
    explicit ThroughLinks(std::string gamePath) : gamePath_(std::move(gamePath)) {}
    std::optional<TargetThroughLink> of(const std::string& target, const std::filesystem::path& resolved);

private:
    std::string gamePath_;
    std::unordered_set<std::string> foldersWithoutLinkOut_;
};
// "written through the link \scripts\link to /mnt/games/shared/x.py"
std::string throughLinkText(const TargetThroughLink& way);

// What an install reads its files from.
enum class SourceKind { Package, Archive, Folder };
// "package", "archive", "folder".
const char* sourceKindNoun(SourceKind kind);


} // namespace veltro::install

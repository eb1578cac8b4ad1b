#pragma once

#include "install/plan/SourcePlan.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A mod archive as a source for the one plan. The archive's headers are read once (their data
// skipped), and everything particular to archives is decided here, before any entry reaches
// the plan: where the game's folders are inside it, which variant is meant, what is left out,
// and whether anything in it is hostile (links, devices, paths that climb out, names the
// target rules refuse, sizes no mod has). What comes out are plain planned entries, each
// written exactly as the archive holds it.
namespace veltro::install {

// The game's own top folders; the folder that holds one of them is the game root.
inline constexpr const char* kGameTopFolders[] = {"scripts", "data", "sfx"};
// An archive whose files unpack to more than this many times its own size is refused.
inline constexpr std::uint64_t kLargestUnpackRatio = 1000;

// Why an entry is nobody's mod, wherever it stands: a version-control folder's (".git", ".svn",
// ".hg"), a Mac's resource files ("__MACOSX", "._name", ".DS_Store"), a Windows folder's view
// ("Thumbs.db", "desktop.ini"). Nothing for every other path.
std::optional<std::string> notTheModsReason(std::string_view path);

// The archive's headers as the first pass read them.
struct ArchiveListing {
    std::string path;
    bool folder = false;              // a mod's folder rather than an archive
    std::uint64_t archiveBytes = 0;   // of an archive its file's size, of a folder its files' sizes
    struct Item {
        std::size_t index = 0;
        std::string path;   // normalised: '/' separators, no "." or empty components
        std::uint64_t size = 0;
        bool sizeDeclared = false;
        std::optional<std::int64_t> modified;  // a folder's file: when it last changed
    };
    std::vector<Item> files;  // plain files, in archive order
    // The shallowest folders that hold a game folder ("" is the archive's root); several are
    // variants.
    std::vector<std::string> roots;
    // The bytes of the ship tables and of the game's own tables, read in the first pass: they are
    // small, the plan reads a ship's, and a game table takes the registered ships again.
    std::deque<std::string> tableBytes;
    std::vector<std::optional<std::size_t>> tableOf;  // per file: its bytes in tableBytes
};

// Progress of the first pass, in bytes of the archive file.
using ArchiveProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Reads the archive's headers. Raises veltro::Error with the sentence that refuses the whole
// archive: a hostile or encrypted entry, two entries that differ only in letter case, a
// damaged archive, no game folder, or sizes past kLargestUnpackRatio times its own size.
ArchiveListing listArchive(const std::string& path, const ArchiveProgress& progress = {});

// The names of the variants (the last folder name of each root) when the game's folders stand
// in several folders at the same depth; empty when there is one root.
std::vector<std::string> archiveVariants(const ArchiveListing& listing);

// Moves the plan's documents (files of a document's or picture's kind standing directly in the
// game root: .txt, .rtf, .doc, .docx, .pdf, .htm, .html, .md, .jpg, .jpeg, .png, .gif, .bmp) to
// \Veltro\docs\<title>\, where the install named `title` keeps them.
void keepDocumentsApart(SourcePlan& plan, const std::string& title);
// "\Veltro\docs\<title>\": where an install keeps its documents.
std::string documentsFolder(const std::string& title);

// Plans the listing with the game root of `variant` (needed when there are variants; matched
// without regard to case). Raises veltro::Error when there are variants and none (or an
// unknown one) is named, naming every variant. Entries the target rules refuse are planned
// with their refusal, as a package's are; an install refuses the whole archive for them.
// The tables' contents in the plan are views into `listing`, which must outlive it.
SourcePlan planArchive(const ArchiveListing& listing, const PlanFolders& folders, const std::optional<std::string>& variant);

// One planned entry's data as the reading hands it over: each call gives the next block, an empty
// one at its end. Raises veltro::Error when the data is damaged or holds more than the entry may.
using EntryData = std::function<std::string_view()>;

// Reads the plan's archive once, from its first entry to its very end, handing each planned entry
// (by its place in plan.entries) to `take` with its data. `take` may read all of the data, part of
// it or none: the rest is read after it, so every check the archive's format and compression
// make is made, the last of them (a gzip's checksum, a tar's end mark) at the end. The install
// writes what it is given and the check compares it, so both judge the archive alike. Raises
// veltro::Error with the reason (for refusedArchiveMessage) when the archive is damaged or cut
// short, or an entry holds more than it declares.
void readPlannedEntries(const std::string& path, const SourcePlan& plan,
                        const std::function<void(std::size_t entry, const EntryData& data)>& take,
                        const ArchiveProgress& progress = {});

// The same for a folder's plan: its files, each opened by its path under `folder`. Each must still
// be as the listing saw it (a plain file of that size and last change) when it is opened and
// once it is read; else it raises veltro::Error with changedWhileInstalledReason, as what would
// be written is not what was planned and checked.
void readPlannedFolderFiles(const std::string& folder, const SourcePlan& plan,
                            const std::function<void(std::size_t entry, const EntryData& data)>& take,
                            const ArchiveProgress& progress = {});

// Why the plan's files do not fit into the free space of the disk that holds `gameFolder`;
// nothing when they do, or when the free space cannot be told.
std::optional<std::string> freeSpaceReason(const SourcePlan& plan, const std::filesystem::path& gameFolder);

// How the installer reads `path`: a folder as a mod unpacked (by the rules of an archive), a file
// as an archive (by its content, whatever it is called) or as a package. A file whose name says
// archive (".zip", ".7z", ".rar", ".tar", ".tar.gz", ".tgz", ...) that no archive reader takes is
// neither: raises veltro::Error with refusedArchiveMessage, "it is not a zip archive (or
// damaged): <the reader's reason>", or the damage of its compressed data ("the archive is
// damaged or cut short (gzip: ...)").
SourceKind sourceKindOf(const std::string& path);

// Why a folder cannot be a mod's source for the game at `gamePath`: it is the game's folder, lies
// inside it, or holds it (the game would be installed into itself); nothing when it can.
std::optional<std::string> folderOverGameReason(const std::string& folder, const std::string& gamePath);

// "The archive <path> was refused and nothing of it was installed: <reason>."
std::string refusedArchiveMessage(const std::string& path, const std::string& reason);
// The reason of an archive that holds the mod in variants and was not told which one.
std::string variantsReason(const std::vector<std::string>& variants, const std::optional<std::string>& asked);

} // namespace veltro::install

#pragma once

#include "platform/ContentHash.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// What one install changed in a game, kept so that it can be undone: the record's changes in the
// order they were made, each with what stood there before. A record is written, unfinished,
// before the install's first change (then its changes are the plan), and again, finished and
// holding only what was done, after its last.
namespace veltro::install {

inline constexpr int kRecordFormat = 1;

enum class RecordState {
    Unfinished,  // the install is under way, or was cut short: roll it back
    Finished,
    Removing,    // the uninstall is under way, or was cut short: carry it on
};

enum class RecordKind {
    Package,    // a .Veltro package or a mod archive
    Framework,  // the plugin framework's install or the old-layout upgrade
    Folder,     // a mod unpacked into a folder
};

// "package", "framework", "folder": the kind as records and the command line's JSON write it.
const char* recordKindText(RecordKind kind);
// Whether the install came from a mod's source (a package, an archive, a folder) that it names
// by its path, as the plugin framework's installs do not.
inline bool hasSource(RecordKind kind) { return kind != RecordKind::Framework; }

// Where a recorded file lies.
enum class FileRoot {
    Game,     // below the game folder
    Program,  // below the program's writable folder (a ship's own table in ShipTGLs)
};

enum class TglTable { Ships, QuickBattle };

// One entry of a TGL table as UTF-8 texts.
struct TglEntryText {
    std::string name;
    std::string text;
    std::string sound;
    bool operator==(const TglEntryText&) const = default;
};

// A file written, replaced or removed.
struct FileChange {
    FileRoot root = FileRoot::Game;
    std::string target;                        // "\scripts\X.py" below the root
    std::optional<FileFingerprint> written;    // what the change left there; nothing: it removed the file
    std::optional<std::string> backup;         // the earlier file, moved into <game>\Veltro\backup\; nothing: there was none
    // A game script written: its modification time as the install left it, which the game's
    // compiled copy of it carries (nothing in records older than this).
    std::optional<std::int64_t> modified{};
};

// A folder the install created (so it goes again once empty), or removed (so it comes back).
struct FolderChange {
    std::string target;    // "\scripts\Custom\Ships\" below the game folder
    bool removed = false;
};

// A game file's attributes changed, its content left alone.
struct AttributeChange {
    std::string target;
    std::uint32_t before = 0;
    std::uint32_t after = 0;
};

// A TGL entry set or taken out.
struct EntryChange {
    TglTable table = TglTable::Ships;
    std::string key;                       // the entry's key in its table
    std::optional<TglEntryText> before;    // nothing: the table had no such entry
    std::optional<TglEntryText> after;     // nothing: the change took the entry out
};

using RecordedChange = std::variant<FileChange, FolderChange, AttributeChange, EntryChange>;

struct InstallRecord {
    std::string name;  // the package's file name without ".Veltro"; "Foundation"; "Plugin layout upgrade"
    RecordKind kind = RecordKind::Package;
    RecordState state = RecordState::Unfinished;
    bool forceRemoval = false;     // while Removing: restore what the user changed too
    std::uint64_t sequence = 0;    // install order across the game's records
    std::string installedAt;       // UTC, "2026-12-13T04:10:00Z"
    std::string packagePath;       // the package's, archive's or folder's path (hasSource)
    std::string packageHash;       // a package's hash (hasSource; empty for archives and folders)
    std::string variant;           // of an archive that holds several: the one installed
    std::string programFolder;     // the program folder its ship tables went into (empty: not known)
    // Put aside by the install of another name that takes its place (install --replaces): that
    // install's name; empty when the one taking its place has its own name.
    std::string replacedBy;
    std::vector<RecordedChange> changes;
};

nlohmann::json toJson(const InstallRecord& record);
// Raises RecordShapeError when the JSON is not a record this version can read.
InstallRecord recordFromJson(const nlohmann::json& json);

// A record that is not the shape of one; the description is one plain sentence that quotes
// nothing of the record ("it does not have the shape of an install record").
class RecordShapeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Why a record that was read cannot be trusted, as one plain sentence that quotes nothing of it;
// nothing when every path in it is one an install could have written. A record lies in the game
// folder, which other programs can write, so each path in it is held against the rules a
// package's targets are held to before anything is done with it: game files and folders
// strictly inside the game folder, ship tables plain files in ShipTGLs of a program folder,
// backups plain names in Veltro\backup. `fileName` is the record's own file name, which its
// name must give; `programFolder` the session's program folder.
std::optional<std::string> recordDamage(const InstallRecord& record, const std::string& fileName,
                                        const std::string& programFolder);

const char* tableName(TglTable table);  // "Ships.TGL", "QuickBattle.TGL"
// The path of a table below the game folder.
const char* tablePath(TglTable table);

// A target as records keep it: Windows reads "/" as "\\", so a package may give either, and the
// record, the folders on the way and the undo must see one path.
std::string recordedTarget(std::string_view target);

// The current time as records keep it.
std::string utcTimestamp();

// What a record changed, counted as the list shows it.
struct RecordCounts {
    std::size_t files = 0;    // game files written or removed
    std::size_t ships = 0;    // ship tables written to ShipTGLs
    std::size_t entries = 0;  // TGL entries set
};
RecordCounts countChanges(const InstallRecord& record);

} // namespace veltro::install

#pragma once

#include "assistant/MessageKind.h"
#include "install/records/InstallRecord.h"
#include "install/source/PackageFile.h"
#include "platform/ProgramVersion.h"
#include "tgl/TGLString.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltro::tgl {
class TGLStrings;
}
namespace veltro::install {
class GameSession;
class GameTableError;
}

// Copies a ship's name, description and quick-battle entries from its own string table
// (the program's writable folder "\ShipTGLs\<id>.TGL") into the game's Ships.TGL and QuickBattle.TGL, or takes
// them out again.
namespace veltro::install {

struct ShipTables {
    std::string gamePath;        // the game folder
    std::string programFolder;   // holds ShipTGLs: the program's writable folder
    std::string versionLabel = kVersionLabel;
    // The assistant's message, for the invalid-table report.
    std::function<void(const std::string& message, assistant::MessageKind kind)> say;
};

enum class ShipRegistration {
    Added,        // the ship was not registered; its entries are in both tables now
    Replaced,     // the ship was registered; its entries now hold the new table's texts
    Removed,      // taken out: the ship was registered; its entries are gone
    NothingDone,  // taking out a ship that is not registered
    Failed,       // a table was unusable; reported, nothing changed on disk
};

// The three entries a ship's own table must hold: id, id + " Description" and "QB" + id.
struct ShipEntries {
    tgl::TGLString name;
    tgl::TGLString description;
    tgl::TGLString quickBattle;
};

// Reads the ship's table from ShipTGLs; raises when the id is unsafe, the table is unusable or
// one of the three entries is missing.
ShipEntries readShipEntries(const std::string& programFolder, const std::string& id);
// The same for a ship table that is not written yet: `content` is a package section, read as
// the table the installer would write from it (the section and a line end), so a check before
// the install finds what registration would find after it.
ShipEntries shipEntriesFromContent(const std::string& id, std::string_view content);
// The same for a table whose bytes are written exactly as they are (from an archive).
ShipEntries shipEntriesFromTable(const std::string& id, std::string_view bytes);

// Whether the game's Ships.TGL holds the ship already (an entry under its name entry's name).
bool isShipRegistered(const tgl::TGLStrings& ships, const ShipEntries& ship);

enum class ShipMode {
    Add,     // all three entries in, replacing what the tables held under their names, in one step
    Delete,  // the three entries out, when the ship is registered
};

// Registers the ship in the session's tables in memory, or takes it out, and returns the entry
// changes made. The caller writes the tables.
std::vector<EntryChange> applyShipEntries(GameSession& session, const ShipEntries& ship, ShipMode mode, ShipRegistration& result);

// One ship on its own: takes the game's lock, loads and writes both tables once.
ShipRegistration registerShip(const ShipTables& tables, const std::string& id, ShipMode mode,
                              const std::function<void()>& onWait = {});

// The same with the mode as a word: "Delete" takes the ship out, any other word registers it.
// True when the ship was registered and its entries have been removed.
bool RegisterShipTGL(const ShipTables& tables, const std::string& id, const std::string& mode);

// "Your <table name> file is not Valid with <version>, Please make a new one!" (Critical), then
// "  Reason: " and why, when that is known.
void ReportInvalidShipTGL(const ShipTables& tables, const std::string& tableName, const std::string& reason = {});

// Tells the user why the ship was not registered: its id was refused, its own table is unusable
// (the invalid-table message, naming what is wrong with it), or one of the game's tables could
// not be read or written (naming the file and the system's reason; the ship is not to blame).
void reportRegistrationFailure(const ShipTables& tables, const std::string& id, const std::exception& failure);

// ---- a source that replaces one of the game's tables ---------------------------------------
// Which of the game's two tables a game target is (any case); nothing for any other file.
std::optional<TglTable> gameTableAt(std::string_view target);

// What the installed records registered in one of the game's tables: the latest text of each
// entry they set (an entry taken out stays out), and how many ships those entries are.
struct RegisteredShips {
    std::vector<std::pair<std::string, std::optional<TglEntryText>>> entries;  // key, text
    std::size_t ships = 0;
};
RegisteredShips registeredShips(const std::vector<const InstallRecord*>& installed, TglTable table);

// The bytes of a table that replaces the game's, with the registered ships' entries set in it
// again; the bytes unchanged when there are none. Raises what reading or writing a table raises
// (the table is called `name` in the message).
std::string withShipsAgain(std::string_view tableBytes, const std::string& name, const RegisteredShips& ships);

// The bytes an entry that replaces one of the game's tables leaves there (a package's section
// with its line end, an archive's file as it is) with the registered ships' entries set in it
// again; nothing when there are none, and the entry is written as it stands. Raises
// veltro::Error saying why the ships cannot be registered again in it.
std::optional<std::string> withShipsAgain(const PackageEntry& entry, TglTable table, const RegisteredShips& ships);

// "replaces the game's string table Ships.TGL; the N ships that installed Veltros registered in it
// are registered again after it"
std::string tableReplacementNote(TglTable table, std::size_t ships);

// "The game's table <path> could not be written, so the ship <id> was not registered!  Reason: ..."
std::string gameTableFailureMessage(const GameTableError& failure, const std::string& id);

} // namespace veltro::install

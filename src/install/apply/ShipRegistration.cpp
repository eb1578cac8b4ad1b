/*
 * Registers a ship in the game's string tables by reading three entries from the ship's own table,
 * whether a file under ShipTGLs or package bytes, and setting them in the Ships and QuickBattle
 * tables that a GameSession holds. registerShip runs readShipEntries, opens the session, applies
 * the entries in memory with applyShipEntries and writes both tables once; any exception is turned
 * into a user message and the result Failed. A second path serves packages that replace a whole
 * game table. gameTableAt spots such a target, registeredShips collects what installed records set
 * in that table, and withShipsAgain writes those entries back into the replacing bytes.
 */
#include "install/apply/ShipRegistration.h"

#include "install/plan/SafeTarget.h"
#include "install/records/ChangeSteps.h"
#include "install/records/GameSession.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"
#include "tgl/TGLFile.h"
#include "tgl/TGLFileRep.h"

#include <filesystem>
#include <unordered_map>

namespace fs = std::filesystem;

namespace veltro::install {
namespace {

using assistant::MessageKind;

constexpr const char* kSource = "RegisterShipTGL";

std::string utf8(std::u16string_view text) { return codepage::utf16ToUtf8(text); }

TglEntryText textOf(const tgl::TGLString& entry) { return {utf8(entry.Name), utf8(entry.Data), utf8(entry.MediaFilename)}; }

// The key a quick-battle entry gets in QuickBattle.TGL: its own name without the "QB".
std::u16string_view quickBattleKey(const tgl::TGLString& entry) {
    // Drops the first two characters without checking what they are, so "QBGalaxy" gives "Galaxy".
    // A name shorter than two characters gives an empty key instead of throwing out_of_range.
    return std::u16string_view(entry.Name).substr(std::min<std::size_t>(2, entry.Name.size()));
}

} // namespace

void ReportInvalidShipTGL(const ShipTables& tables, const std::string& tableName, const std::string& reason) {
    if (!tables.say) return;
    std::string message = "Your " + printableName(tableName) + " file is not Valid with " + tables.versionLabel + ", Please make a new one!";
    if (!reason.empty()) message += "  Reason: " + reason;
    tables.say(message, MessageKind::Critical);
}

std::string gameTableFailureMessage(const GameTableError& failure, const std::string& id) {
    return "The game's table " + printableName(failure.path()) + " could not be " + (failure.writing() ? "written" : "read") +
           ", so the ship " + printableName(id) + " was not registered!  Reason: " + failure.reason();
}

void reportRegistrationFailure(const ShipTables& tables, const std::string& id, const std::exception& failure) {
    if (!tables.say) return;
    // The order matters: a game table failure is named first because the ship is not to blame. An
    // unsafe id is found again from the id, since refuseUnsafeId raised a plain Error. GameSession
    // errors concern the game folder, and anything else is blamed on the ship's own table.
    if (const auto* table = dynamic_cast<const GameTableError*>(&failure)) {
        tables.say(gameTableFailureMessage(*table, id), MessageKind::Critical);
    } else if (auto reason = unsafeShipIdReason(id)) {
        tables.say("The ship id " + printableName(id) + " was refused: " + *reason + ".", MessageKind::Critical);
    } else if (const auto* error = dynamic_cast<const Error*>(&failure); error && error->source() == "GameSession") {
        tables.say(oneLine(error->description()), MessageKind::Critical);  // the game folder itself
    } else if (error) {
        ReportInvalidShipTGL(tables, id + ".TGL", oneLine(error->description()));
    } else {
        ReportInvalidShipTGL(tables, id + ".TGL", oneLine(failure.what()));
    }
}

namespace {

// The three entries of a loaded ship table; raises naming the first one that is missing.
ShipEntries entriesOf(const tgl::TGLStrings& shipTable, const std::string& id) {
    const std::u16string key = codepage::utf8ToUtf16(id);
    const tgl::TGLStringRef name = shipTable.Lookup(key);
    const tgl::TGLStringRef description = shipTable.Lookup(key + u" Description");
    const tgl::TGLStringRef quickBattle = shipTable.Lookup(u"QB" + key);
    // The error names the first missing entry in the order name, description, quick battle. With
    // only "QB" + id missing, it names "QB<id>".
    if (!name || !description || !quickBattle) {
        throw Error(kSource, "The ship table " + id + ".TGL lacks its entry \"" +
                                 (!name ? id : !description ? id + " Description" : "QB" + id) + "\".");
    }
    return {*name, *description, *quickBattle};
}

void refuseUnsafeId(const std::string& id) {
    if (auto reason = unsafeShipIdReason(id)) throw Error(kSource, "The ship id " + id + " was refused: " + *reason + ".");
}

} // namespace

ShipEntries readShipEntries(const std::string& programFolder, const std::string& id) {
    // The id is checked before it is joined into the ShipTGLs path below.
    refuseUnsafeId(id);
    tgl::TGLFile shipTable;
    shipTable.SetFilename(systemPathText(programFolder + "\\ShipTGLs\\" + id + ".TGL"));
    shipTable.Load();
    return entriesOf(shipTable.Strings(), id);
}

ShipEntries shipEntriesFromContent(const std::string& id, std::string_view content) {
    refuseUnsafeId(id);
    // Read as the file the install writes would be: the content and its line end.
    return shipEntriesFromTable(id, std::string(content) + "\r\n");
}

ShipEntries shipEntriesFromTable(const std::string& id, std::string_view bytes) {
    refuseUnsafeId(id);
    // The name id + ".TGL" is only what read errors call the table.
    return entriesOf(tgl::TGLFileRep().ReadBytes(std::string(bytes), id + ".TGL"), id);
}

bool isShipRegistered(const tgl::TGLStrings& ships, const ShipEntries& ship) { return ships.Lookup(ship.name.Name) != nullptr; }

std::vector<EntryChange> applyShipEntries(GameSession& session, const ShipEntries& ship, ShipMode mode, ShipRegistration& result) {
    tgl::TGLStrings& ships = session.table(TglTable::Ships).Strings();
    tgl::TGLStrings& quickBattle = session.table(TglTable::QuickBattle).Strings();
    // Whether the ship is registered depends on its name entry alone. A stray description or
    // quick-battle entry does not count.
    const bool registered = isShipRegistered(ships, ship);
    std::vector<EntryChange> changes;
    // Removing an unregistered ship touches no table and records no change.
    if (!registered && mode == ShipMode::Delete) {
        result = ShipRegistration::NothingDone;
        return changes;
    }
    struct Target {
        TglTable table;
        tgl::TGLStrings& strings;
        std::u16string key;
        const tgl::TGLString& entry;
    };
    const Target targets[] = {{TglTable::Ships, ships, std::u16string(ship.name.Name), ship.name},
                              {TglTable::Ships, ships, std::u16string(ship.description.Name), ship.description},
                              {TglTable::QuickBattle, quickBattle, std::u16string(quickBattleKey(ship.quickBattle)),
                               ship.quickBattle}};
    for (const Target& target : targets) {
        EntryChange change;
        change.table = target.table;
        change.key = utf8(target.key);
        // before stays empty when the table has no entry under the key, so undoing the change
        // removes the entry instead of restoring one.
        if (const tgl::TGLStringRef now = target.strings.Lookup(target.key)) change.before = textOf(*now);
        // In Delete mode after stays unset, and setEntryText is handed that to take the entry out.
        // The quick-battle entry is stored under the key without "QB", not under its own name.
        if (mode == ShipMode::Add) change.after = TglEntryText{change.key, utf8(target.entry.Data), utf8(target.entry.MediaFilename)};
        // Recorded even when the texts are the same: the entry is this install's now, and an
        // earlier install's undo must leave it.
        setEntryText(target.strings, change.key, change.after);
        session.markTableChanged(target.table);
        changes.push_back(std::move(change));
    }
    // Replaced versus Added comes from the name-entry check made before any change.
    result = mode == ShipMode::Delete ? ShipRegistration::Removed : registered ? ShipRegistration::Replaced : ShipRegistration::Added;
    return changes;
}

ShipRegistration registerShip(const ShipTables& tables, const std::string& id, ShipMode mode,
                              const std::function<void()>& onWait) {
    try {
        const ShipEntries ship = readShipEntries(tables.programFolder, id);
        // The session is opened only after the ship's table has been read, so an unusable ship
        // table fails before the game's tables are touched.
        GameSession session({tables.gamePath, tables.programFolder}, onWait);
        ShipRegistration result = ShipRegistration::NothingDone;
        applyShipEntries(session, ship, mode, result);
        // Both tables are written only after all three entries are set. A failure earlier leaves
        // the files on disk as they were.
        session.writeTables();
        return result;
    } catch (const std::exception& e) {
        reportRegistrationFailure(tables, id, e);
    }
    return ShipRegistration::Failed;
}

std::optional<TglTable> gameTableAt(std::string_view target) {
    for (const TglTable table : {TglTable::Ships, TglTable::QuickBattle}) {
        // The tables' paths are ASCII, and no other letter folds to an ASCII one: a target of
        // another length is another path (asked for every file of an install).
        const std::string_view path = tablePath(table);
        // The length test rejects most targets cheaply before the case-folding compare.
        if (target.size() == path.size() && codepage::equalsIgnoreCaseUtf8(target, path)) return table;
    }
    return std::nullopt;
}

RegisteredShips registeredShips(const std::vector<const InstallRecord*>& installed, TglTable table) {
    RegisteredShips ships;
    std::unordered_map<std::u16string, std::size_t> at;  // folded key -> its place in the list
    for (const InstallRecord* record : installed) {
        for (const RecordedChange& change : record->changes) {
            const auto* entry = std::get_if<EntryChange>(&change);
            if (!entry || entry->table != table) continue;
            // Keys are matched after case folding, and the first spelling seen stays. If one
            // record adds "Galaxy" and a later one removes "galaxy", the list holds one entry,
            // "Galaxy", with no text.
            const auto [place, added] = at.try_emplace(codepage::foldCase(codepage::utf8ToUtf16(entry->key)), ships.entries.size());
            if (added) {
                ships.entries.emplace_back(entry->key, entry->after);
            } else {
                // Records are taken in the order given, so the last one to set a key decides its
                // text.
                ships.entries[place->second].second = entry->after;
            }
        }
    }
    // A ship has one entry of its own in each table: Ships.TGL's other one is its description.
    constexpr std::string_view kDescription = " Description";
    for (const auto& [key, text] : ships.entries) {
        // Only entries that still have text count. In Ships.TGL a ship owns a name and a
        // description entry, so description keys are skipped; in QuickBattle.TGL each entry is one
        // ship.
        if (text && (table == TglTable::QuickBattle || !key.ends_with(kDescription))) ++ships.ships;
    }
    return ships;
}

std::string withShipsAgain(std::string_view tableBytes, const std::string& name, const RegisteredShips& ships) {
    // With nothing to restore, the bytes are returned without being parsed, so a table the reader
    // would reject still passes through.
    if (ships.entries.empty()) return std::string(tableBytes);
    tgl::TGLFileRep reader;
    tgl::TGLStrings strings = reader.ReadBytes(tableBytes, name);
    for (const auto& [key, text] : ships.entries) setEntryText(strings, key, text);
    std::string bytes;
    bytes.reserve(tableBytes.size());
    // WriteBytes delivers the table in pieces, and each piece is appended to bytes in turn.
    tgl::TGLFileRep().WriteBytes(strings, [&](std::string_view piece) { bytes += piece; });
    return bytes;
}

std::optional<std::string> withShipsAgain(const PackageEntry& entry, TglTable table, const RegisteredShips& ships) {
    if (ships.entries.empty()) return std::nullopt;
    const std::string name = tableName(table);
    const auto cannot = [&](const std::string& reason) {
        return Error("ShipRegistration", "the ships registered in the game's " + name + " cannot be registered again in it: " + reason);
    };
    // An archive's table far past any real one is not read ahead of its install.
    if (entry.exact && entry.content.size() != entry.size) throw cannot("it is too large to be read as a string table");
    try {
        // A package section gets the line end the installer would write, matching
        // shipEntriesFromContent. An archive file is read exactly as it is.
        return withShipsAgain(entry.exact ? std::string(entry.content) : std::string(entry.content) + "\r\n", name, ships);
    } catch (const Error& e) {
        // A reading or writing error is re-raised under this source, with its description on one
        // line after the reason the ships cannot be registered again.
        throw cannot(oneLine(e.description()));
    }
}

std::string tableReplacementNote(TglTable table, std::size_t ships) {
    std::string note = std::string("replaces the game's string table ") + tableName(table);
    if (ships == 0) return note;
    // For example, two ships in Ships.TGL give "replaces the game's string table Ships.TGL; the 2
    // ships that installed Veltros registered in it are registered again after it".
    return note + "; the " + std::to_string(ships) + (ships == 1 ? " ship" : " ships") +
           " that installed Veltros registered in it " + (ships == 1 ? "is" : "are") + " registered again after it";
}

bool RegisterShipTGL(const ShipTables& tables, const std::string& id, const std::string& mode) {
    // True only for Removed. A successful Add still returns false, and a failure has already been
    // reported by registerShip.
    return registerShip(tables, id, mode == "Delete" ? ShipMode::Delete : ShipMode::Add) == ShipRegistration::Removed;
}

} // namespace veltro::install

#include "install/ShipRegistration.h"

#include "install/SafeTarget.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/NativePath.h"
#include "tgl/TGLFile.h"

#include <fstream>
#include <iterator>
#include <optional>

namespace veltro::install {
namespace {

using tgl::TGLFile;
using tgl::TGLStringRef;

struct ShipEntries {
    TGLStringRef name;
    TGLStringRef description;
    TGLStringRef quickBattle;
};

std::optional<std::string> readWholeFile(const std::string& path) {
    std::ifstream in(nativePath(path), std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// The key a quick-battle entry gets in QuickBattle.TGL: its own name without the "QB".
std::u16string_view quickBattleKey(const tgl::TGLString& entry) {
    return std::u16string_view(entry.Name).substr(std::min<std::size_t>(2, entry.Name.size()));
}

void removeIfPresent(tgl::TGLStrings& strings, std::u16string_view key) {
    if (strings.Lookup(key)) strings.Remove(key);
}

// Puts the entry in under `key` with the new table's texts, replacing whatever the table held
// under that key.
void replaceEntry(tgl::TGLStrings& strings, std::u16string_view key, const tgl::TGLString& entry) {
    removeIfPresent(strings, key);
    strings.Add(key, entry.Data, entry.MediaFilename);
}

// Writes the changed tables, each all at once. When the second write fails the first table is
// put back as it was, so the game never sees a ship half registered.
void writeTables(TGLFile& ships, bool shipsChanged, TGLFile& quickBattle, bool quickBattleChanged) {
    std::optional<std::string> shipsBefore;
    if (shipsChanged && quickBattleChanged) {
        shipsBefore = readWholeFile(ships.Filename());
        if (!shipsBefore) throw std::runtime_error("Ships.TGL cannot be read back");
    }
    if (shipsChanged) ships.Update(ships.Filename(), true);
    if (quickBattleChanged) {
        try {
            quickBattle.Update(quickBattle.Filename(), true);
        } catch (...) {
            if (shipsBefore) {
                try {
                    writeFileAtomically(nativePath(ships.Filename()), *shipsBefore);
                } catch (...) {
                }
            }
            throw;
        }
    }
}

} // namespace

void ReportInvalidShipTGL(const ShipTables& tables, const std::string& tableName) {
    if (tables.say) {
        tables.say("Your " + tableName + " file is not Valid with " + tables.versionLabel + ", Please make a new one!",
                   "Critical");
    }
}

ShipRegistration registerShip(const ShipTables& tables, const std::string& id, const std::string& mode) {
    if (auto reason = unsafeShipIdReason(id)) {
        if (tables.say) tables.say("The ship id " + id + " was refused: " + *reason + ".", "Critical");
        return ShipRegistration::Failed;
    }
    try {
        TGLFile shipTable, ships, quickBattle;
        shipTable.SetFilename(tables.programFolder + "\\ShipTGLs\\" + id + ".TGL");
        ships.SetFilename(tables.gamePath + "\\data\\TGL\\Ships.TGL");
        quickBattle.SetFilename(tables.gamePath + "\\data\\TGL\\QuickBattle\\QuickBattle.TGL");
        shipTable.Load();
        ships.Load();
        quickBattle.Load();

        // Check first: a table without one of the three entries changes nothing.
        const std::u16string key = codepage::utf8ToUtf16(id);
        const ShipEntries entries{shipTable.Strings().Lookup(key), shipTable.Strings().Lookup(key + u" Description"),
                                  shipTable.Strings().Lookup(u"QB" + key)};
        if (!entries.name || !entries.description || !entries.quickBattle) throw std::runtime_error("entry missing");

        const bool registered = ships.Strings().Lookup(entries.name->Name) != nullptr;
        if (!registered && mode == "Delete") return ShipRegistration::NothingDone;

        // Change both tables in memory; write only when everything has worked. Entries the
        // tables do not hold need no removing.
        if (registered) {
            removeIfPresent(ships.Strings(), entries.name->Name);
            removeIfPresent(ships.Strings(), entries.description->Name);
            removeIfPresent(quickBattle.Strings(), quickBattleKey(*entries.quickBattle));
        } else {
            replaceEntry(ships.Strings(), entries.name->Name, *entries.name);
            replaceEntry(ships.Strings(), entries.description->Name, *entries.description);
            replaceEntry(quickBattle.Strings(), quickBattleKey(*entries.quickBattle), *entries.quickBattle);
        }
        writeTables(ships, true, quickBattle, true);
        return registered ? ShipRegistration::Removed : ShipRegistration::Added;
    } catch (const std::exception&) {
        ReportInvalidShipTGL(tables, id + ".TGL");
        return ShipRegistration::Failed;
    }
}

bool RegisterShipTGL(const ShipTables& tables, const std::string& id, const std::string& mode) {
    return registerShip(tables, id, mode) == ShipRegistration::Removed;
}

} // namespace veltro::install

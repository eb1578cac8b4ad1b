#pragma once

#include <functional>
#include <string>

// Copies a ship's name, description and quick-battle entries from its own string table
// (program folder "\ShipTGLs\<id>.TGL") into the game's Ships.TGL and QuickBattle.TGL, or takes
// them out again.
namespace veltro::install {

inline constexpr const char* kVersionLabel = "BETA v1.3";

struct ShipTables {
    std::string gamePath;        // the game folder
    std::string programFolder;   // holds ShipTGLs
    std::string versionLabel = kVersionLabel;
    // The assistant's message (text, kind), for the invalid-table report.
    std::function<void(const std::string& message, const std::string& kind)> say;
};

enum class ShipRegistration {
    Added,        // the ship was not registered; its entries are in both tables now
    Removed,      // the ship was registered; its entries have been taken out
    NothingDone,  // "Delete" of a ship that is not registered
    Failed,       // a table was unusable; reported, nothing changed on disk
};

// The registration step with its outcome told apart.
ShipRegistration registerShip(const ShipTables& tables, const std::string& id, const std::string& mode);

// True when the ship was registered and its entries have been removed; the installer then calls
// again so the entries are added afresh from the new table.
bool RegisterShipTGL(const ShipTables& tables, const std::string& id, const std::string& mode);

// "Your <table name> file is not Valid with <version>, Please make a new one!" (Critical).
void ReportInvalidShipTGL(const ShipTables& tables, const std::string& tableName);

} // namespace veltro::install

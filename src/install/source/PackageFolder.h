#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A package as a folder and back, for the people who make packages. The folder mirrors the game
// folder; its ShipTGLs folder holds the ships' own tables. Packing refuses whatever the
// installer would refuse or carry wrongly, so a package that packs installs as the folder shows.
namespace veltro::install {

struct PackOptions {
    // Free text before the target list; lines end in LF or CR LF and none may be empty.
    std::string header;
    // A file that does not end in CR LF is refused instead of warned about.
    bool strict = false;
};

struct PackResult {
    // Each names its file (relative to the folder, with backslashes as in the package). When
    // there is any, nothing was written.
    std::vector<std::string> refusals;
    std::vector<std::string> warnings;
    std::size_t files = 0;       // ordinary files packed
    std::size_t shipTables = 0;  // ship tables packed
    std::uint64_t bytes = 0;     // the package's size

    bool packed() const { return refusals.empty(); }
};

// Packs every file below `folder` into the package `output`, replacing it all at once or not at
// all. Targets stand in a fixed order (paths compared without regard to case, ship tables after
// the other files), so the same folder always gives the same bytes. A content's closing CR LF is
// the one the installer adds back. Raises std::system_error when `output` cannot be written.
PackResult packFolder(const std::filesystem::path& folder, const std::filesystem::path& output, const PackOptions& options);

struct UnpackResult {
    std::size_t files = 0;
    std::size_t shipTables = 0;
    std::vector<std::string> warnings;  // entries that give no file (empty sections)
};

// Writes every file of the package into `folder` as the installer would write it into the game
// (content and CR LF), ship tables into its ShipTGLs folder; registers nothing. The folder must
// be new or empty. Raises veltro::Error naming every target the installer would refuse, a cut
// that breaks off, or a failed write; nothing is written unless the whole package can be.
UnpackResult unpackPackage(const std::string& packagePath, const std::filesystem::path& folder);

} // namespace veltro::install

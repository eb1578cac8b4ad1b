#pragma once

#include "install/InstallerHost.h"
#include "install/ShipRegistration.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_set>
#include <string>
#include <vector>

namespace veltro {
class NativePathResolver;
}

// Installs packages into the game: each ordinary file into the game folder (asking before it
// replaces one), each ship table into the program's ShipTGLs folder and then into the game's
// string tables. The screen and the command line both run this.
namespace veltro::install {

inline constexpr const char* kExtractError = "An Error Occured while trying to extract!";

// One entry of the package list as the screen shows it.
struct PackageListEntry {
    std::string folder;  // the list's folder, without a closing backslash
    std::string name;    // the file name, "Galaxy.Veltro"
    bool selected = false;
};

struct PackageOutcome {
    std::string path;
    std::size_t filesWritten = 0;
    std::size_t filesSkipped = 0;     // the user kept the existing file
    std::size_t filesFailed = 0;      // refused, not written, or not registered
    std::size_t shipsRegistered = 0;
    bool cutCompleted = false;        // false: the package broke off with the extract error
};

struct InstallSummary {
    std::vector<PackageOutcome> packages;  // the packages that were started, in list order
    bool extractError = false;
    // Every selected package was installed completely (files the user chose to keep aside).
    bool everythingInstalled() const;
};

// Where the work happens and how ships get registered.
struct InstallerSetup {
    std::string gamePath;
    std::string programFolder;
    std::int32_t readChunkSize = kDefaultReadChunkSize;
    // Defaults to registerShip over the game's tables; tests may put their own here.
    std::function<ShipRegistration(const std::string& id, const std::string& mode)> registerShip;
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
    void installPackage(const PackageListEntry& entry, std::size_t listSize, PackageOutcome& outcome);
    void installShipTable(const PackageEntry& entry, PackageOutcome& outcome);
    void installGameFile(const PackageEntry& entry, PackageOutcome& outcome);
    void sound(const char* file, std::uint32_t flags);

    InstallerSetup setup_;
    InstallerHost& host_;
    MessageBoxFn messageBox_;
    std::string lastAnswer_;
    std::unique_ptr<NativePathResolver> resolver_;
    std::unordered_set<std::string> ensuredFolders_;  // folder texts already made in this install
};

} // namespace veltro::install

#include "cli/Commands.h"
#include "cli/Folders.h"
#include "cli/TerminalHost.h"

#include "app/Settings.h"
#include "install/GameSession.h"
#include "install/PackageFile.h"
#include "install/PackageInstaller.h"
#include "install/SafeTarget.h"
#include "install/ShipRegistration.h"
#include "platform/Error.h"
#include "platform/FileReader.h"
#include "platform/NativePath.h"

#include <filesystem>
#include <iostream>
#include <map>
#include <string>

namespace veltro::cli {
namespace {

namespace fs = std::filesystem;

// Cuts one package without writing anything and lists its targets; returns whether it is sound.
bool checkPackage(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(nativePath(path), ec)) {
        std::cerr << terminalLine(path + ": the package file cannot be found.") << '\n';
        return false;
    }
    const std::string text = install::ReadPackageFile(path);
    std::cout << install::printableName(path) << ":\n";
    bool sound = true;
    install::PackageCutter cutter(text);
    try {
        while (auto entry = cutter.next()) {
            std::cout << "  " << install::printableName(entry->targetPath);
            if (entry->isShipTable) std::cout << "  [ship table " << install::printableName(entry->shipId) << "]";
            std::cout << "  (" << entry->content.size() << " bytes)\n";
            if (auto reason = install::refusalReason(*entry)) {
                std::cerr << terminalLine(path + ": target line " + std::to_string(entry->line) + ": " +
                                          install::refusalMessage(*entry, *reason))
                          << '\n';
                sound = false;
            }
        }
    } catch (const Error& e) {
        std::cerr << terminalLine(path + ": " + e.source() + ": " + e.description()) << '\n';
        return false;
    }
    return sound;
}

int installPackages(const std::vector<std::string>& packages, Folders folders, const TerminalOptions& options) {
    folders.resolve();
    std::vector<install::PackageListEntry> entries;
    for (const std::string& package : packages) {
        const fs::path path = fs::absolute(package);
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) throw Error("veltro", "The package " + package + " cannot be found.");
        // Exactly the named package: nothing else of its folder is selected.
        entries.push_back({path.parent_path().string(), path.filename().string(), true});
    }
    TerminalHost host(options, std::cerr, std::cin);
    install::InstallerSetup setup;
    setup.gamePath = folders.gamePath;
    setup.program = folders.program;
    setup.shipBatch = install::ShipBatch::WholeRun;
    install::PackageInstaller installer(setup, host);
    const install::InstallSummary summary = installer.InstallSelectedPackages(entries);

    std::size_t written = 0, skipped = 0, failed = 0, ships = 0;
    for (const auto& package : summary.packages) {
        written += package.filesWritten;
        skipped += package.filesSkipped;
        failed += package.filesFailed;
        ships += package.shipsRegistered;
    }
    if (!options.quiet) {
        std::cout << "Files written: " << written << ", skipped: " << skipped << ", failed: " << failed
                  << ", ships registered: " << ships << "\n";
        // An installed program keeps them in the player's own folder, which is worth knowing.
        if (ships > 0) std::cout << "Ship tables are in " << nativePath(folders.program.writable + "\\ShipTGLs").string() << "\n";
        if (summary.extractError && summary.packages.size() < entries.size()) {
            std::cout << "Packages not installed after the error: " << entries.size() - summary.packages.size() << "\n";
        }
    }
    return summary.everythingInstalled() ? 0 : 1;
}

int shipCommand(const std::string& id, Folders folders, bool add) {
    folders.resolve();
    install::ShipTables tables{folders.gamePath, folders.program.writable, install::kVersionLabel,
                               [](const std::string& message, install::MessageKind kind) {
                                   std::cerr << terminalLine(assistant::kindText(kind) + ": " + message) << std::endl;
                               }};
    const install::ShipRegistration result = install::registerShip(
        tables, id, add ? "Add" : "Delete", [&] { std::cerr << terminalLine(install::waitingMessage(folders.gamePath)) << std::endl; });
    switch (result) {
    case install::ShipRegistration::Added: std::cout << "Ship " << id << " registered.\n"; return 0;
    case install::ShipRegistration::Replaced: std::cout << "Ship " << id << " registered again from its table.\n"; return 0;
    case install::ShipRegistration::Removed: std::cout << "Ship " << id << " unregistered.\n"; return 0;
    case install::ShipRegistration::NothingDone: std::cout << "Ship " << id << " is not registered: nothing changed.\n"; return 0;
    case install::ShipRegistration::Failed: break;
    }
    return 1;
}

} // namespace

void addInstallCommands(CLI::App& app) {
    auto* check = app.add_subcommand("check", "Cut packages without writing anything and list their targets");
    static std::vector<std::string> checkPackages;
    check->add_option("PACKAGE", checkPackages, "Package files (.Veltro)")->required();
    setAction(check, [] {
        bool allSound = true;
        for (const std::string& package : checkPackages) allSound = checkPackage(package) && allSound;
        return allSound ? 0 : 1;
    });

    auto* install = app.add_subcommand("install", "Install packages into the game");
    static std::vector<std::string> installList;
    static Folders installFolders;
    static TerminalOptions installOptions;
    install->add_option("PACKAGE", installList, "Package files (.Veltro)")->required();
    installFolders.addOptions(install);
    install->add_option("--overwrite", installOptions.overwrite, "Replacing files that exist: ask, all or none")
        ->transform(CLI::CheckedTransformer(std::map<std::string, Overwrite>{
            {"ask", Overwrite::Ask}, {"all", Overwrite::All}, {"none", Overwrite::None}}))
        ->default_str("ask");
    install->add_flag("-q,--quiet", installOptions.quiet, "Print only warnings and errors");
    install->parse_complete_callback([] {
        // Checked before anything is written: a question nobody can answer would keep files silently.
        if (installOptions.overwrite == Overwrite::Ask && !isTerminal(0)) {
            throw CLI::ValidationError("--overwrite",
                                       "ask needs a terminal to ask on, and standard input is none: pass --overwrite all "
                                       "or --overwrite none");
        }
    });
    setAction(install, [] {
        installOptions.barAllowed = isTerminal(2);
        return installPackages(installList, installFolders, installOptions);
    });

    auto* ship = app.add_subcommand("ship", "Register ships in the game's string tables, or take them out");
    ship->require_subcommand(1);
    static std::string shipId;
    static Folders shipFolders;
    for (const bool add : {true, false}) {
        auto* command = ship->add_subcommand(add ? "register" : "unregister",
                                             add ? "Copy a ship's entries from ShipTGLs\\ID.TGL into Ships.TGL and QuickBattle.TGL"
                                                 : "Take a ship's entries out of Ships.TGL and QuickBattle.TGL");
        command->add_option("ID", shipId, "The ship id (its table is ShipTGLs\\ID.TGL)")->required();
        shipFolders.addOptions(command);
        setAction(command, [add] { return shipCommand(shipId, shipFolders, add); });
    }
}

} // namespace veltro::cli

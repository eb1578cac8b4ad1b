#include "cli/Commands.h"
#include "cli/Folders.h"

#include "app/Settings.h"
#include "install/GameSession.h"
#include "install/PackageFile.h"
#include "install/PackageInstaller.h"
#include "install/SafeTarget.h"
#include "install/ShipRegistration.h"
#include "platform/Error.h"
#include "platform/NativePath.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>

namespace veltro::cli {
namespace {

namespace fs = std::filesystem;

// Cuts one package without writing anything and lists its targets; returns whether it is sound.
bool checkPackage(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(nativePath(path), ec)) {
        std::cerr << path << ": the package file cannot be found.\n";
        return false;
    }
    const std::string text = install::ReadPackageFile(path);
    std::cout << path << ":\n";
    bool sound = true;
    install::PackageCutter cutter(text);
    try {
        while (auto entry = cutter.next()) {
            std::cout << "  " << entry->targetPath;
            if (entry->isShipTable) std::cout << "  [ship table " << entry->shipId << "]";
            std::cout << "  (" << entry->content.size() << " bytes)\n";
            if (auto reason = install::refusalReason(*entry)) {
                std::cerr << path << ": target line " << entry->line << ": " << install::refusalMessage(*entry, *reason) << '\n';
                sound = false;
            }
        }
    } catch (const Error& e) {
        std::cerr << path << ": " << e.source() << ": " << e.description() << '\n';
        return false;
    }
    return sound;
}

// The terminal as the installer's host: messages as they come, questions on the terminal (or
// answered by --overwrite), a progress bar on stderr while a large package is read.
class TerminalHost : public install::InstallerHost {
public:
    explicit TerminalHost(std::string overwrite) : overwrite_(std::move(overwrite)) {}

    void playSound(const std::string&, std::uint32_t) override {}

    void say(const std::string& message, install::MessageKind kind) override {
        endBar();
        const bool alarming = kind == install::MessageKind::Critical || kind == install::MessageKind::Warning;
        (alarming ? std::cerr : std::cout) << assistant::kindText(kind) << ": " << message << std::endl;
    }

    install::Answer ask(const std::string& question, install::MessageKind kind) override {
        endBar();
        if (overwrite_ == "all") return install::Answer::All;
        if (overwrite_ == "none") return install::Answer::No;
        for (;;) {
            std::cerr << assistant::kindText(kind) << ": " << question << " [y]es / [n]o / [a]ll: " << std::flush;
            std::string line;
            if (!std::getline(std::cin, line)) {
                std::cerr << "\n";
                return install::Answer::No;
            }
            if (line == "y" || line == "Y" || line == "yes" || line == "Yes") return install::Answer::Yes;
            if (line == "n" || line == "N" || line == "no" || line == "No") return install::Answer::No;
            if (line == "a" || line == "A" || line == "all" || line == "All") return install::Answer::All;
        }
    }

    void messageBox(const std::string& text, const std::string& title, install::MessageBoxIcon) override {
        endBar();
        std::cerr << title << ": " << text << std::endl;
    }

    void showProgress(const std::string& packagePath) override {
        endBar();
        std::cerr << "Installing " << nativePath(packagePath).string() << std::endl;
    }
    void setProgressMaximum(std::int64_t maximum) override { maximum_ = maximum; }
    void setProgressValue(std::int64_t value) override {
        if (maximum_ < kBarThreshold || !::isatty(STDERR_FILENO)) return;
        const int percent = static_cast<int>(value * 100 / maximum_);
        if (barShown_ && percent == percent_) return;
        percent_ = percent;
        const int width = 40;
        const int filled = percent * width / 100;
        std::cerr << "\r  reading [" << std::string(filled, '#') << std::string(width - filled, ' ') << "] " << percent
                  << "%" << std::flush;
        barShown_ = true;
    }
    void hideProgress() override { endBar(); }

private:
    static constexpr std::int64_t kBarThreshold = 4 * 1024 * 1024;

    void endBar() {
        if (barShown_) std::cerr << "\n";
        barShown_ = false;
    }

    std::string overwrite_;
    std::int64_t maximum_ = 0;
    int percent_ = 0;
    bool barShown_ = false;
};

int installPackages(const std::vector<std::string>& packages, Folders folders, const std::string& overwrite) {
    folders.resolve();
    std::vector<install::PackageListEntry> entries;
    for (const std::string& package : packages) {
        const fs::path path = fs::absolute(package);
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) throw Error("veltro", "The package " + package + " cannot be found.");
        // Exactly the named package: nothing else of its folder is selected.
        entries.push_back({path.parent_path().string(), path.filename().string(), true});
    }
    TerminalHost host(overwrite);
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
    std::cout << "Files written: " << written << ", skipped: " << skipped << ", failed: " << failed
              << ", ships registered: " << ships << "\n";
    // An installed program keeps them in the player's own folder, which is worth knowing.
    if (ships > 0) std::cout << "Ship tables are in " << nativePath(folders.program.writable + "\\ShipTGLs").string() << "\n";
    if (summary.extractError && summary.packages.size() < entries.size()) {
        std::cout << "Packages not installed after the error: " << entries.size() - summary.packages.size() << "\n";
    }
    return summary.everythingInstalled() ? 0 : 1;
}

int shipCommand(const std::string& id, Folders folders, bool add) {
    folders.resolve();
    install::ShipTables tables{folders.gamePath, folders.program.writable, install::kVersionLabel,
                               [](const std::string& message, install::MessageKind kind) {
                                   std::cerr << assistant::kindText(kind) << ": " << message << std::endl;
                               }};
    const install::ShipRegistration result = install::registerShip(
        tables, id, add ? "Add" : "Delete", [&] { std::cerr << install::waitingMessage(folders.gamePath) << std::endl; });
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
    static std::string overwrite = "ask";
    install->add_option("PACKAGE", installList, "Package files (.Veltro)")->required();
    installFolders.addOptions(install);
    install->add_option("--overwrite", overwrite, "Replacing files that exist: ask, all or none")
        ->check(CLI::IsMember({"ask", "all", "none"}))
        ->default_str("ask");
    setAction(install, [] { return installPackages(installList, installFolders, overwrite); });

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

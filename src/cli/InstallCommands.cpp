/*
 * Registers the "check", "install", "ship register" and "ship unregister" commands. check resolves
 * folders without requiring a game and runs one InstallCheck over the named packages in order. It
 * prints each package's targets with problems on stderr, or one JSON document. install requires a
 * game folder and turns each named path into exactly one selected package entry. It hands the
 * entries to PackageInstaller with a terminal host and totals the per-package results. The ship
 * commands add or remove one ship's entries. Each command returns 0 on full success and 1
 * otherwise, as the exit status.
 */
#include "cli/Commands.h"
#include "cli/Folders.h"
#include "cli/TerminalHost.h"

#include "app/Settings.h"
#include "install/apply/PackageInstaller.h"
#include "install/apply/ShipRegistration.h"
#include "install/plan/InstallCheck.h"
#include "install/plan/SafeTarget.h"
#include "install/records/GameSession.h"
#include "install/source/PackageFile.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/NativePath.h"
#include "platform/ProgramVersion.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

namespace veltro::cli {
namespace {

namespace fs = std::filesystem;

using nlohmann::json;

// A path on Linux may be any bytes; in JSON, which is UTF-8 text, a byte that is no part of UTF-8
// is given as U+FFFD rather than stopping the output.
std::string jsonText(const json& document) { return document.dump(2, ' ', false, json::error_handler_t::replace); }

// The word a target's state takes in the JSON output; the empty text after the switch is reached
// only by a value outside the listed enumerators.
const char* stateText(install::TargetState state) {
    switch (state) {
    case install::TargetState::Unchecked: return "unchecked";
    case install::TargetState::New: return "new";
    case install::TargetState::Replaces: return "replaces";
    case install::TargetState::Identical: return "identical";
    case install::TargetState::Empty: return "empty";
    case install::TargetState::Refused: return "refused";
    case install::TargetState::Fails: return "fails";
    case install::TargetState::LeftOut: return "left out";
    case install::TargetState::Document: return "document";
    case install::TargetState::Removed: return "removed";
    }
    return "";
}

// The registration word a ship-table target gets in the JSON output, in the same way as stateText.
const char* shipText(install::ShipState state) {
    switch (state) {
    case install::ShipState::Valid: return "valid";
    case install::ShipState::New: return "new";
    case install::ShipState::AlreadyRegistered: return "already registered";
    case install::ShipState::TableInvalid: return "table invalid";
    case install::ShipState::CannotRegister: return "cannot register";
    }
    return "";
}

// What the line of a target says after its name and size.
std::string targetVerdict(const install::CheckedTarget& target) {
    // Unchecked gives an empty verdict, which printCheck then leaves off the line.
    switch (target.state) {
    case install::TargetState::New: return "new";
    case install::TargetState::Replaces:
        // With an owner the verdict names the file and the Veltro that wrote it, e.g. replaces
        // a/b.py, written by Veltro "A"; without one it stays generic.
        return target.owner.empty() ? "replaces an existing file" : "replaces " + target.entry.targetPath + ", written by Veltro \"" + target.owner + "\"";
    case install::TargetState::Identical: return "identical to what is there";
    case install::TargetState::Empty: return "empty: installs no file";
    case install::TargetState::Refused: return "refused: " + target.reason;
    case install::TargetState::Fails: return "fails: " + target.reason;
    case install::TargetState::LeftOut: return "left out: " + target.reason;
    case install::TargetState::Document: return "document: kept with the install, not in the game";
    case install::TargetState::Removed: return "removed: only Veltro \"" + target.owner + "\" has it, and it goes with it";
    case install::TargetState::Unchecked: break;
    }
    return "";
}

std::string shipVerdict(const install::CheckedTarget& target) {
    // No ship state means the target is no ship table; Valid gives nothing too, so only a state
    // worth noting adds text.
    if (!target.ship) return "";
    switch (*target.ship) {
    case install::ShipState::Valid: return "";
    case install::ShipState::New: return "ship new";
    case install::ShipState::AlreadyRegistered: return "ship already registered";
    case install::ShipState::TableInvalid: return "table invalid: " + target.reason;
    case install::ShipState::CannotRegister: return "ship cannot be registered: " + target.reason;
    }
    return "";
}

// The problems of a checked package, for the message stream.
void reportProblems(const install::PackageCheck& checked) {
    const std::string& path = checked.path;
    for (const install::CheckedTarget& target : checked.targets) {
        const std::string where = path + (target.entry.sourceName.empty() ? ": target line " + std::to_string(target.entry.line)
                                                                         : ": entry " + target.entry.sourceName) + ": ";
        // Only refused, failing and unregistrable-ship targets are reported, one stderr line each
        // through terminalLine; the package's own problem comes after them.
        if (target.state == install::TargetState::Refused) {
            std::cerr << terminalLine(where + install::foreseenRefusalMessage(target.entry, target.reason)) << '\n';
        } else if (target.state == install::TargetState::Fails) {
            std::cerr << terminalLine(where + install::printableName(target.entry.targetPath) + " could not be written: " +
                                      target.reason + ".")
                      << '\n';
        } else if (target.ship == install::ShipState::TableInvalid || target.ship == install::ShipState::CannotRegister) {
            std::cerr << terminalLine(where + "the ship " + install::printableName(target.entry.shipId) +
                                      " would not be registered: " + target.reason)
                      << '\n';
        }
    }
    // A package-level problem, such as a missing file, is printed even when the package has no
    // targets.
    if (checked.problem) std::cerr << terminalLine(path + ": " + *checked.problem) << '\n';
}

void printCheck(const install::PackageCheck& checked) {
    std::cout << install::printableName(checked.path) << ":\n";
    for (const install::CheckedTarget& target : checked.targets) {
        // A target with no target path is named by its source entry instead.
        std::cout << "  " << install::printableName(target.entry.targetPath.empty() ? target.entry.sourceName : target.entry.targetPath);
        if (target.entry.isShipTable) std::cout << "  [ship table " << install::printableName(target.entry.shipId) << "]";
        std::cout << "  (" << target.entry.size << " bytes)";
        const std::string through = target.through ? install::throughLinkText(*target.through) : std::string();
        // Zero copies adds nothing; one reads "1 compiled copy of it", three "3 compiled copies of
        // it".
        const std::string compiled = target.compiledCopies == 0 ? std::string()
                                     : std::to_string(target.compiledCopies) +
                                           (target.compiledCopies == 1 ? " compiled copy" : " compiled copies") + " of it";
        // The parts follow in this fixed order, two spaces apart, and empty ones are skipped, so a
        // plain new file shows only "new".
        for (const std::string& verdict : {targetVerdict(target), compiled, shipVerdict(target), target.note, through}) {
            if (!verdict.empty()) std::cout << "  " << install::printableName(verdict);
        }
        std::cout << "\n";
    }
}

// Keys appear only when their value is set, so a reader must take a missing key as empty; "line"
// and "entry" never appear together.
json checkJson(const install::PackageCheck& checked) {
    json targets = json::array();
    for (const install::CheckedTarget& target : checked.targets) {
        json item = {{"bytes", target.entry.size}, {"state", stateText(target.state)}};
        if (target.entry.sourceName.empty()) {
            item["line"] = target.entry.line;
        } else {
            item["entry"] = target.entry.sourceName;
        }
        if (!target.entry.targetPath.empty()) item["target"] = target.entry.targetPath;
        if (target.entry.isShipTable) item["ship"] = target.entry.shipId;
        if (target.ship) item["registration"] = shipText(*target.ship);
        if (!target.reason.empty()) item["reason"] = target.reason;
        if (!target.owner.empty()) item["owner"] = target.owner;
        if (!target.note.empty()) item["note"] = target.note;
        if (target.through) item["lands"] = target.through->lands;
        if (target.compiledCopies > 0) item["compiled copies"] = target.compiledCopies;
        targets.push_back(std::move(item));
    }
    // The package's installable flag comes from the check itself, not from the targets listed
    // here.
    json out = {{"package", checked.path}, {"installable", checked.installable()}, {"targets", std::move(targets)}};
    if (checked.problem) out["problem"] = *checked.problem;
    return out;
}

int checkPackages(const std::vector<std::string>& packages, Folders folders, bool asJson, const std::string& variant,
                  const std::string& replaces) {
    // Checked against a game only when one is named or found; the package alone otherwise. One
    // check for the whole run: each package is held against what the ones before it would leave.
    folders.resolve(false);
    // An empty --variant becomes no variant at all rather than a variant named by an empty string.
    install::InstallCheck check({folders.gamePath, folders.program.writable,
                                 variant.empty() ? std::nullopt : std::optional<std::string>(variant), replaces});
    bool installable = true;
    json results = json::array();
    for (const std::string& package : packages) {
        std::error_code ec;
        const fs::path native = nativePath(package);
        // A path that is neither a file nor a folder, or cannot be examined, is taken as missing.
        const bool found = fs::is_regular_file(native, ec) || fs::is_directory(native, ec);
        const install::PackageCheck checked =
            found ? check.check(package) : install::PackageCheck{package, "the package file cannot be found.", {}};
        // One uninstallable package makes the run's status 1, yet the remaining packages are still
        // checked.
        installable = checked.installable() && installable;
        if (asJson) {
            results.push_back(checkJson(checked));
            continue;
        }
        // A missing package prints no target list, only its problem line on stderr.
        if (found) printCheck(checked);
        reportProblems(checked);
    }
    // When the check gives no answer, the text output prints no framework line and the JSON holds
    // null.
    const std::optional<bool> framework = check.frameworkPresent();
    if (asJson) {
        // Everything for JSON is gathered first and printed as one document at the end, so stdout
        // holds nothing else.
        json out = {{"game", folders.gamePath.empty() ? json(nullptr) : json(folders.gamePath)},
                    {"framework", framework ? json(*framework) : json(nullptr)},
                    {"installable", installable},
                    {"packages", std::move(results)}};
        std::cout << jsonText(out) << "\n";
    } else if (framework) {
        std::cout << install::printableName(std::string("Plugin framework: ") + (*framework ? "present" : "missing") + " in " +
                                            folders.gamePath)
                  << "\n";
    }
    return installable ? 0 : 1;
}

int installPackages(const std::vector<std::string>& packages, Folders folders, const TerminalOptions& options,
                    const std::string& replaces) {
    // Unlike check, install needs a game folder: resolve raises when none is named or found.
    folders.resolve();
    // This is raised before anything is installed, e.g. two packages with --replaces give "2 were
    // named".
    if (!replaces.empty() && packages.size() != 1) {
        throw Error("veltro", "--replaces takes the place of one Veltro with one package, archive or folder; " +
                                  std::to_string(packages.size()) + " were named.");
    }
    std::vector<install::PackageListEntry> entries;
    for (const std::string& package : packages) {
        // A path ending in a separator has no file name, so its parent is taken: "Fleet Mod/"
        // becomes the absolute "Fleet Mod" folder.
        fs::path path = fs::absolute(pathFromUtf8(package));
        // "Fleet Mod/" names the folder "Fleet Mod".
        if (!path.has_filename()) path = path.parent_path();
        std::error_code ec;
        if (!fs::is_regular_file(path, ec) && !fs::is_directory(path, ec))
            throw Error("veltro", "The package " + package + " cannot be found.");
        // Exactly the named package: nothing else of its folder is selected.
        entries.push_back({utf8PathText(path.parent_path()), utf8PathText(path.filename()), true});
    }
    // The host is handed stderr and stdin as its streams, leaving stdout to the summary printed
    // below.
    TerminalHost host(options, std::cerr, std::cin);
    install::InstallerSetup setup;
    setup.gamePath = folders.gamePath;
    setup.program = folders.program;
    setup.shipBatch = install::ShipBatch::WholeRun;
    setup.replaces = replaces;
    install::PackageInstaller installer(setup, host);
    const install::InstallSummary summary = installer.InstallSelectedPackages(entries);

    // The per-package counts are summed into the run totals while each package's JSON item is
    // built.
    std::size_t written = 0, skipped = 0, failed = 0, ships = 0;
    json perPackage = json::array();
    for (const auto& package : summary.packages) {
        written += package.filesWritten;
        skipped += package.filesSkipped;
        failed += package.filesFailed;
        ships += package.shipsRegistered;
        json item = {{"package", systemPathText(package.path)}, {"written", package.filesWritten}, {"skipped", package.filesSkipped},
                     {"failed", package.filesFailed}, {"ships", package.shipsRegistered},
                     {"complete", package.cutCompleted && package.filesFailed == 0}};
        if (!package.leftOut.empty()) item["left out"] = package.leftOut;
        if (package.replaced) item["replaced"] = *package.replaced;
        if (package.notInstalled) item["error"] = *package.notInstalled;
        if (package.variant) item["variant"] = *package.variant;
        if (!package.throughLinks.empty()) {
            json lands = json::object();
            for (const auto& way : package.throughLinks) lands[way.target] = way.lands;
            item["lands"] = std::move(lands);
        }
        perPackage.push_back(std::move(item));
    }
    // Packages selected but never reached, e.g. 4 selected with 2 in the summary gives 2 not
    // started.
    const std::size_t notStarted = summary.selected - summary.packages.size();
    // The ship tables sit under the writable program folder, which may differ from the data
    // folder.
    const std::string shipTables = nativePath(folders.program.writable + "\\ShipTGLs").string();
    if (options.json) {
        json out = {{"game", folders.gamePath}, {"written", written}, {"skipped", skipped}, {"failed", failed}, {"ships", ships},
                    {"not started", notStarted}, {"ship tables", shipTables}, {"complete", summary.everythingInstalled()},
                    {"packages", std::move(perPackage)}};
        std::cout << jsonText(out) << "\n";
    } else if (!options.quiet) {
        std::cout << "Files written: " << written << ", skipped: " << skipped << ", failed: " << failed
                  << ", ships registered: " << ships << "\n";
        // An installed program keeps them in the player's own folder, which is worth knowing.
        if (ships > 0) std::cout << install::printableName("Ship tables are in " + shipTables) << "\n";
        if (notStarted > 0) std::cout << "Packages not installed after the error: " << notStarted << "\n";
        for (const auto& package : summary.packages) {
            if (package.replaced) {
                std::cout << install::printableName(systemPathText(package.path) + " replaced the earlier install of \"" +
                                                    *package.replaced + "\"")
                          << "\n";
            }
            for (const auto& way : package.throughLinks) {
                std::cout << install::printableName(way.target + ": " + install::throughLinkText(way)) << "\n";
            }
            // One line for each reason, in the order they first come.
            std::vector<std::string> reasons;
            // Duplicates are dropped in first-seen order; leftOut and leftOutWhy are read together
            // by index below, so they must be of equal length.
            for (const std::string& why : package.leftOutWhy) {
                if (std::find(reasons.begin(), reasons.end(), why) == reasons.end()) reasons.push_back(why);
            }
            for (const std::string& why : reasons) {
                std::cout << "Left out of " << install::printableName(systemPathText(package.path)) << " (" << why << "):";
                // With files a, b and c left out for reasons X, Y and X, the lines read "(X): a;
                // c;" and then "(Y): b;".
                for (std::size_t i = 0; i < package.leftOut.size(); ++i) {
                    if (package.leftOutWhy[i] == why) std::cout << " " << install::printableName(package.leftOut[i]) << ";";
                }
                std::cout << "\n";
            }
        }
    }
    // Status 1 when anything selected was not fully installed, even if other packages were.
    return summary.everythingInstalled() ? 0 : 1;
}

int shipCommand(const std::string& id, Folders folders, bool add) {
    folders.resolve();
    // Each message the tables report goes to stderr, prefixed by the text of its kind.
    install::ShipTables tables{folders.gamePath, folders.program.writable, kVersionLabel,
                               [](const std::string& message, install::MessageKind kind) {
                                   std::cerr << terminalLine(assistant::kindText(kind) + ": " + message) << std::endl;
                               }};
    // The last callback prints the waiting message for the game folder whenever registerShip calls
    // it.
    const install::ShipRegistration result = install::registerShip(
        tables, id, add ? install::ShipMode::Add : install::ShipMode::Delete, [&] { std::cerr << terminalLine(install::waitingMessage(folders.gamePath)) << std::endl; });
    // NothingDone counts as success with status 0; only Failed, or a value outside the list, gives
    // 1.
    switch (result) {
    case install::ShipRegistration::Added: std::cout << install::printableName("Ship " + id + " registered.") << "\n"; return 0;
    case install::ShipRegistration::Replaced: std::cout << install::printableName("Ship " + id + " registered again from its table.") << "\n"; return 0;
    case install::ShipRegistration::Removed: std::cout << install::printableName("Ship " + id + " unregistered.") << "\n"; return 0;
    case install::ShipRegistration::NothingDone: std::cout << install::printableName("Ship " + id + " is not registered: nothing changed.") << "\n"; return 0;
    case install::ShipRegistration::Failed: break;
    }
    return 1;
}

} // namespace

// The option storage is static, so it outlives this function; the captureless actions read it when
// runSelected runs them.
void addInstallCommands(CLI::App& app) {
    auto* check = app.add_subcommand("check", "Show what installing packages would do, without writing anything");
    static std::vector<std::string> checkList;
    static Folders checkFolders;
    static bool checkAsJson = false;
    static std::string checkVariant;
    check->add_option("PACKAGE", checkList, "Package files (.Veltro) and mod archives (zip, 7z, rar, tar)")->required();
    check->add_option("--variant", checkVariant, "The variant to install of an archive that holds several (its folder's name)");
    static std::string checkReplaces;
    check->add_option("--replaces", checkReplaces, "An installed Veltro the package would take the place of (its older version)");
    // Adds --game-path and --program-dir to check.
    checkFolders.addOptions(check);
    check->add_flag("--json", checkAsJson, "Print the result as JSON (see the README)");
    setAction(check, [] { return checkPackages(checkList, checkFolders, checkAsJson, checkVariant, checkReplaces); });

    auto* install = app.add_subcommand("install", "Install packages into the game");
    static std::vector<std::string> installList;
    static Folders installFolders;
    static TerminalOptions installOptions;
    install->add_option("PACKAGE", installList, "Package files (.Veltro) and mod archives (zip, 7z, rar, tar)")->required();
    static std::string installReplaces;
    install->add_option("--replaces", installReplaces,
                        "An installed Veltro this one takes the place of (its older version): what only the old one has goes");
    install->add_option("--variant", installOptions.variant,
                        "The variant to install of an archive that holds several (its folder's name)");
    installFolders.addOptions(install);
    addOverwriteOption(install, installOptions);
    install->add_flag("-q,--quiet", installOptions.quiet, "Print only warnings and errors");
    install->add_flag("--json", installOptions.json, "Print the summary as JSON (see the README)");
    setAction(install, [] {
        // Set when the command runs, not at registration: a progress bar only when stderr is a
        // terminal.
        installOptions.barAllowed = isTerminal(2);
        return installPackages(installList, installFolders, installOptions, installReplaces);
    });

    auto* ship = app.add_subcommand("ship", "Register ships in the game's string tables, or take them out");
    ship->require_subcommand(1);
    static std::string shipId;
    static Folders shipFolders;
    // register and unregister share shipId and shipFolders, which works since only one subcommand
    // can be chosen; each action keeps its own add by value.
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

/*
 * Adds the owner, list, show and uninstall commands for the packages installed in a game. list,
 * show and uninstall go through the service from serviceFor(folders), while owner reads the
 * install records itself and resolves the folders first. show and list can print JSON through
 * nlohmann, and their text output passes through install::printableName. A damaged install record
 * is never shown as a normal install: list reports it apart, show refuses it, and uninstall
 * accepts it only with --forget. The exit status is 1 whenever something is missing, damaged or
 * not wholly undone.
 */
#include "cli/Commands.h"
#include "cli/Folders.h"
#include "cli/RecordSupport.h"
#include "cli/TerminalHost.h"

#include "install/plan/SafeTarget.h"
#include "install/records/FileOwner.h"
#include "install/records/InstalledVeltros.h"
#include "platform/CodePage.h"
#include "platform/ContentHash.h"
#include "platform/Error.h"
#include "platform/NativePath.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

// The installed packages of a game: what is there, what each one changed, and taking them out.
namespace veltro::cli {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The texts double as values: show compares a change's "state" text with the OriginalMissing text,
// so the four texts must stay distinct. A value outside the enum gives an empty string.
const char* stateText(install::ChangeState state) {
    switch (state) {
    case install::ChangeState::AsInstalled: return "as installed";
    case install::ChangeState::ChangedSince: return "changed since";
    case install::ChangeState::ReplacedByLater: return "replaced by a later install";
    case install::ChangeState::OriginalMissing: return "original missing";
    }
    return "";
}

// A damaged record and what can be done about it, as one message.
std::string damagedAdvice(const install::DamagedRecord& damaged) {
    return install::damagedRecordMessage(damaged) + "  \"veltro uninstall " + damaged.name +
           " --forget\" takes it out of the books without touching the game.";
}

// plural(1, "file", "files") gives "1 file"; plural(0, ...) and plural(2, ...) give "0 files" and
// "2 files".
std::string plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// One change as the show command gives it: what kind, which thing, and its state now.
struct ChangeView {
    // A file change is a "file" when its root is the game folder and a "ship table" otherwise.
    // "replaced" means a backup of the earlier content exists, and "removed" means the install
    // wrote nothing there.
    json operator()(const install::FileChange& change) const {
        return {{"type", change.root == install::FileRoot::Game ? "file" : "ship table"},
                {"target", change.target},
                {"replaced", change.backup.has_value()},
                {"removed", !change.written.has_value()}};
    }
    json operator()(const install::FolderChange& change) const {
        return {{"type", "folder"}, {"target", change.target}, {"removed", change.removed}};
    }
    json operator()(const install::AttributeChange& change) const {
        return {{"type", "attributes"}, {"target", change.target}, {"before", change.before}, {"after", change.after}};
    }
    // The entry's key stands as its target; "replaced" means the entry existed before, and
    // "removed" means it has no value after.
    json operator()(const install::EntryChange& change) const {
        return {{"type", "entry"}, {"table", install::tableName(change.table)}, {"target", change.key},
                {"replaced", change.before.has_value()}, {"removed", !change.after.has_value()}};
    }
};

// Reads back the JSON made by ChangeView. An entry gives "<table> entry <key>", and any other
// change gives "<type> <target>", e.g. "ship table X".
std::string describe(const json& change) {
    const std::string type = change["type"];
    if (type == "entry") return change["table"].get<std::string>() + " entry " + change["target"].get<std::string>();
    return type + " " + change["target"].get<std::string>();
}

// A damaged record is listed, and named on the error output; the status is then 1, since
// something needs the player's attention.
int list(Folders folders, bool asJson) {
    // Listed once, then split, so that the damaged and healthy records come from the same reading.
    const auto all = serviceFor(folders).list();
    std::vector<install::InstalledVeltro> installed;
    std::vector<install::DamagedRecord> damaged;
    for (const auto& veltro : all) {
        if (veltro.damaged) damaged.push_back(*veltro.damaged);
        else installed.push_back(veltro);
    }
    // Warnings go to the error output before anything else, so stdout carries only the JSON
    // document when --json is given.
    for (const auto& record : damaged) std::cerr << terminalLine("Warning: " + damagedAdvice(record)) << "\n";
    if (asJson) {
        json out = {{"game", folders.gamePath}, {"installed", json::array()}};
        for (const auto& veltro : installed) {
            json item = {{"name", veltro.name}, {"kind", install::recordKindText(veltro.kind)}, {"installed", veltro.installedAt},
                         {"files", veltro.files}, {"ships", veltro.ships}, {"state", install::installStateText(veltro.state)}};
            // "kept bytes" appears only for disabled installs, and "kept copy damaged" only when a
            // kept copy was found damaged.
            if (veltro.state == install::InstallState::Disabled) item["kept bytes"] = veltro.keptBytes;
            if (veltro.keptDamage) item["kept copy damaged"] = *veltro.keptDamage;
            out["installed"].push_back(std::move(item));
        }
        // nlohmann turns a null value into an array on push_back, so the "damaged" key exists only
        // when there is at least one damaged record.
        for (const auto& record : damaged) {
            out["damaged"].push_back({{"name", record.name}, {"record", record.path}, {"cause", record.cause},
                                      {"state", install::installStateText(install::InstallState::Damaged)}});
        }
        std::cout << out.dump(2) << "\n";
        return damaged.empty() ? 0 : 1;
    }
    // Names come from package file names and record files: escaped, so none can steer the terminal.
    if (all.empty()) std::cout << install::printableName("Nothing is installed in " + folders.gamePath + ".") << "\n";
    // Sums the kept copies of disabled installs only; an install whose kept copy is damaged still
    // adds its keptBytes.
    std::uint64_t keptBytes = 0;
    for (const auto& veltro : installed) {
        std::string state;
        if (veltro.state == install::InstallState::Disabled) {
            state = veltro.keptDamage ? "; disabled, its kept copy is damaged: " + *veltro.keptDamage
                                      : "; disabled, kept copy " + install::sizeText(veltro.keptBytes);
            keptBytes += veltro.keptBytes;
        }
        std::cout << install::printableName(veltro.name + "  (" + veltro.installedAt + "; " + plural(veltro.files, "file", "files") +
                                            ", " + plural(veltro.ships, "ship", "ships") +
                                            (veltro.kind == install::RecordKind::Framework ? "; plugin framework" : "") + state + ")")
                  << "\n";
    }
    if (keptBytes > 0) std::cout << "Kept copies of disabled Veltros take " << install::sizeText(keptBytes) << ".\n";
    // Damaged records come after the healthy ones in text output, and the name is the only thing
    // printed for each.
    for (const auto& record : damaged) std::cout << install::printableName(record.name) << "  (damaged install record)\n";
    return damaged.empty() ? 0 : 1;
}

int show(const std::string& name, Folders folders, bool asJson) {
    const auto details = serviceFor(folders).details(name);
    // An unknown name and a damaged record both end the command with an Error instead of printing
    // a partial view.
    if (!details) throw Error("veltro show", "No Veltro named \"" + name + "\" is installed in " + folders.gamePath + ".");
    if (details->summary.damaged) throw Error("veltro show", damagedAdvice(*details->summary.damaged));
    json changes = json::array();
    // The changes are built once as JSON, and the text output below reads its lines back from the
    // same objects.
    for (const install::ChangeStatus& status : details->changes) {
        json change = std::visit(ChangeView{}, status.change);
        change["state"] = stateText(status.state);
        // "later" is set only for a change replaced by a later install, and "compiled copies" only
        // when the count is above zero.
        if (status.state == install::ChangeState::ReplacedByLater) change["later"] = status.laterRecord;
        if (status.compiledCopies > 0) change["compiled copies"] = status.compiledCopies;
        changes.push_back(std::move(change));
    }
    if (asJson) {
        json out = {{"name", details->summary.name},
                    {"kind", install::recordKindText(details->summary.kind)},
                    {"installed", details->summary.installedAt},
                    {"state", install::installStateText(details->summary.state)},
                    {"changes", std::move(changes)}};
        // The package path and hash are added only for record kinds that have a source package.
        if (install::hasSource(details->summary.kind)) {
            out["package"] = {{"path", details->packagePath}, {"hash", details->packageHash}};
        }
        if (!details->variant.empty()) out["variant"] = details->variant;
        std::cout << out.dump(2) << "\n";
        return 0;
    }
    std::string heading = details->summary.name + "  (installed " + details->summary.installedAt;
    // The text heading tests the package path for emptiness instead of using hasSource as the JSON
    // output does.
    if (!details->packagePath.empty()) heading += " from " + details->packagePath;
    if (!details->variant.empty()) heading += ", variant \"" + details->variant + "\"";
    if (details->summary.state == install::InstallState::Disabled) heading += "; disabled: its changes as it will make them again";
    std::cout << install::printableName(heading + ")") << "\n";
    for (const json& change : changes) {
        const std::string state = change["state"];
        // The original-missing state is replaced by a full sentence naming the target; every other
        // state is printed as its text.
        std::string line = "  " + describe(change) + ": " +
                           (state == stateText(install::ChangeState::OriginalMissing)
                                ? "the original of " + change["target"].get<std::string>() + " is missing from Veltro\\backup"
                                : state);
        if (change.contains("later")) line += " (\"" + change["later"].get<std::string>() + "\")";
        if (change.contains("compiled copies")) {
            // For example, 2 gives "; 2 compiled copies go with it" and 1 gives "; 1 compiled copy
            // goes with it".
            line += "; " + plural(change["compiled copies"].get<std::size_t>(), "compiled copy goes", "compiled copies go") + " with it";
        }
        std::cout << install::printableName(line) << "\n";
    }
    return 0;
}

int uninstall(const std::vector<std::string>& names, Folders folders, bool force, bool forget) {
    auto service = serviceFor(folders);
    bool everything = true;
    bool changedSince = false;  // the one case --force helps with
    for (const std::string& name : names) {
        // The list, not the details: those read every file the install wrote.
        const auto listed = service.list();
        const auto veltro = std::find_if(listed.begin(), listed.end(), [&](const install::InstalledVeltro& v) {
            // Names match regardless of case in UTF-8; the name as typed, not as recorded, is what
            // the service calls below receive.
            return codepage::equalsIgnoreCaseUtf8(v.name, name);
        });
        if (veltro == listed.end()) {
            std::cerr << terminalLine("uninstall: No Veltro named \"" + name + "\" is installed in " + folders.gamePath + ".") << "\n";
            everything = false;
            continue;
        }
        // --forget must go with a damaged record and a damaged record needs --forget. Either
        // mismatch is reported, fails the run, and the next name is still tried.
        if (forget != veltro->damaged.has_value()) {
            std::cerr << terminalLine("Critical: " + (forget ? "The install record of Veltro \"" + name +
                                                                   "\" is not damaged; --forget takes only a damaged record "
                                                                   "out of the books."
                                                             : damagedAdvice(*veltro->damaged)))
                      << "\n";
            everything = false;
            continue;
        }
        if (forget) {
            std::cout << install::printableName(install::forgottenMessage(veltro->name, service.forget(name))) << "\n";
            continue;
        }
        const install::UninstallOutcome outcome = service.uninstall(name, force);
        const bool whole = reportUndo(name, outcome, changedSince);
        if (outcome.removed) std::cout << install::printableName(install::removedMessage(name)) << "\n";
        // The status stays 0 only if every name was found and reportUndo judged each undo whole.
        everything = everything && whole;
    }
    // Printed once after all names rather than after each one.
    if (changedSince && !force) std::cerr << terminalLine("Use --force to put back what was changed since the install as well.") << "\n";
    return everything ? 0 : 1;
}

// A game file as records name it: a path inside the game folder, or one relative to it.
std::string gameTarget(const std::string& given, const std::string& gamePath) {
    const fs::path path = pathFromUtf8(given);
    fs::path relative = path;
    // An absolute path is made relative to the game folder lexically, without touching the disk;
    // lexically_relative gives an empty path when no relative form exists, e.g. for another drive.
    if (path.is_absolute()) {
        relative = path.lexically_normal().lexically_relative(nativePath(gamePath).lexically_normal());
    }
    std::string target;
    for (const fs::path& part : relative) {
        const std::string text = utf8PathText(part);
        if (text.empty() || text == "." || text == "/" || text == "\\") continue;
        // A ".." part empties the target and stops the walk, so "scripts/../Main.py" gives an
        // empty target and the Error below.
        if (text == "..") target.clear();
        if (text == "..") break;
        // Parts are joined with leading backslashes, e.g. game "C:\Game" and
        // "C:\Game\scripts\Main.py" give "\scripts\Main.py" before recordedTarget.
        target += "\\" + text;
    }
    // Also refuses an absolute path outside the game folder, whose relative form starts with "..".
    if (target.empty() || relative.empty() || *relative.begin() == "..") {
        throw Error("veltro owner", given + " is not a file in the game folder " + gamePath + ".");
    }
    return install::recordedTarget(target);
}

int owner(const std::vector<std::string>& paths, Folders folders) {
    // owner reads the records directly instead of through serviceFor, so it resolves the folders
    // here itself.
    folders.resolve();
    const std::vector<install::InstallRecord> records = install::readInstalledRecords(folders.gamePath);
    std::vector<const install::InstallRecord*> installed;
    // The pointers point into records, which is not changed again in this function, so they stay
    // valid through the loop.
    for (const auto& record : records) installed.push_back(&record);
    NativePathResolver resolver;
    bool allThere = true;
    for (const std::string& path : paths) {
        const std::string target = gameTarget(path, folders.gamePath);
        // The fingerprint is passed as a callback rather than a value. Its path is the game path
        // plus the target, which already begins with a backslash.
        const install::FileOwner found = install::ownerOf(installed, target, [&] { return fingerprintFile(resolver.resolve(folders.gamePath + target)); });
        std::cout << install::printableName(install::ownerText(target, found)) << "\n";
        // Only a Missing owner state fails the run; every other state still prints and keeps the
        // status at 0.
        allThere = allThere && found.state != install::FileOwner::State::Missing;
    }
    return allThere ? 0 : 1;
}

} // namespace

// As with the pack commands, the options are statics because the action lambdas capture nothing
// and run after registration.
void addRecordCommands(CLI::App& app) {
    static std::vector<std::string> ownerPaths;
    static Folders ownerFolders;
    auto* ownerCommand = app.add_subcommand("owner", "Name the installed Veltro whose content each game file holds now");
    ownerCommand->add_option("PATH", ownerPaths, "Game files: inside the game folder, or relative to it (scripts/Main.py)")->required();
    ownerFolders.addOptions(ownerCommand, false);
    setAction(ownerCommand, [] { return owner(ownerPaths, ownerFolders); });

    static Folders listFolders;
    static bool listJson = false;
    auto* listCommand = app.add_subcommand("list", "List the Veltros installed in the game, with date, files and ships");
    listFolders.addOptions(listCommand, false);
    listCommand->add_flag("--json", listJson, "Print {\"game\":..,\"installed\":[{\"name\",\"kind\",\"installed\",\"files\",\"ships\",\"state\"}]}");
    setAction(listCommand, [] { return list(listFolders, listJson); });

    static std::string showName;
    static Folders showFolders;
    static bool showJson = false;
    auto* showCommand = app.add_subcommand("show", "List every change an installed Veltro made and its state now");
    showCommand->add_option("NAME", showName, "The Veltro's name (its package file name without .Veltro)")->required();
    showFolders.addOptions(showCommand);
    showCommand->add_flag("--json", showJson, "Print the changes as JSON (see the README)");
    setAction(showCommand, [] { return show(showName, showFolders, showJson); });

    static std::vector<std::string> uninstallNames;
    static Folders uninstallFolders;
    static bool force = false;
    static bool forget = false;
    auto* uninstallCommand =
        app.add_subcommand("uninstall", "Take installed Veltros out of the game, putting back what stood before");
    uninstallCommand->add_option("NAME", uninstallNames, "The Veltros' names")->required();
    uninstallFolders.addOptions(uninstallCommand);
    uninstallCommand->add_flag("--force", force, "Put back files and entries changed since the install, too");
    uninstallCommand
        ->add_flag("--forget", forget,
                   "Take a damaged install record out of the books without touching the game (what it kept goes to Veltro\\kept)")
        ->excludes("--force");
    setAction(uninstallCommand, [] { return uninstall(uninstallNames, uninstallFolders, force, forget); });
}

} // namespace veltro::cli

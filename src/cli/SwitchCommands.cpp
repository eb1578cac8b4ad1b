/*
 * Registers the disable, enable and profile commands and reports their outcomes. Disable and
 * enable open a fresh GameSession for each name through openSession, which resolves the folders
 * and warns about recoveries. Each name's outcome then goes to reportDisable or reportEnable,
 * whose booleans combine into exit code 0 or 1. Profile use runs through install::useProfile with
 * one callback per switch, while save, list and delete each work inside a single session. Option
 * values live in function-level statics so the CLI11 actions, which run after parsing, can read
 * them.
 */
#include "cli/Commands.h"
#include "cli/Folders.h"
#include "cli/RecordSupport.h"
#include "cli/TerminalHost.h"

#include "install/plan/SafeTarget.h"
#include "install/switching/Profiles.h"
#include "install/switching/Switching.h"
#include "platform/CodePage.h"
#include "platform/Error.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

// Switching installs off and on without their sources, and sets of them (profiles).
namespace veltro::cli {
namespace {

void printLine(const std::string& text) { std::cout << install::printableName(text) << "\n"; }
void warn(const std::string& text) { std::cerr << terminalLine("Warning: " + text) << "\n"; }
void critical(const std::string& text) { std::cerr << terminalLine("Critical: " + text) << "\n"; }

// A disable, told; false when it did not go through whole.
bool reportDisable(const std::string& name, const install::DisableOutcome& outcome, bool& changedSince) {
    for (const std::string& path : outcome.notKept) warn(install::notKeptMessage(name, path));
    // reportUndo runs even when nothing was removed, so its warnings and failures are still told;
    // the "disabled" line follows only when the removal itself happened.
    const bool whole = reportUndo(name, outcome.undone, changedSince);
    if (outcome.undone.removed) printLine(install::disabledMessage(name));
    return whole;
}

bool reportEnable(const std::string& name, const install::EnableOutcome& outcome) {
    printLine(install::enabledMessage(name));
    // With 1 skipped file this prints "1 file that stood where "x" writes was kept as it was.";
    // with 3 it prints "3 files that stood … were kept as they were."
    if (outcome.filesSkipped > 0) {
        warn(std::to_string(outcome.filesSkipped) + (outcome.filesSkipped == 1 ? " file that stood" : " files that stood") +
             " where \"" + name + "\" writes " + (outcome.filesSkipped == 1 ? "was" : "were") + " kept as " +
             (outcome.filesSkipped == 1 ? "it was." : "they were."));
    }
    // Skipped files make the enable count as not whole, so the command exits 1 even though the
    // name was enabled.
    return outcome.filesSkipped == 0;
}

// One session on the game, recovering first as every command does.
std::unique_ptr<install::GameSession> openSession(Folders& folders) {
    folders.resolve();
    auto session = std::make_unique<install::GameSession>(
        install::GameFolders{folders.gamePath, folders.program.writable},
        [gamePath = folders.gamePath] { std::cerr << terminalLine(install::waitingMessage(gamePath)) << std::endl; });
    // Recovery notes are read once the session is constructed; they only warn and never stop the
    // command.
    for (const auto& note : session->recovered()) warn(install::recoveryMessage(note));
    return session;
}

// Each name in a session of its own, so that one that fails leaves the others switched.
template <typename Switch>
int switchEach(const std::vector<std::string>& names, Folders folders, Switch switchOne) {
    // folders is a copy, so each openSession call resolves that copy and leaves the caller's
    // static untouched.
    bool everything = true;
    for (const std::string& name : names) {
        try {
            auto session = openSession(folders);
            // switchOne is called before the &&, so an earlier false never skips the switch of a
            // later name.
            everything = switchOne(*session, name) && everything;
        } catch (const Error& e) {
            // An Error from one name is told and counted as a failure, and the loop goes on with
            // the next name.
            critical(e.description());
            everything = false;
        }
    }
    // For names a and b where b threw, the result is 1 while a stays switched.
    return everything ? 0 : 1;
}

int useProfile(const std::string& name, Folders folders, const TerminalOptions& options) {
    folders.resolve();
    TerminalHost host(options, std::cerr, std::cin);
    bool everything = true;
    bool changedSince = false;
    // Each switch the profile needs is reported as it is made and folded into everything, the same
    // way switchEach combines names.
    const std::vector<std::string> leftOut = install::useProfile(
        {folders.gamePath, folders.program.writable}, name, host,
        [&](const install::ProfileSwitch& made) {
            everything = (made.step.enable ? reportEnable(made.step.name, made.enabled)
                                           : reportDisable(made.step.name, made.disabled, changedSince)) &&
                         everything;
        },
        [gamePath = folders.gamePath] { std::cerr << terminalLine(install::waitingMessage(gamePath)) << std::endl; });
    // Each install the profile could not bring into line gets its own warning and makes the exit
    // code 1.
    for (const std::string& veltro : leftOut) {
        warn(install::profileLeftOutMessage(veltro, name));
    }
    printLine("The game now has the Veltros of the profile \"" + name + "\".");
    return everything && leftOut.empty() ? 0 : 1;
}

int listProfiles(Folders folders) {
    auto session = openSession(folders);
    const std::vector<std::string> now = install::enabledInstalls(*session);
    const auto line = [&](const std::string& profileName, const std::vector<std::string>& enabled, const std::string& what) {
        // A profile is marked in use only when its list matches the enabled installs in length and
        // order, comparing UTF-8 names without regard to case. So [A, B] matches [a, b] but not
        // [b, a].
        const bool current = enabled.size() == now.size() &&
                             std::equal(enabled.begin(), enabled.end(), now.begin(),
                                        [](const std::string& a, const std::string& b) { return codepage::equalsIgnoreCaseUtf8(a, b); });
        printLine(profileName + "  (" + what + ")" + (current ? "  [in use]" : ""));
    };
    // The built-in no-profile entry is listed first and is marked in use only when nothing is
    // enabled.
    line(install::kNoProfile, {}, "every Veltro disabled");
    for (const install::Profile& profile : install::savedProfiles(*session)) {
        std::string names;
        // For [A, B] this builds "A", "B": the first name opens with a quote, and each later one
        // with a comma, a space and a quote.
        for (const std::string& veltro : profile.enabled) names += (names.empty() ? "\"" : ", \"") + veltro + "\"";
        line(profile.name, profile.enabled, profile.enabled.empty() ? "no Veltro enabled" : names);
    }
    return 0;
}

} // namespace

void addSwitchCommands(CLI::App& app) {
    // These statics outlive the function: CLI11 fills them during parsing, and the capture-less
    // action lambdas read them afterwards.
    static std::vector<std::string> disableNames;
    static Folders disableFolders;
    auto* disable = app.add_subcommand("disable", "Take installed Veltros out of the game, keeping their files to enable them again");
    disable->add_option("NAME", disableNames, "The Veltros' names")->required();
    disableFolders.addOptions(disable);
    setAction(disable, [] {
        bool changedSince = false;
        return switchEach(disableNames, disableFolders, [&](install::GameSession& session, const std::string& name) {
            return reportDisable(name, install::disableInstall(session, name), changedSince);
        });
    });

    static std::vector<std::string> enableNames;
    static Folders enableFolders;
    static TerminalOptions enableOptions;
    auto* enable = app.add_subcommand("enable", "Put disabled Veltros back into the game from their kept files");
    enable->add_option("NAME", enableNames, "The Veltros' names")->required();
    enableFolders.addOptions(enable);
    addOverwriteOption(enable, enableOptions);
    setAction(enable, [] {
        // One host is built per command run and shared by reference across every name's enable.
        TerminalHost host(enableOptions, std::cerr, std::cin);
        return switchEach(enableNames, enableFolders,
                          [&](install::GameSession& session, const std::string& name) {
                              return reportEnable(name, install::enableInstall(session, name, host));
                          });
    });

    auto* profile = app.add_subcommand("profile", "Save the set of enabled Veltros under a name, and switch between sets");
    profile->require_subcommand(1);
    // profileName and profileFolders are shared by save, use, list and delete;
    // require_subcommand(1) lets only one of them run per invocation.
    static std::string profileName;
    static Folders profileFolders;
    static TerminalOptions useOptions;
    auto* save = profile->add_subcommand("save", "Keep which Veltros are enabled now, in their order, as a profile");
    save->add_option("NAME", profileName, "The profile's name")->required();
    profileFolders.addOptions(save);
    setAction(save, [] {
        auto session = openSession(profileFolders);
        const install::Profile saved = install::saveProfile(*session, profileName);
        printLine("The profile \"" + profileName + "\" keeps " + std::to_string(saved.enabled.size()) +
                  (saved.enabled.size() == 1 ? " enabled Veltro." : " enabled Veltros."));
        return 0;
    });
    auto* use = profile->add_subcommand("use", "Disable and enable Veltros until the game has the profile's set (\"none\": every one disabled)");
    use->add_option("NAME", profileName, "The profile's name, or none")->required();
    profileFolders.addOptions(use);
    addOverwriteOption(use, useOptions);
    setAction(use, [] { return useProfile(profileName, profileFolders, useOptions); });
    auto* list = profile->add_subcommand("list", "List the saved profiles and the Veltros each keeps enabled");
    profileFolders.addOptions(list, false);
    setAction(list, [] { return listProfiles(profileFolders); });
    auto* remove = profile->add_subcommand("delete", "Delete a saved profile (no Veltro is switched)");
    remove->add_option("NAME", profileName, "The profile's name")->required();
    profileFolders.addOptions(remove);
    setAction(remove, [] {
        auto session = openSession(profileFolders);
        // A false result means no profile by that name exists. It becomes an Error, which main
        // prints before returning 1.
        if (!install::deleteProfile(*session, profileName)) {
            throw Error("veltro profile", "No profile named \"" + profileName + "\" is saved for " + profileFolders.gamePath + ".");
        }
        printLine("The profile \"" + profileName + "\" has been deleted.");
        return 0;
    });
}

} // namespace veltro::cli

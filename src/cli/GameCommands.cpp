/*
 * Registers the "game" command and the "settings" group with its "get" and "set" subcommands.
 * "game" runs the program's own game-folder lookup, which stores what it finds. It then prints
 * that folder with the program's data and ship-table folders; with --all it lists every install
 * found and stores nothing. "settings get" and "settings set" read and write one per-user setting
 * by its key. Option values live in statics or in shared state captured by the actions, since
 * CLI11 writes into them while parsing and the actions run only after this function has returned.
 */
#include "cli/Commands.h"

#include "app/Settings.h"
#include "install/plan/SafeTarget.h"
#include "platform/NativePath.h"
#include "platform/ProgramPath.h"

#include <iostream>
#include <memory>
#include <vector>

namespace veltro::cli {

namespace {

// Prints two lines for one install: "(none)" stands for an empty folder, and the stbc.exe note is
// added only when a folder is named but HoldsGame is false.
void printInstall(const app::GameInstall& install) {
    // The folder comes from the registry or the settings, which other programs write.
    std::cout << install::printableName("Game folder: " + (install.Folder.empty() ? std::string("(none)") : install.Folder)) << '\n'
              << install::printableName("Found by: " + app::describe(install));
    if (!install.Folder.empty() && !install.HoldsGame) std::cout << " (the folder holds no stbc.exe)";
    std::cout << '\n';
}

} // namespace

void addGameCommands(CLI::App& app) {
    // Static, so the parsed flag is still there when the action runs after registration.
    static bool all = false;
    auto* game = app.add_subcommand(
        "game", "Find the game folder as the program's start does (and store it, as the start does); "
                "print it and where it came from, and the folders the program reads its data from and "
                "writes its ship tables to");
    game->add_flag("--all", all,
                   "Print every game folder found instead, best first (the program takes the first), and "
                   "where each came from; nothing is stored");
    setAction(game, [] {
        if (all) {
            const std::vector<app::GameInstall> installs = app::FindGameInstalls();
            for (std::size_t i = 0; i < installs.size(); ++i) {
                // A blank line separates one install from the next, with none before the first.
                if (i) std::cout << '\n';
                printInstall(installs[i]);
            }
            // With nothing found, an install with an empty folder is printed, so the output reads
            // "Game folder: (none)".
            if (installs.empty()) printInstall({});
            return 0;
        }
        app::SettingsState state;
        printInstall(app::LookUpGameFolder(state));
        const ProgramFolders program = locateProgramFolders();
        std::cout << install::printableName("Program data: " + nativePath(program.data).string()) << '\n'
                  << install::printableName("Ship tables: " + nativePath(program.writable + "\\ShipTGLs").string()) << '\n';
        return 0;
    });

    auto* settings = app.add_subcommand("settings", "Read and write the program's per-user settings");
    // Exactly one of get or set must follow, so "settings" alone is a usage error.
    settings->require_subcommand(1);

    struct GetOptions {
        std::string key;
        std::string fallback;
    };
    // The shared pointer keeps the storage CLI11 parses into alive inside the action's copy once
    // this function returns.
    auto get = std::make_shared<GetOptions>();
    auto* getCommand = settings->add_subcommand("get", "Print the stored text of KEY");
    getCommand->add_option("KEY", get->key, "GamePath, ChompaHelper, SoundFX, VideoFX, Veltro_LastPath, ...")
        ->required();
    getCommand->add_option("--default", get->fallback, "Printed when KEY was never written (default: empty)");
    setAction(getCommand, [get] {
        // A key never written prints the --default text, which is empty unless given.
        std::cout << install::printableName(app::ReadSetting(get->key, get->fallback)) << '\n';
        return 0;
    });

    struct SetOptions {
        std::string key;
        std::string value;
    };
    auto set = std::make_shared<SetOptions>();
    auto* setCommand = settings->add_subcommand("set", "Store VALUE as the text of KEY");
    setCommand->add_option("KEY", set->key, "The setting's name")->required();
    // Required but allowed to be empty, so an empty string given on the command line stores an
    // empty text.
    setCommand->add_option("VALUE", set->value, "The text to store (may be empty)")->required();
    setAction(setCommand, [set] {
        app::WriteSetting(set->key, set->value);
        return 0;
    });
}

} // namespace veltro::cli

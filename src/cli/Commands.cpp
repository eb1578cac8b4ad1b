/*
 * Keeps one table from each subcommand to its action, filled by setAction as the command groups
 * register. After parsing, runSelected walks the chosen path and runs the deepest action found.
 */
#include "cli/Commands.h"

#include <map>

namespace veltro::cli {
namespace {

// A function-local static, so the table exists before the first setAction call uses it.
std::map<const CLI::App*, Action>& actions() {
    static std::map<const CLI::App*, Action> table;
    return table;
}

} // namespace

void setAction(CLI::App* command, Action action) { actions()[command] = std::move(action); }

void registerCommands(CLI::App& app) {
    addGameCommands(app);
    addInstallCommands(app);
    addPackCommands(app);
    addRecordCommands(app);
    addSwitchCommands(app);
    addTglCommands(app);
}

int runSelected(const CLI::App& app) {
    // The deepest chosen subcommand that has an action runs.
    const CLI::App* current = &app;
    Action chosen;
    while (current) {
        // A later match overwrites an earlier one, so the deepest command wins.
        if (auto it = actions().find(current); it != actions().end()) chosen = it->second;
        auto subs = current->get_subcommands();
        current = subs.empty() ? nullptr : subs.front();
    }
    // Status 2 when no command on the chosen path has an action.
    return chosen ? chosen() : 2;
}

} // namespace veltro::cli

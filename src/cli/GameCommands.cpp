#include "cli/Commands.h"

#include <iostream>

namespace veltro::cli {

void addGameCommands(CLI::App& app) {
    auto* game = app.add_subcommand("game", "Print the game folder the program finds, and where it came from");
    setAction(game, [] {
        std::cout << "Game folder: (lookup not built yet)\n";
        return 0;
    });
}

} // namespace veltro::cli

#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace veltro::cli {

// The game folder and the program folder a command works on: given with --game-path and
// --program-dir, else the game-folder lookup's answer and the veltro program's own folder.
struct Folders {
    std::string gamePath;
    std::string programDir;

    // withProgramDir: the command reads or writes the program folder (ShipTGLs).
    void addOptions(CLI::App* command, bool withProgramDir = true);
    // Fills in what was not given; raises when there is no game folder.
    void resolve();
};

} // namespace veltro::cli

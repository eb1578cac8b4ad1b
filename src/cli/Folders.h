#pragma once

#include "platform/ProgramPath.h"

#include <CLI/CLI.hpp>

#include <string>

namespace veltro::cli {

// The game folder and the program's folders a command works on: given with --game-path and
// --program-dir (one folder to read and write), else the game-folder lookup's answer and the
// folders the program finds for itself (locateProgramFolders).
struct Folders {
    std::string gamePath;
    std::string programDir;   // as given
    ProgramFolders program;   // resolved

    // withProgramDir: the command reads or writes the program folder (ShipTGLs).
    void addOptions(CLI::App* command, bool withProgramDir = true);
    // Fills in what was not given; raises when there is no game folder (unless it is not
    // `required`: then gamePath stays empty when neither --game-path nor the lookup names one).
    void resolve(bool required = true);
};

} // namespace veltro::cli

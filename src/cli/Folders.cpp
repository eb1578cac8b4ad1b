#include "cli/Folders.h"

#include "app/Settings.h"
#include "platform/Error.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace veltro::cli {
namespace {

// The folder the veltro program lies in: it holds ShipTGLs, Foundation and Sfx.
std::string ownProgramFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path().string() : self.parent_path().string();
}

} // namespace

void Folders::addOptions(CLI::App* command, bool withProgramDir) {
    command->add_option("--game-path", gamePath, "The game folder (holds stbc.exe)")
        ->default_str("the folder the game-folder lookup finds");
    if (withProgramDir) {
        command->add_option("--program-dir", programDir, "The program folder (holds ShipTGLs and Foundation)")
            ->default_str("the veltro program's own folder");
    }
}

void Folders::resolve() {
    if (programDir.empty()) programDir = ownProgramFolder();
    if (gamePath.empty()) {
        app::SettingsState state;
        app::LookUpGameFolder(state);
        gamePath = state.GamePath;
    }
    if (gamePath.empty()) throw Error("veltro", "No game folder was found: name it with --game-path.");
    gamePath = fs::absolute(gamePath).lexically_normal().string();
    programDir = fs::absolute(programDir).lexically_normal().string();
    while (gamePath.size() > 1 && gamePath.back() == '/') gamePath.pop_back();
    while (programDir.size() > 1 && programDir.back() == '/') programDir.pop_back();
}

} // namespace veltro::cli

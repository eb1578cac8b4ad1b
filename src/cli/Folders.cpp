#include "cli/Folders.h"

#include "app/Settings.h"
#include "helpers/FileChecks.h"
#include "platform/Error.h"
#include "platform/NativePath.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace veltro::cli {
namespace {

// The folder as an absolute path text without a closing separator (the program appends
// "\name" to it); a root keeps its own.
std::string absoluteFolder(const std::string& folder) {
    const fs::path absolute = fs::absolute(pathFromUtf8(folder)).lexically_normal();
    std::string text = utf8PathText(absolute);
    const std::size_t rootLength = utf8PathText(absolute.root_path()).size();
    while (text.size() > rootLength && (text.back() == '/' || text.back() == char(fs::path::preferred_separator))) text.pop_back();
    return text;
}

} // namespace

void Folders::addOptions(CLI::App* command, bool withProgramDir) {
    command->add_option("--game-path", gamePath, "The game folder (holds stbc.exe)")
        ->default_str("the folder the game-folder lookup finds");
    if (withProgramDir) {
        command->add_option("--program-dir", programDir, "The program folder (holds ShipTGLs and Foundation)")
            ->default_str("the veltro program's own folder, or when installed its data folder and the per-user folder for ShipTGLs");
    }
}

void Folders::resolve(bool required) {
    program = programDir.empty() ? locateProgramFolders() : ProgramFolders(programDir);
    if (gamePath.empty()) {
        app::SettingsState state;
        app::LookUpGameFolder(state);
        gamePath = state.GamePath;
    }
    program = {absoluteFolder(program.data), absoluteFolder(program.writable)};
    if (gamePath.empty() && !required) return;
    if (gamePath.empty()) throw Error("veltro", "No game folder was found: name it with --game-path.");
    gamePath = absoluteFolder(gamePath);
    // Checked before anything is written: files meant for the game must not land elsewhere.
    if (CheckFile(gamePath + "\\stbc.exe") != kFileOk) {
        throw Error("veltro", "The folder " + gamePath + " is not a game folder: it holds no stbc.exe.");
    }
}

} // namespace veltro::cli

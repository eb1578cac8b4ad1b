#pragma once

#include "install/InstallerTestSupport.h"
#include "support/RunCommand.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace veltro::test {

// Every file (with its bytes) and every folder (as "/") below `root`, by relative path.
inline std::map<std::string, std::string> treeOf(const std::filesystem::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string relative = std::filesystem::relative(entry.path(), root).generic_string();
        tree[relative] = entry.is_directory() ? "/" : readFile(entry.path());
    }
    return tree;
}

inline ProgramRun runVeltro(const std::vector<std::string>& arguments) { return runProgram(VELTRO_CLI_PATH, arguments); }

// A game folder, a program folder and a folder of packages, fresh for each test, and the
// veltro command run on them.
class CliGameTest : public testing::Test {
protected:
    std::filesystem::path root = makeTempDir("cli");
    std::filesystem::path game = root / "game";
    std::filesystem::path program = root / "program";
    std::filesystem::path packages = root / "packages";

    void SetUp() override {
        std::filesystem::create_directories(game / "scripts");
        writeFile(game / "stbc.exe", "");
        std::filesystem::create_directories(program / "ShipTGLs");
        std::filesystem::create_directories(packages);
    }

    // Writes a package file; returns its path.
    std::string package(const std::string& name, const std::string& text) {
        writeFile(packages / name, text);
        return (packages / name).string();
    }

    // Without a terminal to ask on, files that exist are kept unless the test says otherwise.
    ProgramRun install(const std::vector<std::string>& packagesAndOptions) {
        std::vector<std::string> arguments = {"install", "--game-path", game.string(), "--program-dir", program.string()};
        arguments.insert(arguments.end(), packagesAndOptions.begin(), packagesAndOptions.end());
        if (std::find(arguments.begin(), arguments.end(), "--overwrite") == arguments.end()) {
            arguments.insert(arguments.end(), {"--overwrite", "none"});
        }
        return runVeltro(arguments);
    }

    // Installs a package named `name` (".Veltro" added) writing `files`, with all overwrites allowed.
    void installPackage(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
        const ProgramRun run = install({package(name + ".Veltro", makePackage(files)), "--overwrite", "all"});
        ASSERT_EQ(run.status, 0) << run.err;
    }

    // `arguments` followed by this game's folder (and the program folder, for commands that take it).
    ProgramRun onGame(std::vector<std::string> arguments, bool withProgramDir = true) {
        arguments.insert(arguments.end(), {"--game-path", game.string()});
        if (withProgramDir) arguments.insert(arguments.end(), {"--program-dir", program.string()});
        return runVeltro(arguments);
    }
};

} // namespace veltro::test

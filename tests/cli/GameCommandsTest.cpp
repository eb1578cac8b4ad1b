#include "support/TestEnvironment.h"
#include "support/WinePrefix.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

struct CommandResult {
    int status;
    std::string output;
};

// Runs the veltro command in the test's sandboxed environment, stdout and stderr together.
CommandResult runVeltro(const std::string& arguments) {
    const std::string command = std::string(VELTRO_CLI_PATH) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {-1, ""};
    std::string output;
    std::array<char, 4096> buffer{};
    while (const auto n = fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

} // namespace

TEST(GameCommands, GameSaysWhereTheFolderCameFrom) {
    const fs::path driveC = veltro::test::winePrefix() / "drive_c";
    veltro::test::writeFile(driveC / "BC" / "stbc.exe", "MZ");
    fs::remove(fs::path(std::getenv("XDG_CONFIG_HOME")) / "veltro-installer" / "user.reg");

    veltro::test::writeSystemReg("");
    EXPECT_EQ(runVeltro("game").output, "Game folder: (none)\nFound by: none\n");

    veltro::test::writeSystemReg(
        "[Software\\\\Wow6432Node\\\\Activision\\\\Star Trek: Bridge Commander\\\\V1.1] 1700000000\n"
        "\"INSTALLPATH\"=\"C:\\\\BC\"\n");
    const CommandResult first = runVeltro("game");
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.output, "Game folder: " + (driveC / "BC").string() + "\nFound by: V1.1 entry\n");
    EXPECT_EQ(runVeltro("game").output, "Game folder: " + (driveC / "BC").string() + "\nFound by: stored setting\n");
}

TEST(GameCommands, SettingsGetAndSet) {
    struct Case { std::string arguments; int status; std::string output; };
    const Case cases[] = {
        {"settings get Veltro_LastPath", 0, "\n"},
        {"settings get Veltro_LastPath --default /games", 0, "/games\n"},
        {"settings set Veltro_LastPath '/games/stbc/My Ships'", 0, ""},
        {"settings get veltro_lastpath", 0, "/games/stbc/My Ships\n"},
        {"settings set SoundFX ''", 0, ""},
        {"settings get SoundFX --default 1", 0, "\n"},
    };
    for (const auto& c : cases) {
        const CommandResult run = runVeltro(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_EQ(run.output, c.output) << c.arguments;
    }
    EXPECT_EQ(runVeltro("settings get").status, 2);
    EXPECT_EQ(runVeltro("settings set OnlyKey").status, 2);
}

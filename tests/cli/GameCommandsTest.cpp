/*
 * Runs the built veltro program through a shell, with its stdout and stderr merged, and checks the
 * game and settings subcommands end to end. Each test first removes the stored settings, so no
 * result depends on an earlier run. On Windows outside Wine, the tests that would read the user's
 * own settings are skipped. game reports the folder found, how it was found, and the program and
 * ship-table folders. game --all lists every install found in the Wine prefixes below a scoped
 * home, and it leaves the stored choice untouched.
 */
#include "support/RunCommand.h"
#include "support/SystemText.h"
#include "support/TestEnvironment.h"
#include "support/WinePrefix.h"

#include "platform/Registry.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Runs the veltro command in the test's sandboxed environment, stdout and stderr together.
veltro::test::CommandResult runVeltro(const std::string& arguments) {
    // Because of 2>&1, error text lands in output as well, so the expectations see every message.
    return veltro::test::runCommand(std::string(VELTRO_CLI_PATH) + " " + arguments + " 2>&1");
}

// Forgets every setting the program stored: the Linux stand-in's file, or on Windows the key in
// the registry, which under Wine is the sandbox's. Removed by reg.exe, a program of its own as
// veltro.exe is: this one's HKEY_CURRENT_USER points at the tests' own key.
void forgetStoredSettings() {
#ifdef _WIN32
    // /f deletes without a prompt, and the output is discarded. If the key is already gone, the
    // command fails quietly and its result is ignored.
    veltro::test::runCommand("reg delete \"HKCU\\Software\\Veltro Installer\\Settings\" /f >NUL 2>&1");
#else
    fs::remove(veltro::win32::userRegistryFile());
#endif
}

// On Windows itself veltro.exe keeps its settings in the user's own registry, which no test may
// touch; under Wine that registry is the sandbox's.
bool settingsAreTheUsers() {
#ifdef _WIN32
    return !veltro::test::runningUnderWine();
#else
    return false;
#endif
}

} // namespace

TEST(GameCommands, GameSaysWhereTheFolderCameFrom) {
    if (settingsAreTheUsers()) GTEST_SKIP() << "veltro.exe would read and store the user's own settings";
    const fs::path driveC = veltro::test::winePrefix() / "drive_c";
    // A stub stbc.exe, so the folder named by the registry entry below counts as a real install.
    veltro::test::writeFile(driveC / "BC" / "stbc.exe", "MZ");
    forgetStoredSettings();

    // The build tree's program reads and writes its own folder.
    const fs::path programFolder = fs::path(VELTRO_PROGRAM_DIR).make_preferred();
    const std::string folders =
        "Program data: " + programFolder.string() + "\nShip tables: " + (programFolder / "ShipTGLs").string() + "\n";
    // An empty system.reg holds no entry, so the first run finds no game at all.
    veltro::test::writeSystemReg("");
    EXPECT_EQ(runVeltro("game").output, "Game folder: (none)\nFound by: none\n" + folders);

    VELTRO_LINUX_ONLY("the game is found here through a Wine prefix's system.reg; Windows reads its own registry");

    // Backslashes are doubled because system.reg escapes them. C:\BC maps to drive_c/BC inside the
    // prefix.
    veltro::test::writeSystemReg(
        "[Software\\\\Wow6432Node\\\\Activision\\\\Star Trek: Bridge Commander\\\\V1.1] 1700000000\n"
        "\"INSTALLPATH\"=\"C:\\\\BC\"\n");
    const veltro::test::CommandResult first = runVeltro("game");
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.output, "Game folder: " + (driveC / "BC").string() + "\nFound by: V1.1 entry in Wine prefix " + veltro::test::winePrefix().string() + "\n" + folders);
    // The first run stored the folder it found, so this run reports the stored setting instead of
    // the registry entry.
    EXPECT_EQ(runVeltro("game").output, "Game folder: " + (driveC / "BC").string() + "\nFound by: stored setting\n" + folders);
}

TEST(GameCommands, SettingsGetAndSet) {
    if (settingsAreTheUsers()) GTEST_SKIP() << "veltro.exe would read and store the user's own settings";
    forgetStoredSettings();
    using veltro::test::shellQuoted;
    struct Case { std::string arguments; int status; std::string output; };
    // The cases run in order and build on each other. The get of veltro_lastpath returns the value
    // set as Veltro_LastPath, which shows that key names match regardless of case. A stored empty
    // SoundFX prints an empty line rather than the --default of 1.
    const Case cases[] = {
        {"settings get Veltro_LastPath", 0, "\n"},
        {"settings get Veltro_LastPath --default /games", 0, "/games\n"},
        {"settings set Veltro_LastPath " + shellQuoted("/games/stbc/My Ships"), 0, ""},
        {"settings get veltro_lastpath", 0, "/games/stbc/My Ships\n"},
        {"settings set SoundFX " + shellQuoted(""), 0, ""},
        {"settings get SoundFX --default 1", 0, "\n"},
    };
    for (const auto& c : cases) {
        const veltro::test::CommandResult run = runVeltro(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_EQ(run.output, c.output) << c.arguments;
    }
    // A get without a key, or a set without a value, is a usage error with status 2.
    EXPECT_EQ(runVeltro("settings get").status, 2);
    EXPECT_EQ(runVeltro("settings set OnlyKey").status, 2);
}

TEST(GameCommands, GameAllListsEveryInstallFoundAndWhereItCameFrom) {
    VELTRO_LINUX_ONLY("the installs are found in the Wine prefixes below the home, where Windows does not look");
    const veltro::test::ScopedHome home;
    forgetStoredSettings();
    // With nothing found, --all prints only these two lines and omits the Program data and Ship
    // tables lines.
    EXPECT_EQ(runVeltro("game --all").output, "Game folder: (none)\nFound by: none\n");

    const fs::path lutris = home.path() / "Games" / "star-trek-bridge-commander";
    const fs::path bottles = home.path() / ".local/share/bottles/bottles/Bridge Commander";
    const fs::path lutrisGame = veltro::test::installGame(lutris, "GOG Games/Star Trek Bridge Commander");
    const fs::path bottlesGame = veltro::test::installGame(bottles, "Program Files/Activision/Bridge Commander");
    veltro::test::writeSystemReg(lutris, veltro::test::gogEntry("1207658853", "C:\\GOG Games\\Star Trek Bridge Commander"));
    veltro::test::writeSystemReg(
        bottles, veltro::test::publisherEntry("V1.0", "C:\\Program Files\\Activision\\Bridge Commander"));
    // ~/.wine names a folder it lost: the start would still take it, so it leads the list.
    veltro::test::writeSystemReg(home.path() / ".wine", veltro::test::publisherEntry("V1.1", "C:\\Gone"));

    const veltro::test::CommandResult all = runVeltro("game --all");
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.output, "Game folder: " + (home.path() / ".wine/drive_c/Gone").string() + "\n" +
                              "Found by: V1.1 entry in Wine prefix " + (home.path() / ".wine").string() +
                              " (the folder holds no stbc.exe)\n\n" +
                              "Game folder: " + lutrisGame.string() + "\n" +
                              "Found by: GOG entry 1207658853 in Lutris prefix " + lutris.string() + "\n\n" +
                              "Game folder: " + bottlesGame.string() + "\n" +
                              "Found by: V1.0 entry in Bottles prefix " + bottles.string() + "\n");
    // When GamePath is not stored, the --default text is printed, which proves that listing stored
    // no choice.
    EXPECT_EQ(runVeltro("settings get GamePath --default " + veltro::test::shellQuoted("(not stored)")).output, "(not stored)\n")
        << "listing decides nothing";

    // Removing ~/.wine's registry drops the lost folder, so plain game now picks the Lutris
    // install, the first install left in the list's order.
    fs::remove(home.path() / ".wine" / "system.reg");
    const std::string chosen = runVeltro("game").output;
    // Only the part before "Program data:" is compared, since the folder lines were checked above.
    EXPECT_EQ(chosen.substr(0, chosen.find("Program data:")),
              "Game folder: " + lutrisGame.string() + "\nFound by: GOG entry 1207658853 in Lutris prefix " +
                  lutris.string() + "\n");
}

/*
 * Runs several veltro commands at the same moment through a POSIX shell and checks that none of
 * their edits to shared TGL tables is lost. runAtOnce starts every command in the background,
 * waits for each in start order and parses their exit statuses. The tests then compare the tables'
 * rows, sorted, with the union of what every command added. One test holds the install lock itself
 * to check that a waiting install rereads the tables once it gets the lock. On Windows the same
 * test names exist but only report VELTRO_LINUX_ONLY.
 */
#include "cli_install/CliGameTest.h"
#include "install/InstallerTestSupport.h"
#include "platform/FileLock.h"
#include "support/TglTables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;
using testing::HasSubstr;
using veltro::test::makePackage;
using veltro::test::makeTempDir;
using veltro::test::readFile;
using veltro::test::shellQuoted;
using veltro::test::TglRow;
using veltro::test::tglTableRows;
using veltro::test::writeFile;
using veltro::test::writeTglTable;

#ifdef _WIN32
class ConcurrentCommandsTest : public veltro::test::CliGameTest {};

TEST_F(ConcurrentCommandsTest, TwoInstallsAtOnceBothRegisterTheirShips) {
    VELTRO_LINUX_ONLY("the commands run side by side through a POSIX shell");
}
TEST_F(ConcurrentCommandsTest, AnInstallWaitsForTheLockAndThenReadsTheTablesAfresh) {
    VELTRO_LINUX_ONLY("the commands run side by side through a POSIX shell");
}
TEST_F(ConcurrentCommandsTest, EightTableEditsAtOnceAllLand) {
    VELTRO_LINUX_ONLY("the commands run side by side through a POSIX shell");
}
#else
namespace {

std::string commandLine(const std::vector<std::string>& arguments) { return veltro::test::shellCommand(VELTRO_CLI_PATH, arguments); }

// Starts every command in the background at once, waits for all; their exit statuses in order.
// Each one's stdout and stderr go to `log` + its number.
std::vector<int> runAtOnce(const std::vector<std::vector<std::string>>& commands, const fs::path& log) {
    // The shell line starts with an empty pids list. Each command is appended with "&", its stdin
    // closed and both its outputs sent to log plus its index, and its PID ($!) is added to the
    // list.
    std::string line = "pids=";
    for (std::size_t i = 0; i < commands.size(); ++i) {
        line += "; " + commandLine(commands[i]) + " </dev/null >" + shellQuoted(log.string() + std::to_string(i)) +
                " 2>&1 & pids=\"$pids $!\"";
    }
    // Waiting on each PID in start order prints the statuses in command order, each followed by a
    // space; two successful commands print "0 0 ".
    line += "; for p in $pids; do wait $p; printf '%s ' $?; done";
    const veltro::test::CommandResult run = veltro::test::runCommand(line);
    std::vector<int> statuses;
    // Every number ends at a space, and the trailing space moves at to the end, which stops the
    // loop; an empty output yields no statuses.
    for (std::size_t at = 0; at < run.output.size();) {
        const std::size_t blank = run.output.find(' ', at);
        statuses.push_back(std::stoi(run.output.substr(at, blank - at)));
        at = blank + 1;
    }
    return statuses;
}

const std::vector<TglRow> kShipsBefore = {{"Akira", "Akira", "a.wav"}, {"Akira Description", "About Akira", "ad.wav"}};
const std::vector<TglRow> kQuickBattleBefore = {{"Akira", "QB Akira", "qa.wav"}};

// The rows a ship's own table (shipTableBytes) puts into each game table.
std::vector<TglRow> shipRows(const std::string& id) {
    // Matches the text and sound names shipTableBytes writes when given version "1", which every
    // test here passes.
    return {{id, id + " 1", id + ".wav"}, {id + " Description", "About " + id + " 1", id + "D.wav"}};
}
TglRow quickBattleRow(const std::string& id) { return {id, "QB " + id + " 1", "QB" + id + ".wav"}; }

// The expected rows are sorted before being compared with tglTableRows, so the order in which
// concurrent commands land does not matter.
std::vector<TglRow> sorted(std::vector<TglRow> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

class ConcurrentCommandsTest : public veltro::test::CliGameTest {};

} // namespace

// Twenty rounds, each with a fresh game and program folder, give a race many chances to show; the
// loop stops at the first failing round.
TEST_F(ConcurrentCommandsTest, TwoInstallsAtOnceBothRegisterTheirShips) {
    for (const std::string id : {"Alpha", "Beta"}) {
        package(id + ".Veltro", makePackage({{"\\ShipTGLs\\" + id + ".TGL", veltro::test::shipTableBytes(id, "1")},
                                             {"\\scripts\\Ships\\" + id + ".py", id}}));
    }
    std::vector<TglRow> shipsAfter = kShipsBefore, quickBattleAfter = kQuickBattleBefore;
    for (const std::string id : {"Alpha", "Beta"}) {
        for (const TglRow& row : shipRows(id)) shipsAfter.push_back(row);
        quickBattleAfter.push_back(quickBattleRow(id));
    }

    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path here = makeTempDir("round"), roundGame = here / "game", roundProgram = here / "program";
        writeTglTable(roundGame / "data" / "TGL" / "Ships.TGL", kShipsBefore);
        writeTglTable(roundGame / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL", kQuickBattleBefore);
        fs::create_directories(roundProgram / "ShipTGLs");
        writeFile(roundGame / "stbc.exe", "");

        std::vector<std::vector<std::string>> commands;
        for (const std::string id : {"Alpha", "Beta"}) {
            // --overwrite none keeps each install from asking, since stdin is closed.
            commands.push_back({"install", (packages / (id + ".Veltro")).string(), "--game-path", roundGame.string(),
                                "--program-dir", roundProgram.string(), "--overwrite", "none"});
        }
        const std::vector<int> statuses = runAtOnce(commands, here / "log");
        // Both logs are printed when a status differs, so the failing command's output is visible.
        EXPECT_EQ(statuses, (std::vector<int>{0, 0})) << readFile(here / "log0") << readFile(here / "log1");
        EXPECT_EQ(tglTableRows(roundGame / "data" / "TGL" / "Ships.TGL"), sorted(shipsAfter));
        EXPECT_EQ(tglTableRows(roundGame / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL"), sorted(quickBattleAfter));
        for (const std::string id : {"Alpha", "Beta"}) {
            EXPECT_TRUE(fs::exists(roundGame / "Veltro" / "installed" / (id + ".json"))) << id;
            EXPECT_EQ(readFile(roundGame / "scripts" / "Ships" / (id + ".py")), id + "\r\n");
        }
        if (HasFailure()) break;
    }
}

// The test holds the game's install lock itself, starts an install through popen and reads its
// output until it reports waiting. While still holding the lock, it adds a Defiant row to
// Ships.TGL and then releases. The install's result must keep Defiant, which shows it read the
// table only after taking the lock.
TEST_F(ConcurrentCommandsTest, AnInstallWaitsForTheLockAndThenReadsTheTablesAfresh) {
    const fs::path ships = game / "data" / "TGL" / "Ships.TGL";
    writeTglTable(ships, kShipsBefore);
    writeTglTable(game / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL", kQuickBattleBefore);
    const std::string galaxy =
        package("Galaxy.Veltro", makePackage({{"\\ShipTGLs\\Galaxy.TGL", veltro::test::shipTableBytes("Galaxy", "1")}}));

    fs::create_directories(game / "Veltro");
    veltro::ExclusiveFileLock held = veltro::ExclusiveFileLock::acquire(game / "Veltro" / "lock");
    FILE* pipe = popen((commandLine({"install", galaxy, "--game-path", game.string(), "--program-dir", program.string(),
                                     "--overwrite", "none"}) +
                        " </dev/null 2>&1")
                           .c_str(),
                       "r");
    ASSERT_NE(pipe, nullptr);
    // Blocks until the install says it waits (or ends: then the output says why).
    std::string output;
    std::array<char, 4096> line{};
    // Reading stops at the waiting message, or at end of output if the install exits without
    // waiting, in which case the assertions below show why.
    while (output.find("Waiting for another install") == std::string::npos && std::fgets(line.data(), line.size(), pipe)) {
        output += line.data();
    }
    // Meanwhile the holder registers a ship of its own; the install must not lose it.
    std::vector<TglRow> shipsNow = kShipsBefore;
    shipsNow.emplace_back("Defiant", "Defiant", "d.wav");
    writeTglTable(ships, shipsNow);
    held.release();
    while (std::fgets(line.data(), line.size(), pipe)) output += line.data();
    const int status = pclose(pipe);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_THAT(output, HasSubstr("Information: Waiting for another install into " + game.string() + " to finish...\n"));
    // find and rfind agree only when "Waiting" appears exactly once.
    EXPECT_EQ(output.find("Waiting"), output.rfind("Waiting")) << "said once";
    EXPECT_THAT(output, HasSubstr("Veltro \"Galaxy\" has been installed into your Game!"));
    for (const TglRow& row : shipRows("Galaxy")) shipsNow.push_back(row);
    EXPECT_EQ(tglTableRows(ships), sorted(shipsNow));
}

// Eight "tgl set" commands each add a different row to one table at once; every row must survive.
TEST_F(ConcurrentCommandsTest, EightTableEditsAtOnceAllLand) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path here = makeTempDir("round"), table = here / "Ships.TGL";
        writeTglTable(table, kShipsBefore);
        std::vector<std::vector<std::string>> commands;
        std::vector<TglRow> expected = kShipsBefore;
        for (int i = 0; i < 8; ++i) {
            const std::string name = "Ship" + std::to_string(i);
            commands.push_back({"tgl", "set", table.string(), name, "--text", "text " + name, "--sound", name + ".wav"});
            expected.emplace_back(name, "text " + name, name + ".wav");
        }
        EXPECT_EQ(runAtOnce(commands, here / "log"), std::vector<int>(8, 0));
        EXPECT_EQ(tglTableRows(table), sorted(expected));
        // Nine files means the table and eight logs only: no lock file or temporary file is left
        // beside the table.
        EXPECT_EQ(veltro::test::filesBelow(here).size(), 9u) << "the table and the eight logs; no lock or temporary file";
        if (HasFailure()) break;
    }
}
#endif

/*
 * Runs the veltro command line through runVeltro and the fixture's install helper, then checks the
 * exit status, the text on standard error and standard output, and the files left in the scratch
 * game and program folders. Packages are built in memory with makePackage and written to disk by
 * the fixture's package helper. Ship tables are seeded and read back through writeTable and
 * tableAt. These two turn the TGL helpers' row lists into maps from entry name to text and sound,
 * so a whole table compares with == in one step. Several tests also check that a refused or failed
 * command leaves the game folder as it was.
 */
#include "cli_install/CliGameTest.h"
#include "install/InstallerTestSupport.h"
#include "platform/Win32Error.h"
#include "support/SystemText.h"
#include "support/TglTables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace fs = std::filesystem;
using testing::HasSubstr;
using veltro::test::filesBelow;
using veltro::test::makePackage;
using veltro::test::readFile;
using veltro::test::ProgramRun;
using veltro::test::runVeltro;
using veltro::test::writeFile;

// Adds nothing to CliGameTest; the name only groups these tests.
class InstallCommandTest : public veltro::test::CliGameTest {};

TEST_F(InstallCommandTest, InstallsTheNamedPackageAndSumsUp) {
    writeFile(game / "scripts" / "old.py", "old");
    const std::string path = package("Galaxy.Veltro", makePackage({{"\\scripts\\old.py", "new"}, {"\\scripts\\Ships\\g.py", "g"}}));
    // With --overwrite none the existing old.py is skipped and only the new g.py is written, which
    // gives the sum of 1 written and 1 skipped.
    const ProgramRun run = install({path, "--overwrite", "none"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Messages on standard error, each from the program; standard output holds only the sum.
    EXPECT_THAT(run.err, HasSubstr("veltro: Information: Veltro \"Galaxy\" has been installed into your Game!\n"));
    EXPECT_EQ(run.out, "Files written: 1, skipped: 1, failed: 0, ships registered: 0\n");
    EXPECT_EQ(readFile(game / "scripts" / "old.py"), "old");
    // The installed text gains a CR LF ending: the package's "g" reads back as "g\r\n".
    EXPECT_EQ(readFile(game / "scripts" / "Ships" / "g.py"), "g\r\n");

    // A second run with --overwrite all replaces the file that the first run skipped.
    EXPECT_EQ(install({path, "--overwrite", "all"}).status, 0);
    EXPECT_EQ(readFile(game / "scripts" / "old.py"), "new\r\n");
}

TEST_F(InstallCommandTest, SelectsExactlyTheNamedPackage) {
    package("Galaxy.Veltro", makePackage({{"\\galaxy.txt", "g"}}));
    // Galaxy.Veltro sits beside Big Galaxy.Veltro, so picking a package by part of its name would
    // take the wrong one. Only big.txt and its record may appear.
    const std::string big = package("Big Galaxy.Veltro", makePackage({{"\\big.txt", "b"}}));
    EXPECT_EQ(install({big}).status, 0);
    // The install record is named after the package without its extension, space included.
    EXPECT_EQ(filesBelow(game), (std::vector<std::string>{"Veltro/installed/Big Galaxy.json", "big.txt", "stbc.exe"}));
}

TEST_F(InstallCommandTest, FailsWhenAnythingWasNotInstalled) {
    const std::string hostile = package("evil.Veltro", makePackage({{"\\..\\escaped.txt", "x"}, {"\\fine.txt", "y"}}));
    ProgramRun run = install({hostile});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("veltro: Critical: The package's target \\..\\escaped.txt was refused"));
    EXPECT_THAT(run.out, HasSubstr("Files written: 1, skipped: 0, failed: 1, ships registered: 0"));
    EXPECT_FALSE(fs::exists(root / "escaped.txt"));

    // Worked count: "H\r\n" (3) + "\r\n" (2) + "\a.txt\r\n" (8) + ";\r\n" (3) makes 16 bytes
    // before "no marker". The section would start at byte 17, and no marker follows it.
    const std::string broken = package("broken.Veltro", "H\r\n\r\n\\a.txt\r\n;\r\nno marker");
    run = install({broken});
    EXPECT_EQ(run.status, 1);
    // The cause is the one `check` gives.
    const std::string cause = "Target line 1 (\\a.txt) has no section: no \"===Next File===\" marker follows byte 17.";
    EXPECT_THAT(run.err, HasSubstr("veltro: Critical: An Error Occured while trying to extract!  Reason: " + cause + "\n"));
    // install and check must report the same cause in the same words.
    EXPECT_THAT(runVeltro({"check", broken}).err, HasSubstr(broken + ": " + cause));

    run = install({(packages / "missing.Veltro").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("missing.Veltro cannot be found"));

    // Called without --game-path, the command fails and its message names the missing option.
    run = runVeltro({"install", (packages / "evil.Veltro").string(), "--overwrite", "all"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("--game-path"));
}

TEST_F(InstallCommandTest, CheckListsTargetsOrNamesTheFirstProblem) {
    const std::string table = veltro::test::shipTableBytes("Galaxy", "v1");
    const std::string good = package("good.Veltro", makePackage({{"\\scripts\\a.py", "abc"}, {"\\ShipTGLs\\Galaxy.TGL", table}}));
    ProgramRun run = runVeltro({"check", good});
    EXPECT_EQ(run.status, 0) << run.err;
    // check prints each target with its size in bytes and marks a ship table with its ship's name.
    // The three bytes of "abc" give "(3 bytes)".
    EXPECT_THAT(run.out, HasSubstr("  \\scripts\\a.py  (3 bytes)\n  \\ShipTGLs\\Galaxy.TGL  [ship table Galaxy]  (" +
                                   std::to_string(table.size()) + " bytes)\n"));

    struct Case {
        std::string text;
        std::string problem;
    };
    // Each case holds one fault. The first has two targets but only one marker, so the second
    // target has no section. The second stops right after its target list, with no ";". The third
    // has a target the installer would refuse, which check reports by its target line.
    const Case cases[] = {
        {"H\r\n\r\n\\a.txt\r\n\\b.txt\r\n;\r\nA\r\n===Next File===\r\nB", "Target line 2 (\\b.txt) has no section"},
        {"H\r\n\r\n\\a.txt\r\n", "no \";\" follows the blank line"},
        {makePackage({{"\\scripts\\con.py", "x"}}), "target line 1: The package's target \\scripts\\con.py would be refused"},
    };
    for (const Case& c : cases) {
        run = runVeltro({"check", package("bad.Veltro", c.text)});
        EXPECT_EQ(run.status, 1) << c.problem;
        EXPECT_THAT(run.err, HasSubstr(c.problem));
    }
    // check writes nothing, not even after a bad package: the game still holds only stbc.exe.
    EXPECT_EQ(filesBelow(game), (std::vector<std::string>{"stbc.exe"}));
}

namespace {

using TableEntries = std::map<std::string, std::pair<std::string, std::string>>;  // name -> text, sound

// std::map iterates in name order, so the rows are written sorted by name, whatever order the
// caller gave.
void writeTable(const fs::path& path, const TableEntries& entries) {
    std::vector<veltro::test::TglRow> rows;
    for (const auto& [name, value] : entries) rows.emplace_back(name, value.first, value.second);
    veltro::test::writeTglTable(path, rows);
}

TableEntries tableAt(const fs::path& path) {
    TableEntries entries;
    // A name that appears twice keeps the text and sound of its last row.
    for (const auto& [name, text, sound] : veltro::test::tglTableRows(path)) entries[name] = {text, sound};
    return entries;
}

} // namespace

TEST_F(InstallCommandTest, ManyShipTablesOntoBigTablesGiveExactlyTheNewEntries) {
    const fs::path ships = game / "data" / "TGL" / "Ships.TGL";
    const fs::path quickBattle = game / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL";
    TableEntries shipsBefore, quickBattleBefore;
    // 1000 ships give 2000 rows in Ships.TGL, a name and a Description for each ship. Only every
    // tenth ship, 100 in all, has a quick-battle entry.
    for (int i = 0; i < 1000; ++i) {
        const std::string id = "Ship" + std::to_string(i);
        shipsBefore[id] = {"old " + id, id + ".wav"};
        shipsBefore[id + " Description"] = {"old about " + id, id + "D.wav"};
        if (i % 10 == 0) quickBattleBefore[id] = {"old QB " + id, "QB" + id + ".wav"};  // most lack theirs
    }
    writeTable(ships, shipsBefore);
    writeTable(quickBattle, quickBattleBefore);

    // 20 ship tables: ten reinstall registered ships (some with, most without a quick-battle
    // entry), ten are new.
    std::vector<std::pair<std::string, std::string>> files;
    TableEntries shipsExpected = shipsBefore, quickBattleExpected = quickBattleBefore;
    for (int n = 0; n < 20; ++n) {
        // For n below 10 this picks Ship0, Ship5, ..., Ship45. Of these, Ship0, Ship10, ...,
        // Ship40 already have a quick-battle entry and Ship5, Ship15, ..., Ship45 do not. For n
        // from 10 to 19 it gives NewShip10 to NewShip19.
        const std::string id = n < 10 ? "Ship" + std::to_string(n * 5) : "NewShip" + std::to_string(n);
        const fs::path tablePath = root / (id + ".TGL");
        veltro::test::writeTglTable(tablePath, {{id, "new name", "n.wav"},
                                                {id + " Description", "new about", "d.wav"},
                                                {"QB" + id, "new QB", "q.wav"}});
        files.emplace_back("\\ShipTGLs\\" + id + ".TGL", readFile(tablePath));
        shipsExpected[id] = {"new name", "n.wav"};
        shipsExpected[id + " Description"] = {"new about", "d.wav"};
        // The table's "QB" + id row is expected in QuickBattle.TGL under the ship's own id, not
        // under its QB name.
        quickBattleExpected[id] = {"new QB", "q.wav"};
    }
    const ProgramRun run = install({package("fleet.Veltro", makePackage(files))});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Files written: 20, skipped: 0, failed: 0, ships registered: 20"));
    // The whole maps are compared. Any other ship's entry that is changed, lost or duplicated
    // fails the test, not only a missing new one.
    EXPECT_TRUE(tableAt(ships) == shipsExpected);
    EXPECT_TRUE(tableAt(quickBattle) == quickBattleExpected);
}

TEST_F(InstallCommandTest, ShipRegisterAndUnregister) {
    const fs::path ships = game / "data" / "TGL" / "Ships.TGL";
    const fs::path quickBattle = game / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL";
    writeTable(ships, {{"Akira", {"Akira", "a.wav"}}});
    writeTable(quickBattle, {{"Akira", {"Akira", "a.wav"}}});
    // Galaxy's table sits in the program folder's ShipTGLs, the place register is given through
    // --program-dir.
    writeTable(program / "ShipTGLs" / "Galaxy.TGL",
               {{"Galaxy", {"Galaxy", "g.wav"}}, {"Galaxy Description", {"About", "d.wav"}}, {"QBGalaxy", {"QB", "q.wav"}}});
    const std::vector<std::string> folders = {"--game-path", game.string(), "--program-dir", program.string()};
    const auto ship = [&](const std::string& verb, const std::string& id) {
        std::vector<std::string> arguments = {"ship", verb, id};
        arguments.insert(arguments.end(), folders.begin(), folders.end());
        return runVeltro(arguments);
    };

    ProgramRun run = ship("register", "Galaxy");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Ship Galaxy registered.\n");
    // Akira plus the two Galaxy rows that Ships.TGL takes, Galaxy and Galaxy Description.
    EXPECT_EQ(tableAt(ships).size(), 3u);
    EXPECT_EQ(ship("register", "Galaxy").out, "Ship Galaxy registered again from its table.\n");
    // Registering a second time replaces entries rather than adding them: Galaxy is still in the
    // quick-battle table once.
    EXPECT_EQ(tableAt(quickBattle).count("Galaxy"), 1u);

    EXPECT_EQ(ship("unregister", "Galaxy").out, "Ship Galaxy unregistered.\n");
    // Unregister removes what register added and leaves only Akira. A second unregister reports
    // this and changes nothing.
    EXPECT_EQ(tableAt(ships).size(), 1u);
    EXPECT_EQ(ship("unregister", "Galaxy").out, "Ship Galaxy is not registered: nothing changed.\n");

    // No Nothing.TGL exists in the program folder, so there is no table to read and the command
    // fails.
    run = ship("register", "Nothing");
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("veltro: Critical: Your Nothing.TGL file is not Valid with BETA v1.3, Please make a new one!  Reason: "));
}

TEST_F(InstallCommandTest, ArgumentsAreCheckedBeforeAnythingIsWritten) {
    const std::string path = package("p.Veltro", makePackage({{"\\scripts\\p.py", "p"}}));
    const fs::path nowhere = root / "nonexistent";
    const fs::path notAGame = root / "not a game";
    fs::create_directories(notAGame);
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    // A missing path and an empty folder both fail the stbc.exe test with status 1. A missing
    // --overwrite, or "ask", is a usage error with status 2, because no answer can be read. An
    // unknown value is status 2 as well.
    const Case cases[] = {
        {{"install", path, "--game-path", nowhere.string(), "--overwrite", "all"},
         1,
         "veltro: The folder " + nowhere.string() + " is not a game folder: it holds no stbc.exe.\n"},
        {{"install", path, "--game-path", notAGame.string(), "--overwrite", "all"},
         1,
         "veltro: The folder " + notAGame.string() + " is not a game folder: it holds no stbc.exe.\n"},
        // Standard input is /dev/null: nobody could answer a question.
        {{"install", path, "--game-path", game.string()}, 2, "pass --overwrite all or --overwrite none"},
        {{"install", path, "--game-path", game.string(), "--overwrite", "ask"}, 2, "pass --overwrite all or --overwrite none"},
        {{"install", path, "--overwrite", "sometimes"}, 2, "veltro: --overwrite: "},
    };
    for (const Case& c : cases) {
        const ProgramRun run = runVeltro(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.message;
        EXPECT_THAT(run.err, HasSubstr(c.message));
        // rfind from position 0 can only match at the start, so this asserts that standard error
        // begins with "veltro: ".
        EXPECT_EQ(run.err.rfind("veltro: ", 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // The refused commands created nothing: nowhere stays absent, notAGame stays empty, and the
    // game holds only stbc.exe.
    EXPECT_FALSE(fs::exists(nowhere));
    EXPECT_TRUE(fs::is_empty(notAGame));
    EXPECT_EQ(filesBelow(game), (std::vector<std::string>{"stbc.exe"}));
}

TEST_F(InstallCommandTest, CommandLineConventions) {
    ProgramRun run = runVeltro({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "veltro 1.3 (BETA v1.3)\n");

    // Nothing asked for: the usage, as a usage error.
    run = runVeltro({});
    // Status 2 marks a usage error, the same as the bad --overwrite cases.
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("Usage: veltro [OPTIONS] SUBCOMMAND"));
    EXPECT_THAT(run.err, HasSubstr("install"));
    EXPECT_EQ(run.out, "");

    // Quiet: nothing but warnings and errors.
    const std::string path = package("q.Veltro", makePackage({{"\\scripts\\q.py", "q"}}));
    // -q drops both the information line and the sum, yet the file is still written.
    run = install({path, "-q"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readFile(game / "scripts" / "q.py"), "q\r\n");
    // --quiet still lets the Critical line through, so a failure is never silent.
    run = install({package("bad.Veltro", makePackage({{"\\..\\x.py", "x"}})), "--quiet"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("veltro: Critical: The package's target \\..\\x.py was refused"));
    EXPECT_EQ(run.out, "");
}

TEST_F(InstallCommandTest, NamesReachTheTerminalWithTheirControlCharactersEscaped) {
    // The target name holds an ESC byte and a BEL byte. install and check must both print them as
    // \x escapes, and no raw ESC may reach either stream.
    const std::string path = package("esc.Veltro", makePackage({{"\\scripts\\x\x1b[2J\a.py", "x"}}));
    for (const auto& run : {install({path}), runVeltro({"check", path})}) {
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, HasSubstr("\\scripts\\x\\x1B[2J\\x07.py"));
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
        EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    }
    // The refused target leaves nothing under scripts.
    EXPECT_EQ(filesBelow(game / "scripts"), (std::vector<std::string>{}));
}

TEST_F(InstallCommandTest, AFailedRegistrationNamesTheGameTableThatCouldNotBeWritten) {
    const fs::path ships = game / "data" / "TGL" / "Ships.TGL";
    writeTable(ships, {{"Akira", {"Akira", "a.wav"}}});
    writeTable(game / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL", {{"Akira", {"Akira", "a.wav"}}});
    // Replacing the permissions with owner_read alone makes Ships.TGL read-only, so writing the
    // registration fails.
    fs::permissions(ships, fs::perms::owner_read, fs::perm_options::replace);
    const fs::path table = root / "Galaxy.TGL";
    veltro::test::writeTglTable(table, {{"Galaxy", "G", "g.wav"}, {"Galaxy Description", "D", "d.wav"}, {"QBGalaxy", "Q", "q.wav"}});
    const ProgramRun run = install({package("Galaxy.Veltro", makePackage({{"\\ShipTGLs\\Galaxy.TGL", readFile(table)}}))});
    EXPECT_EQ(run.status, 1);
    // The expected reason is systemReason's text for kErrorAccessDenied.
    EXPECT_THAT(run.err, HasSubstr("veltro: Critical: The game's table " + ships.string() +
                                   " could not be written, so the ship Galaxy was not registered!  Reason: " +
                                   veltro::test::systemReason(veltro::win32::kErrorAccessDenied) + "\n"));
    // The failed write leaves the game's table as it was, with Akira only.
    EXPECT_EQ(tableAt(ships).size(), 1u);
}

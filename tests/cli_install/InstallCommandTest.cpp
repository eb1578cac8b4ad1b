#include "cli_install/CliGameTest.h"
#include "install/InstallerTestSupport.h"
#include "support/TglTables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace fs = std::filesystem;
using testing::HasSubstr;
using veltro::test::filesBelow;
using veltro::test::makePackage;
using veltro::test::readFile;
using veltro::test::ProgramRun;
using veltro::test::runVeltro;
using veltro::test::writeFile;

class InstallCommandTest : public veltro::test::CliGameTest {};

TEST_F(InstallCommandTest, InstallsTheNamedPackageAndSumsUp) {
    writeFile(game / "scripts" / "old.py", "old");
    const std::string path = package("Galaxy.Veltro", makePackage({{"\\scripts\\old.py", "new"}, {"\\scripts\\Ships\\g.py", "g"}}));
    const ProgramRun run = install({path, "--overwrite", "none"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Information: Veltro \"Galaxy\" has been installed into your Game!"));
    EXPECT_THAT(run.out, HasSubstr("Files written: 1, skipped: 1, failed: 0, ships registered: 0"));
    EXPECT_EQ(readFile(game / "scripts" / "old.py"), "old");
    EXPECT_EQ(readFile(game / "scripts" / "Ships" / "g.py"), "g\r\n");

    EXPECT_EQ(install({path, "--overwrite", "all"}).status, 0);
    EXPECT_EQ(readFile(game / "scripts" / "old.py"), "new\r\n");
}

TEST_F(InstallCommandTest, SelectsExactlyTheNamedPackage) {
    package("Galaxy.Veltro", makePackage({{"\\galaxy.txt", "g"}}));
    const std::string big = package("Big Galaxy.Veltro", makePackage({{"\\big.txt", "b"}}));
    EXPECT_EQ(install({big}).status, 0);
    EXPECT_EQ(filesBelow(game), (std::vector<std::string>{"Veltro/installed/Big Galaxy.json", "big.txt"}));
}

TEST_F(InstallCommandTest, FailsWhenAnythingWasNotInstalled) {
    const std::string hostile = package("evil.Veltro", makePackage({{"\\..\\escaped.txt", "x"}, {"\\fine.txt", "y"}}));
    ProgramRun run = install({hostile});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("Critical: The package's target \\..\\escaped.txt was refused"));
    EXPECT_THAT(run.out, HasSubstr("Files written: 1, skipped: 0, failed: 1, ships registered: 0"));
    EXPECT_FALSE(fs::exists(root / "escaped.txt"));

    const std::string broken = package("broken.Veltro", "H\r\n\r\n\\a.txt\r\n;\r\nno marker");
    run = install({broken});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("Critical: An Error Occured while trying to extract!"));

    run = install({(packages / "missing.Veltro").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("missing.Veltro cannot be found"));

    run = runVeltro({"install", (packages / "evil.Veltro").string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("--game-path"));
}

TEST_F(InstallCommandTest, CheckListsTargetsOrNamesTheFirstProblem) {
    const std::string good = package("good.Veltro", makePackage({{"\\scripts\\a.py", "abc"}, {"\\ShipTGLs\\Galaxy.TGL", "t"}}));
    ProgramRun run = runVeltro({"check", good});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("  \\scripts\\a.py  (3 bytes)\n  \\ShipTGLs\\Galaxy.TGL  [ship table Galaxy]  (1 bytes)\n"));

    struct Case {
        std::string text;
        std::string problem;
    };
    const Case cases[] = {
        {"H\r\n\r\n\\a.txt\r\n\\b.txt\r\n;\r\nA\r\n===Next File===\r\nB", "Target line 2 (\\b.txt) has no section"},
        {"H\r\n\r\n\\a.txt\r\n", "no \";\" follows the blank line"},
        {makePackage({{"\\scripts\\con.py", "x"}}), "target line 1: The package's target \\scripts\\con.py was refused"},
    };
    for (const Case& c : cases) {
        run = runVeltro({"check", package("bad.Veltro", c.text)});
        EXPECT_EQ(run.status, 1) << c.problem;
        EXPECT_THAT(run.err, HasSubstr(c.problem));
    }
    EXPECT_TRUE(filesBelow(game).empty());
}

namespace {

using TableEntries = std::map<std::string, std::pair<std::string, std::string>>;  // name -> text, sound

void writeTable(const fs::path& path, const TableEntries& entries) {
    std::vector<veltro::test::TglRow> rows;
    for (const auto& [name, value] : entries) rows.emplace_back(name, value.first, value.second);
    veltro::test::writeTglTable(path, rows);
}

TableEntries tableAt(const fs::path& path) {
    TableEntries entries;
    for (const auto& [name, text, sound] : veltro::test::tglTableRows(path)) entries[name] = {text, sound};
    return entries;
}

} // namespace

TEST_F(InstallCommandTest, ManyShipTablesOntoBigTablesGiveExactlyTheNewEntries) {
    const fs::path ships = game / "data" / "TGL" / "Ships.TGL";
    const fs::path quickBattle = game / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL";
    TableEntries shipsBefore, quickBattleBefore;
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
        const std::string id = n < 10 ? "Ship" + std::to_string(n * 5) : "NewShip" + std::to_string(n);
        const fs::path tablePath = root / (id + ".TGL");
        veltro::test::writeTglTable(tablePath, {{id, "new name", "n.wav"},
                                                {id + " Description", "new about", "d.wav"},
                                                {"QB" + id, "new QB", "q.wav"}});
        files.emplace_back("\\ShipTGLs\\" + id + ".TGL", readFile(tablePath));
        shipsExpected[id] = {"new name", "n.wav"};
        shipsExpected[id + " Description"] = {"new about", "d.wav"};
        quickBattleExpected[id] = {"new QB", "q.wav"};
    }
    const ProgramRun run = install({package("fleet.Veltro", makePackage(files))});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Files written: 20, skipped: 0, failed: 0, ships registered: 20"));
    EXPECT_TRUE(tableAt(ships) == shipsExpected);
    EXPECT_TRUE(tableAt(quickBattle) == quickBattleExpected);
}

TEST_F(InstallCommandTest, ShipRegisterAndUnregister) {
    const fs::path ships = game / "data" / "TGL" / "Ships.TGL";
    const fs::path quickBattle = game / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL";
    writeTable(ships, {{"Akira", {"Akira", "a.wav"}}});
    writeTable(quickBattle, {{"Akira", {"Akira", "a.wav"}}});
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
    EXPECT_EQ(tableAt(ships).size(), 3u);
    EXPECT_EQ(ship("register", "Galaxy").out, "Ship Galaxy registered again from its table.\n");
    EXPECT_EQ(tableAt(quickBattle).count("Galaxy"), 1u);

    EXPECT_EQ(ship("unregister", "Galaxy").out, "Ship Galaxy unregistered.\n");
    EXPECT_EQ(tableAt(ships).size(), 1u);
    EXPECT_EQ(ship("unregister", "Galaxy").out, "Ship Galaxy is not registered: nothing changed.\n");

    run = ship("register", "Nothing");
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("Critical: Your Nothing.TGL file is not Valid with BETA v1.3, Please make a new one!"));
}

#include "cli_install/CliGameTest.h"
#include "install/InstallerTestSupport.h"
#include "support/TglTables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HasSubstr;
using veltro::test::makePackage;
using veltro::test::ProgramRun;
using veltro::test::readFile;
using veltro::test::shipTableBytes;
using veltro::test::treeOf;
using veltro::test::writeFile;

namespace {

class SwitchCommandsTest : public veltro::test::CliGameTest {
protected:
    void SetUp() override {
        CliGameTest::SetUp();
        veltro::test::writeTglTable(game / "data" / "TGL" / "Ships.TGL", {{"Akira", "Akira", "a.wav"}});
        veltro::test::writeTglTable(game / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL", {{"Akira", "QB Akira", "qa.wav"}});
        writeFile(game / "scripts" / "shared.py", "the game's own");
    }

    // The game and the ship tables as the player has them, without our own books.
    std::map<std::string, std::string> played() {
        std::map<std::string, std::string> tree;
        for (auto& [path, bytes] : treeOf(game)) {
            if (!path.starts_with("Veltro")) tree[path] = bytes;
        }
        for (auto& [path, bytes] : treeOf(program / "ShipTGLs")) tree["ShipTGLs/" + path] = bytes;
        return tree;
    }

    std::string states() {
        const ProgramRun run = onGame({"list", "--json"}, false);
        std::string text;
        const json listed = json::parse(run.out);
        for (const json& veltro : listed["installed"]) {
            text += veltro["name"].get<std::string>() + ":" + veltro["state"].get<std::string>() + " ";
        }
        return text;
    }
};

} // namespace

// The player's whole round: two mods, a profile of them, the game as it came for a match, the
// mods back without their packages; a mod disabled shows so in the list and is removed whole by
// an uninstall.
TEST_F(SwitchCommandsTest, AMatchWithoutModsAndTheModsBackWithoutTheirPackages) {
    const auto start = played();
    installPackage("Fleet", {{"\\scripts\\shared.py", "fleet's"}, {"\\ShipTGLs\\Fleet.TGL", shipTableBytes("Fleet", "v1")}});
    installPackage("Wing", {{"\\scripts\\Wing.py", "wing"}});
    const auto modded = played();

    ProgramRun run = onGame({"profile", "save", "modded"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("The profile \"modded\" keeps 2 enabled Veltros."));
    run = onGame({"profile", "use", "none", "--overwrite", "none"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Veltro \"Wing\" has been disabled"));
    EXPECT_EQ(played(), start);
    EXPECT_EQ(states(), "Fleet:disabled Wing:disabled ");

    fs::remove_all(packages);
    run = onGame({"profile", "use", "modded", "--overwrite", "none"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Veltro \"Fleet\" has been enabled again!"));
    EXPECT_EQ(played(), modded);
    run = onGame({"profile", "list"}, false);
    EXPECT_THAT(run.out, HasSubstr("modded  (\"Fleet\", \"Wing\")  [in use]"));
    EXPECT_THAT(run.out, HasSubstr("none  (every Veltro disabled)\n"));

    run = onGame({"disable", "Wing"});
    EXPECT_EQ(run.status, 0) << run.err;
    run = onGame({"list"}, false);
    EXPECT_THAT(run.out, HasSubstr("Wing  ("));
    EXPECT_THAT(run.out, HasSubstr("; disabled, kept copy 6 bytes)"));
    EXPECT_THAT(run.out, HasSubstr("Kept copies of disabled Veltros take 6 bytes."));
    run = onGame({"uninstall", "Wing"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(states(), "Fleet:enabled ");
    EXPECT_FALSE(fs::exists(game / "Veltro" / "disabled"));
}

// What cannot be switched says why and exits 1; the others named with it are switched all the same.
TEST_F(SwitchCommandsTest, WhatCannotBeSwitchedIsNamedAndTheRestIsSwitched) {
    installPackage("Fleet", {{"\\scripts\\shared.py", "fleet's"}});
    installPackage("Wing", {{"\\scripts\\Wing.py", "wing"}});
    ProgramRun run = onGame({"disable", "Nothing", "Wing"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("Critical: No Veltro named \"Nothing\" is installed in "));
    EXPECT_EQ(states(), "Fleet:enabled Wing:disabled ");

    run = onGame({"enable", "Fleet", "Wing", "--overwrite", "none"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("Veltro \"Fleet\" is enabled already."));
    EXPECT_EQ(states(), "Fleet:enabled Wing:enabled ");

    // A file changed by hand while disabled, and no terminal to ask on: kept, and said so.
    onGame({"disable", "Fleet"});
    writeFile(game / "scripts" / "shared.py", "the player's");
    run = onGame({"enable", "Fleet"});
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("ask needs a terminal"));
    run = onGame({"enable", "Fleet", "--overwrite", "none"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("1 file that stood where \"Fleet\" writes was kept as it was."));
    EXPECT_EQ(readFile(game / "scripts" / "shared.py"), "the player's");

    run = onGame({"profile", "use", "elsewhere", "--overwrite", "none"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("No profile named \"elsewhere\" is saved for "));
    run = onGame({"profile", "save", "none"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("\"none\" always stands for the game with every Veltro disabled"));
}

// Who wrote what: owner names the install whose content a file holds, or says the file is the
// game's own, changed since, or not there; check names the install a file would replace.
TEST_F(SwitchCommandsTest, OwnerAndCheckNameTheInstallThatWroteAFile) {
    installPackage("Fleet Mod 1.2", {{"\\scripts\\shared.py", "fleet's"}, {"\\scripts\\Fleet.py", "fleet"}});
    writeFile(game / "scripts" / "Fleet.py", "the player's");
    struct Case {
        std::string path;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"scripts/shared.py", "\\scripts\\shared.py: written by Veltro \"Fleet Mod 1.2\""},
        {(game / "SCRIPTS" / "Shared.py").string(), "\\SCRIPTS\\Shared.py: written by Veltro \"Fleet Mod 1.2\""},
        {"scripts\\Fleet.py", "\\scripts\\Fleet.py: changed since Veltro \"Fleet Mod 1.2\" last wrote or removed it"},
        {"stbc.exe", "\\stbc.exe: the game's own; no installed Veltro changed it"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = onGame({"owner", c.path}, false);
        EXPECT_EQ(run.status, 0) << c.path << ": " << run.err;
        EXPECT_EQ(run.out, c.says + "\n");
    }
    ProgramRun run = onGame({"owner", "scripts/Nothing.py"}, false);
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.out, HasSubstr("there is no such file in the game"));
    run = onGame({"owner", (root / "elsewhere.py").string()}, false);
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("is not a file in the game folder"));

    const std::string newer = package("Fleet Mod 1.3.Veltro", makePackage({{"\\scripts\\shared.py", "fleet 1.3"}}));
    run = onGame({"check", newer});
    EXPECT_THAT(run.out, HasSubstr("replaces \\scripts\\shared.py, written by Veltro \"Fleet Mod 1.2\""));
    run = onGame({"check", newer, "--json"});
    EXPECT_THAT(run.out, HasSubstr("\"owner\": \"Fleet Mod 1.2\""));
}

// A new version in place of the old: what only the old one had goes, what both have goes straight
// from the old content to the new, and the new one's uninstall gives the game as before the old.
TEST_F(SwitchCommandsTest, ANewVersionReplacesTheOldAndItsUninstallGivesTheGameAsBeforeTheOld) {
    writeFile(game / "scripts" / "b.py", "the game's b");
    const auto start = played();
    installPackage("Fleet Mod 1.2", {{"\\scripts\\a.py", "a"}, {"\\scripts\\b.py", "b"}, {"\\scripts\\c.py", "c"}});
    const std::string newer = package("Fleet Mod 1.3.Veltro", makePackage({{"\\scripts\\b.py", "b'"}, {"\\scripts\\c.py", "c"},
                                                                           {"\\scripts\\d.py", "d"}}));
    ProgramRun run = onGame({"check", newer, "--replaces", "Fleet Mod 1.2", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::map<std::string, std::string> states;
    const json checked = json::parse(run.out);
    for (const json& target : checked["packages"][0]["targets"]) states[target["target"]] = target["state"];
    EXPECT_EQ(states, (std::map<std::string, std::string>{{"\\scripts\\a.py", "removed"}, {"\\scripts\\b.py", "replaces"},
                                                         {"\\scripts\\c.py", "identical"}, {"\\scripts\\d.py", "new"}}));
    run = onGame({"check", newer, "--replaces", "Fleet Mod 1.2"});
    EXPECT_THAT(run.out, HasSubstr("removed: only Veltro \"Fleet Mod 1.2\" has it, and it goes with it"));

    // Not asked about the old version's files: they are its to take over.
    run = install({newer, "--replaces", "Fleet Mod 1.2"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(game / "scripts" / "a.py"));
    EXPECT_EQ(readFile(game / "scripts" / "b.py"), "b'\r\n");
    EXPECT_EQ(readFile(game / "scripts" / "d.py"), "d\r\n");
    EXPECT_EQ(states.size(), 4u);
    run = onGame({"list", "--json"}, false);
    EXPECT_EQ(json::parse(run.out)["installed"].size(), 1u);
    EXPECT_EQ(json::parse(run.out)["installed"][0]["name"], "Fleet Mod 1.3");

    run = onGame({"uninstall", "Fleet Mod 1.3"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(played(), start);

    run = install({newer, "--replaces", "Nothing"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("No Veltro named \"Nothing\" is installed in "));
    EXPECT_FALSE(fs::exists(game / "scripts" / "d.py"));
}

// Where the kept copy lies on another disk than the game (a link cannot join them), it is a copy
// and takes room: a disable it would not fit refuses before anything is undone, and goes through
// once there is room, the enable giving back every byte.
TEST_F(SwitchCommandsTest, ADisableWhoseCopyWouldNotFitIsRefusedBeforeAnythingIsUndone) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no tmpfs to mount: the full disk is tried on Linux";
#else
    const fs::path disabled = game / "Veltro" / "disabled";
    fs::create_directories(disabled);
    const auto mount = veltro::test::runCommand("mount -t tmpfs -o size=1m tmpfs " + veltro::test::shellQuoted(disabled) + " 2>&1");
    if (mount.status != 0) GTEST_SKIP() << "a small tmpfs cannot be mounted here (it takes root): " << mount.output;
    struct Unmount {
        fs::path at;
        ~Unmount() { veltro::test::runCommand("umount " + veltro::test::shellQuoted(at)); }
    } unmount{disabled};

    std::string big(700 * 1024, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 251);
    installPackage("Fleet", {{"\\scripts\\shared.py", "fleet's"}, {"\\data\\big.bin", big}});
    const auto installed = played();
    writeFile(disabled / "filler", std::string(600 * 1024, 'f'));

    ProgramRun run = onGame({"disable", "Fleet"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("Veltro \"Fleet\" was not disabled: what it wrote cannot be kept in "));
    EXPECT_THAT(run.err, HasSubstr("are needed and"));
    EXPECT_EQ(played(), installed);
    EXPECT_EQ(states(), "Fleet:enabled ");

    fs::remove(disabled / "filler");
    run = onGame({"disable", "Fleet"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(game / "data" / "big.bin"));
    run = onGame({"enable", "Fleet", "--overwrite", "none"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(played(), installed);
#endif
}

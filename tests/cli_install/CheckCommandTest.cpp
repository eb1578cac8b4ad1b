/*
 * Exercises the veltro "check" command against a fresh game folder and compares its listing,
 * errors and exit status with what "install" does to the same package. Each test writes game files
 * and a package through the fixture, then runs check, either as text or with --json. Several tests
 * also run install, and one runs uninstall, to show that check refuses, counts and resolves
 * exactly as the install does. The first test snapshots the whole temporary tree to show that
 * check writes nothing. The fixture adds the two game string tables that ships are registered
 * into, so ship tables in a package have something to be checked against.
 */
#include "cli_install/CliGameTest.h"
#include "install/InstallerTestSupport.h"
#include "install/plan/CompiledScripts.h"
#include "support/GameTree.h"
#include "support/TglTables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;
using veltro::test::makePackage;
using veltro::test::ProgramRun;
using veltro::test::readFile;
using veltro::test::runVeltro;
using veltro::test::shipTableBytes;
using veltro::test::writeFile;
using veltro::test::writeTglTable;

namespace {

// Adds an Akira row to Ships.TGL and QuickBattle.TGL on top of the base fixture, so a package's
// Akira ship table reads as already registered and any other ship reads as new.
class CheckCommandTest : public veltro::test::CliGameTest {
protected:
    void SetUp() override {
        CliGameTest::SetUp();
        writeTglTable(game / "data" / "TGL" / "Ships.TGL", {{"Akira", "Akira", "a.wav"}});
        writeTglTable(game / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL", {{"Akira", "Akira", ""}});
    }

    // Writes a ship table with rows "Bad" and "Bad Description" but no "QBBad" entry, which the
    // checker reports as an invalid table. It is written under root rather than the game, and its
    // bytes are returned to be embedded in a package.
    std::string badShipTable() {
        writeTglTable(root / "Bad.TGL", {{"Bad", "Bad", "b.wav"}, {"Bad Description", "About", "d.wav"}});
        return readFile(root / "Bad.TGL");
    }
};

} // namespace

// Each target gets one state: new.py is absent, old.py differs, and same.py matches. The game copy
// of same.py holds "same\r\n" while the package holds "same", so the comparison counts the CR LF
// line ends that install writes. The listed sizes are the package's bytes: 3, 5 and 4.
TEST_F(CheckCommandTest, SaysWhatTheInstallWouldDoToTheGameAndWritesNothing) {
    writeFile(game / "scripts" / "same.py", "same\r\n");
    writeFile(game / "scripts" / "old.py", "old\r\n");
    const std::string path = package("p.Veltro", makePackage({{"\\scripts\\new.py", "new"},
                                                              {"\\scripts\\old.py", "newer"},
                                                              {"\\scripts\\same.py", "same"},
                                                              {"\\ShipTGLs\\Galaxy.TGL", shipTableBytes("Galaxy", "v1")},
                                                              {"\\ShipTGLs\\Akira.TGL", shipTableBytes("Akira", "v1")}}));
    // The snapshot covers root, so the packages and program folders are included as well as the
    // game; an empty difference afterwards means check created, changed and removed nothing
    // anywhere.
    const veltro::test::GameTree before = veltro::test::snapshotTree(root);
    const ProgramRun run = onGame({"check", path});
    EXPECT_EQ(run.status, 0) << run.err;
    // The ship tables' sizes come from the same helper that built them, so the expected text
    // follows any change in the helper's output.
    const std::string galaxy = std::to_string(shipTableBytes("Galaxy", "v1").size());
    const std::string akira = std::to_string(shipTableBytes("Akira", "v1").size());
    // Galaxy is "ship new" and Akira "already registered" because the fixture's tables hold only
    // Akira. The framework is reported missing here; the JSON test writes
    // scripts/Custom/FoundationConfig.py and then sees framework true.
    EXPECT_EQ(run.out, path + ":\n"
                              "  \\scripts\\new.py  (3 bytes)  new\n"
                              "  \\scripts\\old.py  (5 bytes)  replaces an existing file\n"
                              "  \\scripts\\same.py  (4 bytes)  identical to what is there\n"
                              "  \\ShipTGLs\\Galaxy.TGL  [ship table Galaxy]  (" + galaxy + " bytes)  ship new\n"
                              "  \\ShipTGLs\\Akira.TGL  [ship table Akira]  (" + akira + " bytes)  ship already registered\n"
                              "Plugin framework: missing in " + game.string() + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(veltro::test::treeDifference(before, veltro::test::snapshotTree(root)), "");
}

// out and err are matched as substrings. The LF-only package fails before any target is listed, so
// its empty out matches whatever is printed.
TEST_F(CheckCommandTest, ExitsWithOneWhenTheInstallWouldFailOrRefuseAnything) {
    struct Case {
        const char* what;
        std::string text;
        std::string out;  // in the list on standard output
        std::string err;  // on standard error
    };
    const Case cases[] = {
        {"a ship table without its quick-battle entry", makePackage({{"\\ShipTGLs\\Bad.TGL", badShipTable()}}),
         "table invalid: The ship table Bad.TGL lacks its entry \"QBBad\".",
         "target line 1: the ship Bad would not be registered: The ship table Bad.TGL lacks its entry \"QBBad\"."},
        {"a target the install refuses", makePackage({{"\\scripts\\con.py", "x"}}), "refused: \"con.py\" is a device name",
         "target line 1: The package's target \\scripts\\con.py would be refused: \"con.py\" is a device name."},
        {"a package saved with LF line ends", "Header\n\n\\scripts\\a.py\n;\nA\n===Next File===\n", "",
         "The package has no blank line (CR LF CR LF) after its header: its lines end in LF alone, and a package's lines "
         "must end in CR LF."},
    };
    // Every case writes to the same bad.Veltro, replacing the previous case's package.
    for (const Case& c : cases) {
        const std::string path = package("bad.Veltro", c.text);
        const ProgramRun run = onGame({"check", path});
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_THAT(run.out, HasSubstr(c.out)) << c.what;
        // Every error is prefixed with "veltro: " and the package's path, whichever case caused
        // it.
        EXPECT_THAT(run.err, HasSubstr("veltro: " + path + ": ")) << c.what;
        EXPECT_THAT(run.err, HasSubstr(c.err)) << c.what;
        // It installs nothing, and does not say it did.
        EXPECT_THAT(run.err + run.out, Not(HasSubstr("not installed"))) << c.what;
        // The LF package's raw target line and separator must not be echoed to standard output.
        EXPECT_THAT(run.out, Not(HasSubstr("\\scripts\\a.py\n;"))) << c.what;
    }
    // After all three refusals, the game holds exactly the files the fixture wrote.
    EXPECT_EQ(veltro::test::filesBelow(game), (std::vector<std::string>{"data/TGL/QuickBattle/QuickBattle.TGL", "data/TGL/Ships.TGL", "stbc.exe"}));
}

// The exit status is 1 because con.py is refused and Bad.TGL is invalid, even though same.py alone
// would install. The "reason" key appears only on the refused target and the unchecked ship; the
// package parsed, so it carries no "problem" key.
TEST_F(CheckCommandTest, JsonGivesEveryTargetItsStateAndReason) {
    writeFile(game / "scripts" / "same.py", "same\r\n");
    writeFile(game / "scripts" / "Custom" / "FoundationConfig.py", "framework");
    const std::string path = package("p.Veltro", makePackage({{"\\scripts\\same.py", "same"},
                                                              {"\\scripts\\con.py", "x"},
                                                              {"\\ShipTGLs\\Bad.TGL", badShipTable()}}));
    const ProgramRun run = onGame({"check", path, "--json"});
    EXPECT_EQ(run.status, 1);
    const nlohmann::json out = nlohmann::json::parse(run.out);
    EXPECT_EQ(out["game"], game.string());
    EXPECT_EQ(out["framework"], true);
    EXPECT_EQ(out["installable"], false);
    ASSERT_EQ(out["packages"].size(), 1u);
    const nlohmann::json& checked = out["packages"][0];
    EXPECT_EQ(checked["package"], path);
    EXPECT_EQ(checked["installable"], false);
    EXPECT_FALSE(checked.contains("problem"));
    const nlohmann::json expected = nlohmann::json::parse(R"([
        {"line": 1, "target": "\\scripts\\same.py", "bytes": 4, "state": "identical"},
        {"line": 2, "target": "\\scripts\\con.py", "bytes": 1, "state": "refused", "reason": "\"con.py\" is a device name"},
        {"line": 3, "target": "\\ShipTGLs\\Bad.TGL", "bytes": 0, "state": "unchecked", "ship": "Bad",
         "registration": "table invalid", "reason": "The ship table Bad.TGL lacks its entry \"QBBad\"."}])");
    // Taken as a copy so the ship table's size can be zeroed before comparing, without touching
    // the parsed output.
    nlohmann::json targets = checked["targets"];
    targets[2]["bytes"] = 0;  // the table's size is the writer's business
    EXPECT_EQ(targets, expected) << targets.dump(1);

    // Without --game-path the "game" key is null, and even same.py is "unchecked" because there
    // are no game files to compare it with.
    const ProgramRun alone = runVeltro({"check", path, "--json"});
    EXPECT_EQ(nlohmann::json::parse(alone.out)["game"], nullptr);
    EXPECT_EQ(nlohmann::json::parse(alone.out)["packages"][0]["targets"][0]["state"], "unchecked");
}

// The install helper adds --overwrite none, so the existing old.py is kept and counted as skipped,
// while the other two targets are written. The ship table goes to the program folder's ShipTGLs,
// which the summary reports as "ship tables".
TEST_F(CheckCommandTest, InstallSumsUpAsJson) {
    writeFile(game / "scripts" / "old.py", "old");
    const std::string path = package("Galaxy.Veltro", makePackage({{"\\scripts\\old.py", "new"}, {"\\scripts\\g.py", "g"},
                                                                   {"\\ShipTGLs\\Galaxy.TGL", shipTableBytes("Galaxy", "v1")}}));
    const ProgramRun run = install({path, "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    const nlohmann::json out = nlohmann::json::parse(run.out);
    const nlohmann::json expected = {
        {"game", game.string()}, {"written", 2}, {"skipped", 1}, {"failed", 0}, {"ships", 1}, {"not started", 0},
        {"ship tables", (program / "ShipTGLs").string()}, {"complete", true},
        {"packages", {{{"package", path}, {"written", 2}, {"skipped", 1}, {"failed", 0}, {"ships", 1}, {"complete", true}}}}};
    EXPECT_EQ(out, expected) << out.dump(1);
}

// The second package is checked as if the first were already installed, though nothing is written.
// \Scripts\A.py differs from the first package's \scripts\a.py only in case, yet counts as
// "replaces". Galaxy is already registered by the first package. The third target overwrites the
// game's own Ships.TGL, which earns a note.
TEST_F(CheckCommandTest, SeveralPackagesAreCheckedAsTheInstallWouldWriteThemOneAfterTheOther) {
    const std::string first = package("first.Veltro", makePackage({{"\\scripts\\a.py", "one"}, {"\\ShipTGLs\\Galaxy.TGL", shipTableBytes("Galaxy", "v1")}}));
    const std::string second = package("second.Veltro", makePackage({{"\\Scripts\\A.py", "two"}, {"\\ShipTGLs\\Galaxy.TGL", shipTableBytes("Galaxy", "v2")},
                                                                      {"\\data\\TGL\\Ships.tgl", readFile(game / "data" / "TGL" / "Ships.TGL")}}));
    const ProgramRun run = onGame({"check", "--json", first, second});
    EXPECT_EQ(run.status, 0) << run.err;
    const nlohmann::json out = nlohmann::json::parse(run.out);
    const nlohmann::json& later = out["packages"][1]["targets"];
    EXPECT_EQ(out["packages"][0]["targets"][0]["state"], "new");
    EXPECT_EQ(later[0]["state"], "replaces");
    EXPECT_EQ(later[1]["registration"], "already registered");
    EXPECT_EQ(later[2]["state"], "replaces");
    EXPECT_EQ(later[2]["note"], "replaces the game's string table Ships.TGL");
    // Proves the check that treated a.py as present did not create it.
    EXPECT_FALSE(fs::exists(game / "scripts" / "a.py"));
}

// Each case gives the check's wording ("would be refused") beside the install's ("was refused and
// not installed"). The records folder \Veltro is reserved in any letter case, after a "." segment,
// and with forward slashes. Package names fail when too long, when they are a device name, or when
// they hold a control character. The final case shows forward slashes to a new folder are accepted
// by both.
TEST_F(CheckCommandTest, CheckRefusesExactlyWhatTheInstallRefuses) {
    struct Case {
        const char* what;
        std::string packageName;
        std::string target;
        int status;
        std::string checkSays;    // on standard error; nothing when it passes
        std::string installSays;  // the same for the install
    };
    // 240 characters plus ".Veltro" and the record's ".json" is long enough for both commands to
    // reject the name.
    const std::string longName(240, 'n');
    const std::string records = "the folder \\Veltro\\ holds the installer's records.";
    const Case cases[] = {
        {"a file in place of the records' folder", "p", "\\Veltro", 1,
         "The package's target \\Veltro would be refused: " + records,
         "The package's target \\Veltro was refused and not installed: " + records},
        {"the records' folder in another case", "p", "\\vELTRO\\installed\\q.json", 1,
         "The package's target \\vELTRO\\installed\\q.json would be refused: " + records,
         "The package's target \\vELTRO\\installed\\q.json was refused and not installed: " + records},
        {"the records' folder behind a dot", "p", "\\.\\Veltro\\x.py", 1,
         "The package's target \\.\\Veltro\\x.py would be refused: " + records,
         "The package's target \\.\\Veltro\\x.py was refused and not installed: " + records},
        {"the records' folder with forward slashes", "p", "/Veltro/backup/x", 1,
         "The package's target /Veltro/backup/x would be refused: " + records,
         "The package's target /Veltro/backup/x was refused and not installed: " + records},
        {"a name too long for its record", longName, "\\scripts\\x.py", 1,
         "The package's name \"" + longName + "\" cannot name its install record: the record's file name, or its path, "
         "would be longer than the system allows.",
         "The package's name \"" + longName + "\" cannot name its install record: the record's file name, or its path, "
         "would be longer than the system allows."},
        {"a device name", "CON", "\\scripts\\x.py", 1,
         "The package's name \"CON\" cannot name its install record: \"CON.json\" is a device name.",
         "The package's name \"CON\" cannot name its install record: \"CON.json\" is a device name."},
        {"a raw name", "x\x1b[2J", "\\scripts\\x.py", 1,
         "The package's name \"x\\x1B[2J\" cannot name its install record: \"x\\x1B[2J.json\" holds a control character.",
         "The package's name \"x\\x1B[2J\" cannot name its install record: \"x\\x1B[2J.json\" holds a control character."},
        {"forward slashes", "p", "/newdir/sub/x.py", 0, "", ""},
    };
    for (const Case& c : cases) {
#ifdef _WIN32
        // Windows writes no file of such a name, so no package there bears one.
        if (c.packageName == "CON" || c.packageName.find('\x1b') != std::string::npos) continue;
#endif
        const std::string path = package(c.packageName + ".Veltro", makePackage({{c.target, "x"}}));
        const ProgramRun checked = onGame({"check", path});
        EXPECT_EQ(checked.status, c.status) << c.what << "\n" << checked.err;
        // The ESC in the raw name must reach standard error only as the escaped text \x1B, never
        // as the byte itself.
        EXPECT_EQ(checked.err.find('\x1b'), std::string::npos) << c.what;
        if (!c.checkSays.empty()) {
            EXPECT_THAT(checked.err, HasSubstr(c.checkSays)) << c.what;
        }
        const ProgramRun installed = install({path, "--quiet"});
        EXPECT_EQ(installed.status, c.status) << c.what << "\n" << installed.err;
        EXPECT_EQ(installed.err.find('\x1b'), std::string::npos) << c.what;
        if (!c.installSays.empty()) {
            EXPECT_THAT(installed.err, HasSubstr(c.installSays)) << c.what;
        }
        // A refused target must not be written, and \Veltro must not end up as a plain file.
        if (c.status != 0) {
            // Nothing of a refused package reaches the game, and no file stands in the records' place.
            EXPECT_FALSE(fs::is_regular_file(game / "Veltro")) << c.what;
            EXPECT_FALSE(fs::exists(game / "scripts" / "x.py")) << c.what;
        }
        fs::remove(path);
    }
}

// Only the link that leads out of the game is reported, with its canonical destination under
// "lands". The link into game/data is followed silently. Uninstall then removes the files through
// the same links and leaves the links themselves in place.
TEST_F(CheckCommandTest, ALinkOutOfTheGameIsNamedByCheckAndInstallAndUndoneThroughIt) {
    // The player moved one folder to another disk and linked it back; another link stays inside.
    const fs::path shared = root / "shared";
    fs::create_directories(shared);
    fs::create_directories(game / "data");
    std::error_code linkError;
    fs::create_directory_symlink(shared, game / "scripts" / "link", linkError);
    // Systems that refuse to create symbolic links skip the test rather than fail it.
    if (linkError) GTEST_SKIP() << "this system makes no symbolic links here: " << linkError.message();
    fs::create_directory_symlink(game / "data", game / "scripts" / "inner");
    // canonical resolves any link in the temporary folder's own path, so the expected text matches
    // what the program prints.
    const std::string lands = (fs::canonical(shared) / "sub" / "x.py").string();
    const std::string said = "\\scripts\\link\\sub\\x.py: written through the link \\scripts\\link to " + lands;
    const std::string path = package("Linked.Veltro", makePackage({{"\\scripts\\link\\sub\\x.py", "x"}, {"\\scripts\\inner\\y.py", "y"}}));

    const ProgramRun checked = onGame({"check", path});
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_THAT(checked.out, HasSubstr("  \\scripts\\link\\sub\\x.py  (1 bytes)  new  written through the link \\scripts\\link to " +
                                       lands + "\n  \\scripts\\inner\\y.py  (1 bytes)  new\n"));
    const nlohmann::json checkedJson = nlohmann::json::parse(onGame({"check", path, "--json"}).out);
    EXPECT_EQ(checkedJson["packages"][0]["targets"][0]["lands"], lands);
    EXPECT_FALSE(checkedJson["packages"][0]["targets"][1].contains("lands"));

    const ProgramRun installed = install({path, "--json"});
    EXPECT_EQ(installed.status, 0) << installed.err;
    // The install's JSON lists each target written outside the game under "lands", keyed by its
    // package path.
    EXPECT_EQ(nlohmann::json::parse(installed.out)["packages"][0]["lands"], nlohmann::json({{"\\scripts\\link\\sub\\x.py", lands}}));
    EXPECT_EQ(readFile(lands), "x\r\n");
    EXPECT_EQ(readFile(game / "data" / "y.py"), "y\r\n");
    ASSERT_EQ(onGame({"uninstall", "Linked"}).status, 0);
    // The sub folder created in shared by the install is removed by the uninstall.
    EXPECT_FALSE(fs::exists(shared / "sub")) << "the undo goes the same way";
    EXPECT_FALSE(fs::exists(game / "data" / "y.py"));
    EXPECT_TRUE(fs::is_symlink(game / "scripts" / "link"));

    // A plain install prints the same "written through the link" line that check lists.
    const ProgramRun again = install({path});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_THAT(again.out, HasSubstr(said + "\n"));
}

// old.pyc is built with old.py's modification time, so it counts as a compiled copy of that
// script. old.pyo carries a time 60 earlier, so it belongs to another file and is not counted,
// leaving 1.
TEST_F(CheckCommandTest, CountsTheCompiledCopiesOfTheScriptsItReplaces) {
    writeFile(game / "scripts" / "old.py", "old");
    const auto time = *veltro::install::modificationTime(game / "scripts" / "old.py");
    writeFile(game / "scripts" / "old.pyc", veltro::test::compiledCopy(time));
    writeFile(game / "scripts" / "old.pyo", veltro::test::compiledCopy(time - 60));  // from another file
    const std::string path = package("p.Veltro", makePackage({{"\\scripts\\old.py", "new"}}));
    const ProgramRun run = onGame({"check", path});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("  \\scripts\\old.py  (3 bytes)  replaces an existing file  1 compiled copy of it\n"));
    EXPECT_EQ(nlohmann::json::parse(onGame({"check", path, "--json"}).out)["packages"][0]["targets"][0]["compiled copies"], 1);
}

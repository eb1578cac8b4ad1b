/*
 * Tests InstallCheck, which judges a .Veltro package against a game folder and a program folder
 * without writing to either. For each target it gives a TargetState with a reason, for ship tables
 * a ShipState, and for the whole package an optional problem and `installable()`. The fixture
 * seeds the game's Ships.TGL and QuickBattle.TGL and writes each package to p.Veltro before
 * checking it. One InstallCheck carries what earlier packages of its run would leave behind, so
 * later packages are judged against that state, while a new InstallCheck starts from the disk.
 */
#include "install/plan/InstallCheck.h"

#include "install/InstallerTestSupport.h"
#include "install/apply/PluginFramework.h"
#include "platform/NativePath.h"
#include "support/GameTree.h"
#include "support/TestEnvironment.h"
#include "support/TglTables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace veltro::install;
using testing::HasSubstr;
using veltro::test::makePackage;
using veltro::test::makeTempDir;
using veltro::test::readFile;
using veltro::test::shipTableBytes;
using veltro::test::writeFile;
using veltro::test::writeTglTable;

namespace {

class PackageCheckTest : public testing::Test {
protected:
    fs::path root = makeTempDir("check");
    fs::path game = root / "game";
    fs::path program = root / "program";

    // Creates the scripts and ShipTGLs folders and the game tables that ship checks read; Akira is
    // registered in both.
    void SetUp() override {
        fs::create_directories(game / "scripts");
        fs::create_directories(program / "ShipTGLs");
        writeTglTable(game / "data" / "TGL" / "Ships.TGL", {{"Akira", "Akira", "a.wav"}, {"Akira Description", "About", ""}});
        writeTglTable(game / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL", {{"Akira", "Akira", ""}});
    }

    std::string package(const std::string& text) {
        writeFile(root / "p.Veltro", text);
        return (root / "p.Veltro").string();
    }

    // Each call builds a fresh InstallCheck, so nothing is carried between calls. With withGame
    // false the game path is empty, which means no game is present.
    PackageCheck check(const std::string& text, bool withGame = true) {
        InstallCheck checker({withGame ? game.string() : std::string(), program.string()});
        return checker.check(package(text));
    }
};

} // namespace

// The game folder holds an identical file, an older one, a shorter one, a folder named like a
// target file, and a plain file named like a folder on a target's path. Snapshots of both trees
// show the check writes nothing.
TEST_F(PackageCheckTest, EachTargetIsHeldAgainstTheGameWithoutWritingAnything) {
    writeFile(game / "scripts" / "same.py", "same\r\n");
    writeFile(game / "scripts" / "other.py", "older\r\n");
    writeFile(game / "scripts" / "shorter.py", "sam\r\n");
    fs::create_directories(game / "scripts" / "folder.py");
    writeFile(game / "scripts" / "blocker", "a file");
    const veltro::test::GameTree gameBefore = veltro::test::snapshotTree(game);
    const veltro::test::GameTree programBefore = veltro::test::snapshotTree(program);

    // "\\Scripts\\SAME.py" is matched to same.py, so target paths are compared without regard to
    // case.
    const PackageCheck checked = check(makePackage({{"\\scripts\\new.py", "new"},
                                                    {"\\Scripts\\SAME.py", "same"},
                                                    {"\\scripts\\other.py", "newer"},
                                                    {"\\scripts\\shorter.py", "same"},
                                                    {"\\scripts\\empty.py", ""},
                                                    {"\\scripts\\con.py", "x"},
                                                    {"\\scripts\\folder.py", "x"},
                                                    {"\\scripts\\blocker\\inside.py", "x"}}));
    struct Expected {
        TargetState state;
        std::string reason;
    };
    // In package order: new, identical, two replacements, an empty section, a refused device name,
    // and two kinds of failure from the shapes on disk.
    const Expected expected[] = {
        {TargetState::New, ""},
        {TargetState::Identical, ""},
        {TargetState::Replaces, ""},
        {TargetState::Replaces, ""},
        {TargetState::Empty, ""},
        {TargetState::Refused, "\"con.py\" is a device name"},
        {TargetState::Fails, "a folder stands where the file would go"},
        {TargetState::Fails, "\"blocker\" on its way is a file, not a folder"},
    };
    ASSERT_EQ(checked.targets.size(), std::size(expected));
    for (std::size_t i = 0; i < checked.targets.size(); ++i) {
        EXPECT_EQ(checked.targets[i].state, expected[i].state) << checked.targets[i].entry.targetPath;
        EXPECT_EQ(checked.targets[i].reason, expected[i].reason) << checked.targets[i].entry.targetPath;
    }
    // The package itself has no problem, yet installable() is false, so target states alone can
    // block an install.
    EXPECT_FALSE(checked.problem);
    EXPECT_FALSE(checked.installable());
    EXPECT_EQ(veltro::test::treeDifference(gameBefore, veltro::test::snapshotTree(game)), "");
    EXPECT_EQ(veltro::test::treeDifference(programBefore, veltro::test::snapshotTree(program)), "");
}

// Five ship sections are checked. Galaxy is new, and Akira is already in the game tables. Bad
// lacks its QBBad entry. Kept has an empty section but is judged by the table already in ShipTGLs,
// while Gone has an empty section and no table there.
TEST_F(PackageCheckTest, ShipsAreNewRegisteredOrTheirTableIsNamedForWhatItLacks) {
    writeTglTable(root / "Bad.TGL", {{"Bad", "Bad", "b.wav"}, {"Bad Description", "About", "d.wav"}});
    writeTglTable(program / "ShipTGLs" / "Kept.TGL", {{"Kept", "Kept", ""}, {"Kept Description", "d", ""}, {"QBKept", "q", ""}});
    const std::string text = makePackage({{"\\ShipTGLs\\Galaxy.TGL", shipTableBytes("Galaxy", "v1")},
                                          {"\\ShipTGLs\\Akira.TGL", shipTableBytes("Akira", "v2")},
                                          {"\\ShipTGLs\\Bad.TGL", readFile(root / "Bad.TGL")},
                                          {"\\ShipTGLs\\Kept.TGL", ""},
                                          {"\\ShipTGLs\\Gone.TGL", ""}});
    const PackageCheck checked = check(text);
    ASSERT_EQ(checked.targets.size(), 5u);
    EXPECT_EQ(checked.targets[0].ship, ShipState::New);
    EXPECT_EQ(checked.targets[1].ship, ShipState::AlreadyRegistered);
    EXPECT_EQ(checked.targets[2].ship, ShipState::TableInvalid);
    EXPECT_EQ(checked.targets[2].reason, "The ship table Bad.TGL lacks its entry \"QBBad\".");
    // An empty section writes no table: registration takes the one already in ShipTGLs.
    EXPECT_EQ(checked.targets[3].state, TargetState::Empty);
    EXPECT_EQ(checked.targets[3].ship, ShipState::New);
    EXPECT_EQ(checked.targets[4].ship, ShipState::TableInvalid);
    EXPECT_FALSE(checked.installable());

    // Without a game the tables alone are judged.
    const PackageCheck alone = check(text, false);
    EXPECT_EQ(alone.targets[0].ship, ShipState::Valid);
    EXPECT_EQ(alone.targets[2].ship, ShipState::TableInvalid);

    // A game whose table cannot be read cannot take the ship.
    fs::remove(game / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL");
    const PackageCheck unreadable = check(makePackage({{"\\ShipTGLs\\Galaxy.TGL", shipTableBytes("Galaxy", "v1")}}));
    EXPECT_EQ(unreadable.targets[0].ship, ShipState::CannotRegister);
    EXPECT_THAT(unreadable.targets[0].reason, HasSubstr("QuickBattle.TGL cannot be read: it does not exist"));
    EXPECT_FALSE(unreadable.installable());
}

TEST_F(PackageCheckTest, APackageThatCannotBeInstalledSaysWhy) {
    struct Case {
        std::string text;
        std::string problem;
        std::size_t targets;
    };
    // Malformed packages, each with part of the expected problem text and the number of targets
    // read before the problem; the third case keeps its first target.
    const Case cases[] = {
        {"", "is empty or cannot be read.", 0},
        {"H\r\n\r\n\\a.txt\r\n", "no \";\" follows the blank line", 0},
        {"H\r\n\r\n\\a.txt\r\n\\b.txt\r\n;\r\nA\r\n===Next File===\r\nB", "Target line 2 (\\b.txt) has no section", 1},
        {"Header\n\n\\a.txt\n;\nA\n===Next File===\n", "its lines end in LF alone", 0},
    };
    for (const Case& c : cases) {
        const PackageCheck checked = check(c.text);
        EXPECT_THAT(checked.problem.value_or(""), HasSubstr(c.problem));
        EXPECT_EQ(checked.targets.size(), c.targets) << c.problem;
        EXPECT_FALSE(checked.installable()) << c.problem;
    }
}

// The framework check needs a game: false without the marker file, true once the marker exists
// under the game folder, and nullopt when no game is given.
TEST_F(PackageCheckTest, TheFrameworkIsLookedForOnlyInAGame) {
    EXPECT_EQ(InstallCheck({game.string(), program.string()}).frameworkPresent(), false);
    writeFile(fs::path(game.string() + veltro::systemPathText(kFrameworkMarker)), "x");
    EXPECT_EQ(InstallCheck({game.string(), program.string()}).frameworkPresent(), true);
    EXPECT_EQ(InstallCheck({"", program.string()}).frameworkPresent(), std::nullopt);
}

// Each case checks its packages in order with one InstallCheck and looks only at the last package.
// Earlier packages count as written, failed or refused for later ones, so a file the first would
// write turns a later New into Replaces or Identical. A case with a single package, run with a new
// checker, finds nothing carried over from earlier cases.
TEST_F(PackageCheckTest, ALaterPackageIsHeldAgainstTheGameAsTheEarlierOnesOfTheRunLeaveIt) {
    writeFile(game / "scripts" / "old.py", "old\r\n");
    writeFile(game / "scripts" / "blocker", "a file");
    struct Case {
        std::string name;
        std::vector<std::string> packages;          // checked in this order, in one run
        std::vector<TargetState> lastStates;         // of the last package's targets
        std::vector<std::optional<ShipState>> lastShips;
        std::string lastReason;                      // of its last target
    };
    const std::string galaxy1 = shipTableBytes("Galaxy", "v1");
    const Case cases[] = {
        {"a file the first writes is replaced by the second",
         {makePackage({{"\\scripts\\a.py", "one"}}), makePackage({{"\\Scripts\\A.py", "two"}})},
         {TargetState::Replaces}, {std::nullopt}, ""},
        {"the same bytes again are identical",
         {makePackage({{"\\scripts\\a.py", "one"}}), makePackage({{"\\scripts\\a.py", "one"}})},
         {TargetState::Identical}, {std::nullopt}, ""},
        {"an existing file the first replaces with the same bytes",
         {makePackage({{"\\scripts\\old.py", "new"}}), makePackage({{"\\scripts\\old.py", "new"}})},
         {TargetState::Identical}, {std::nullopt}, ""},
        {"a folder the first makes is no file",
         {makePackage({{"\\scripts\\Custom\\a.py", "one"}}), makePackage({{"\\scripts\\custom", "two"}})},
         {TargetState::Fails}, {std::nullopt}, "a folder stands where the file would go"},
        {"a file the first writes blocks a folder of the second",
         {makePackage({{"\\scripts\\Custom", "one"}}), makePackage({{"\\scripts\\custom\\deeper\\a.py", "two"}})},
         {TargetState::Fails}, {std::nullopt}, "\"custom\" on its way is a file, not a folder"},
        {"a file the first fails to write leaves nothing for the second",
         {makePackage({{"\\scripts\\blocker\\a.py", "one"}}), makePackage({{"\\scripts\\blocker\\a.py", "two"}})},
         {TargetState::Fails}, {std::nullopt}, "\"blocker\" on its way is a file, not a folder"},
        {"a refused or empty target leaves nothing",
         {makePackage({{"\\scripts\\con.py", "x"}, {"\\scripts\\e.py", ""}}),
          makePackage({{"\\scripts\\e.py", "x"}, {"\\scripts\\f.py", "x"}})},
         {TargetState::New, TargetState::New}, {std::nullopt, std::nullopt}, ""},
        {"a ship the first registers is registered for the second",
         {makePackage({{"\\ShipTGLs\\Galaxy.TGL", galaxy1}}), makePackage({{"\\ShipTGLs\\Galaxy.TGL", shipTableBytes("Galaxy", "v2")}})},
         {TargetState::Unchecked}, {ShipState::AlreadyRegistered}, ""},
        {"an empty section takes the table the first writes",
         {makePackage({{"\\ShipTGLs\\Galaxy.TGL", galaxy1}}), makePackage({{"\\ShipTGLs\\galaxy.TGL", ""}})},
         {TargetState::Empty}, {ShipState::AlreadyRegistered}, ""},
        {"packages of another run are not remembered",
         {makePackage({{"\\scripts\\a.py", "one"}})},
         {TargetState::New}, {std::nullopt}, ""},
    };
    for (const Case& c : cases) {
        // A new checker for each case, so each case is its own run.
        InstallCheck checker({game.string(), program.string()});
        PackageCheck last;
        for (std::size_t i = 0; i < c.packages.size(); ++i) {
            const fs::path path = root / ("p" + std::to_string(i) + ".Veltro");
            writeFile(path, c.packages[i]);
            last = checker.check(path.string());
        }
        ASSERT_EQ(last.targets.size(), c.lastStates.size()) << c.name;
        for (std::size_t i = 0; i < last.targets.size(); ++i) {
            EXPECT_EQ(last.targets[i].state, c.lastStates[i]) << c.name;
            EXPECT_EQ(last.targets[i].ship, c.lastShips[i]) << c.name;
        }
        // Only the last target's reason is compared, since the failing target is last in the cases
        // that give one.
        EXPECT_EQ(last.targets.back().reason, c.lastReason) << c.name;
    }
    // Nothing of it was written.
    EXPECT_FALSE(fs::exists(game / "scripts" / "a.py"));
    EXPECT_EQ(readFile(game / "scripts" / "old.py"), "old\r\n");
}

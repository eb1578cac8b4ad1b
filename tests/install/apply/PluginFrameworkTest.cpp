/*
 * Tests the framework check, the framework install and its undo, and the upgrade away from the old
 * Plugins layout. Every test drives PluginFrameworkCheck, RunUpgradeCheck or UpgradePluginLayout
 * against a RecordingHost, which supplies scripted answers and logs the sounds, messages,
 * questions and boxes in order. The tests then check those logs and the files on disk. Undo is
 * proved by snapshotting the game tree first, uninstalling the record in a session of its own, and
 * comparing both snapshots with EXPECT_SAME_TREE. Table-driven tests make fresh temporary folders
 * per case, so one case's files cannot reach the next.
 */
#include "install/apply/PluginFramework.h"

#include "install/InstallerTestSupport.h"
#include "install/apply/PackageInstaller.h"
#include "install/plan/CompiledScripts.h"
#include "install/records/GameSession.h"
#include "install/records/RecordedInstall.h"
#include "platform/ContentHash.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "support/FileAttributes.h"
#include "support/GameTree.h"
#include "support/TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <thread>

namespace fs = std::filesystem;
using namespace veltro::install;
using testing::ElementsAre;
using testing::HasSubstr;
using veltro::test::makePackage;
using veltro::test::makeTempDir;
using veltro::test::readFile;
using veltro::test::RecordingHost;
using veltro::test::snapshotTree;
using veltro::test::treeDifference;
using veltro::test::writeFile;
namespace win32 = veltro::win32;

namespace {

// Read-only is put on game scripts in several tests, so that installs must clear it and undo must
// put it back.
constexpr std::uint32_t kReadOnly = win32::kFileAttributeReadOnly;

// Gives every test a game folder and a program folder under one temporary root, the setup that
// pairs them, and a host that records what the player would see.
class FrameworkTest : public testing::Test {
protected:
    // Members are initialised in declaration order, so game and program, built from root, must
    // stay below it, and setup, built from both, below them.
    fs::path root = makeTempDir("framework");
    fs::path game = root / "game";
    fs::path program = root / "program";
    // setup holds its own strings: a test that points game elsewhere must also set setup.gamePath,
    // as the uninstall-order test does.
    FrameworkSetup setup{game.string(), program.string()};
    RecordingHost host;

    // Only scripts is made; the program folder stays empty until makeRealFramework, so a test
    // without it has no framework copy to offer.
    void SetUp() override { fs::create_directories(game / "scripts"); }

    // A framework as a player would put it into the program folder: no placeholder in it.
    void makeRealFramework() {
        // FoundationConfig.py is the file whose presence makes a Foundation folder count as a
        // copy; the no-copy case with only Foundation.py in it shows this.
        writeFile(program / "Foundation" / "scripts" / "Custom" / "FoundationConfig.py", "config");
        writeFile(program / "Foundation" / "scripts" / "Foundation.py", "framework");
        writeFile(program / "Foundation" / "scripts" / "LoadBridge.py", "bridge");
        // An empty folder inside scripts is copied too; the Yes test checks that Ships exists in
        // the game afterwards.
        fs::create_directories(program / "Foundation" / "scripts" / "Custom" / "Ships");
        // Only what lies under the copy's scripts folder reaches the game; the Yes test's file
        // list has no readme.
        writeFile(program / "Foundation" / "readme.txt", "not copied: lies outside the folders");
    }

    // The game's files, without the installer's own folder.
    std::vector<std::string> gameFiles() const {
        std::vector<std::string> files;
        // filesBelow yields paths relative to the game with forward slashes, which is why the
        // Veltro/ prefix test works.
        for (const std::string& file : veltro::test::filesBelow(game)) {
            if (!file.starts_with("Veltro/")) files.push_back(file);
        }
        return files;
    }

    // In a session of its own, so the game is let go before the caller looks at it.
    UninstallOutcome uninstall(const std::string& name, const fs::path& from = {}) {
        // An empty from means the fixture's game. The session ends when this returns, which
        // matters because a live session holds the game against others, as the waiting test shows.
        GameSession session({(from.empty() ? game : from).string(), program.string()});
        return session.uninstall(name, false);
    }

    void setAttributes(const fs::path& path, std::uint32_t attributes) {
        // A failed ASSERT here returns only from this helper; the calling test carries on.
        ASSERT_TRUE(win32::setFileAttributes(path, attributes)) << path;
    }
};

// Each argument is evaluated once into a local, so snapshotTree runs once and the failure message
// shows the difference between exactly the two trees compared; do/while(false) makes the macro one
// statement.
#define EXPECT_SAME_TREE(expected, actual)                                   \
    do {                                                                     \
        const auto expected_ = (expected);                                   \
        const auto actual_ = (actual);                                       \
        EXPECT_TRUE(expected_ == actual_) << treeDifference(expected_, actual_); \
    } while (false)

} // namespace

// With the marker file already in the game, the framework counts as installed and the check shows
// nothing at all, not even a sound.
TEST_F(FrameworkTest, AnInstalledFrameworkShowsNothing) {
    makeRealFramework();
    // Empty content is enough: only the file's presence is looked at.
    writeFile(game / "scripts" / "Custom" / "FoundationConfig.py", "");
    PluginFrameworkCheck(setup, host);
    EXPECT_TRUE(host.events.empty());
}

TEST_F(FrameworkTest, NoLeavesTheGameAloneAndOpensTheOptions) {
    makeRealFramework();
    // One answer, consumed by the single question asked.
    host.answers = {"No"};
    PluginFrameworkCheck(setup, host);
    // The critical sound plays synchronously before the message, the question sound
    // asynchronously; after No the player is sent to the options screen.
    EXPECT_THAT(host.events,
                ElementsAre("sound CriticalError.wav sync", "say Critical: The Newest Foundation System is not installed!!!",
                            "sound Question.wav async", "ask Question: Install Foundation Now?",
                            "say Information: OK Then, Please Select a Copy of BC that has Foundation Installed",
                            "options screen"));
    // Unfiltered, so not even the installer's own Veltro folder may appear: No writes nothing.
    EXPECT_TRUE(veltro::test::filesBelow(game).empty());
}

TEST_F(FrameworkTest, YesPreparesTheScriptsAndCopiesTheFramework) {
    makeRealFramework();
    writeFile(game / "scripts" / "Foundation.py", "old");
    // The copy has to overwrite a read-only file here.
    setAttributes(game / "scripts" / "Foundation.py", kReadOnly);
    writeFile(game / "scripts" / "Foundation.pyc", "compiled");
    // Read-only is cleared on scripts the copy does not touch as well.
    writeFile(game / "scripts" / "MainMenu" / "mainmenu.py", "menu");  // not in the copy: only loses its attributes
    setAttributes(game / "scripts" / "MainMenu" / "mainmenu.py", kReadOnly);
    writeFile(game / "scripts" / "MainMenu" / "mainmenu.pyc", "compiled");
    // Other.pyc has no .py beside it and is kept, whereas mainmenu.pyc sits beside a .py and is
    // removed, though mainmenu.py is not part of the copy.
    writeFile(game / "scripts" / "Other.pyc", "kept");
    host.answers = {"Yes"};

    PluginFrameworkCheck(setup, host);

    EXPECT_EQ(host.said.back(), "Information: Foundation System has been installed!!!");
    // The compiled files of scripts that have a .py and the readme outside scripts are all absent.
    EXPECT_EQ(gameFiles(), (std::vector<std::string>{"scripts/Custom/FoundationConfig.py", "scripts/Foundation.py",
                                                     "scripts/LoadBridge.py", "scripts/MainMenu/mainmenu.py",
                                                     "scripts/Other.pyc"}));
    EXPECT_EQ(readFile(game / "scripts" / "Foundation.py"), "framework");
    EXPECT_TRUE(fs::is_directory(game / "scripts" / "Custom" / "Ships"));
    // asShown turns the normal attribute into what getFileAttributes reports for a file with no
    // attributes left.
    EXPECT_EQ(win32::getFileAttributes(game / "scripts" / "MainMenu" / "mainmenu.py"), veltro::test::asShown(win32::kFileAttributeNormal));
    // A fresh session reads the records back from disk, proving the install was recorded under
    // kFrameworkRecord for a later uninstall.
    GameSession session({game.string(), program.string()});
    ASSERT_NE(session.find(kFrameworkRecord), nullptr);
    EXPECT_EQ(session.find(kFrameworkRecord)->kind, RecordKind::Framework);
}

TEST_F(FrameworkTest, TheFrameworkInstallIsUndoneByteForByte) {
    makeRealFramework();
    writeFile(game / "scripts" / "Foundation.py", "the game's own");
    // Hidden as well as read-only, so undo must restore both bits, not only one.
    setAttributes(game / "scripts" / "Foundation.py", kReadOnly | win32::kFileAttributeHidden);
    writeFile(game / "scripts" / "Foundation.pyc", "compiled");
    writeFile(game / "scripts" / "LoadBridge.pyc", "compiled bridge");
    writeFile(game / "scripts" / "Registry.py", "registry");
    setAttributes(game / "scripts" / "Registry.py", kReadOnly);
    writeFile(game / "scripts" / "Registry.pyc", "compiled registry");
    // A file outside scripts, which must survive install and undo unchanged.
    writeFile(game / "stbc.exe", "");
    const auto before = snapshotTree(game);
    host.answers = {"Yes"};
    PluginFrameworkCheck(setup, host);
    ASSERT_EQ(host.said.back(), "Information: Foundation System has been installed!!!");

    const UninstallOutcome outcome = uninstall(kFrameworkRecord);

    EXPECT_TRUE(outcome.removed);
    // keptChanged stays empty because nothing was changed after the install, so everything is put
    // back rather than kept.
    EXPECT_TRUE(outcome.keptChanged.empty());
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_SAME_TREE(before, snapshotTree(game));
}

TEST_F(FrameworkTest, WithoutARealCopyNothingIsOfferedAndTheGameStaysAsItWas) {
    // Any script holding kPlaceholderLine makes a copy not real; the CRLF endings match the other
    // placeholder written below.
    const std::string placeholder = "# placeholder\r\n" + std::string(kPlaceholderLine) + "\r\n";
    struct Case {
        const char* name;
        std::function<void(const fs::path& program)> makeCopy;
        const char* messageStart;
    };
    // Two cases expect the no-copy message and two the placeholder message; every case answers
    // Yes, yet no question may be asked.
    const Case cases[] = {
        {"no Foundation folder", [](const fs::path&) {}, "Veltro has no copy of the Foundation System to install!!!  "},
        {"a Foundation folder without the marker file",
         [](const fs::path& p) { writeFile(p / "Foundation" / "scripts" / "Foundation.py", "framework"); },
         "Veltro has no copy of the Foundation System to install!!!  "},
        {"placeholders",
         [&](const fs::path& p) {
             // Each entry has its first character dropped and its backslashes turned into forward
             // slashes, then .py is added, giving a path below the Foundation folder.
             for (std::string_view script : kFrameworkScripts) {
                 std::string relative(script.substr(1));
                 std::replace(relative.begin(), relative.end(), '\\', '/');
                 writeFile(p / "Foundation" / (relative + ".py"), placeholder);
             }
         },
         "The Foundation System in "},
        {"a real copy with one placeholder left in it",
         [&](const fs::path& p) {
             writeFile(p / "Foundation" / "scripts" / "Custom" / "FoundationConfig.py", "config");
             // The marker file is present, but one placeholder script is enough to reject the
             // whole copy.
             writeFile(p / "Foundation" / "scripts" / "AI" / "Compound" / "BasicAttack.py", placeholder);
         },
         "The Foundation System in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path caseProgram = makeTempDir("program");
        const fs::path caseGame = makeTempDir("game");
        // An install would replace this script and remove its .pyc, so the snapshot comparison
        // proves nothing was prepared either.
        writeFile(caseGame / "scripts" / "LoadBridge.py", "the game's own");
        writeFile(caseGame / "scripts" / "LoadBridge.pyc", "compiled");
        c.makeCopy(caseProgram);
        const auto before = snapshotTree(caseGame);
        RecordingHost caseHost;
        caseHost.answers = {"Yes"};

        PluginFrameworkCheck({caseGame.string(), caseProgram.string()}, caseHost);

        // Exactly three events: the critical sound, the critical message and one information
        // message; no question sound comes.
        ASSERT_EQ(caseHost.events.size(), 3u);
        EXPECT_EQ(caseHost.events[0], "sound CriticalError.wav sync");
        EXPECT_EQ(caseHost.events[1], "say Critical: The Newest Foundation System is not installed!!!");
        EXPECT_THAT(caseHost.events[2], testing::StartsWith(std::string("say Information: ") + c.messageStart));
        // Whatever the reason, the message names the program's Foundation folder as the place for
        // a real copy.
        EXPECT_THAT(caseHost.events[2], HasSubstr("Put the real Foundation System into " + (caseProgram / "Foundation").string() +
                                                  " (its scripts folder goes inside it)"));
        EXPECT_TRUE(caseHost.asked.empty());
        EXPECT_SAME_TREE(before, snapshotTree(caseGame));
    }
}

TEST_F(FrameworkTest, AnInstalledProgramOffersAPlayersRealCopyFromItsWritableFolder) {
    // The installed data folder holds our placeholders; the player cannot change it.
    const fs::path data = makeTempDir("share");
    const fs::path user = makeTempDir("user");
    // The data folder has the marker file, so only the placeholder line in Foundation.py makes it
    // count as not real.
    writeFile(data / "Foundation" / "scripts" / "Custom" / "FoundationConfig.py", "stand-in");
    writeFile(data / "Foundation" / "scripts" / "Foundation.py", std::string(kPlaceholderLine) + "\r\n");
    // ProgramFolders separates a read-only data folder from a writable user folder.
    const FrameworkSetup installed{game.string(), veltro::ProgramFolders(data.string(), user.string())};

    PluginFrameworkCheck(installed, host);
    // Two messages: the critical one, then the information naming both folders; no question.
    ASSERT_EQ(host.said.size(), 2u);
    EXPECT_THAT(host.said[1], HasSubstr("The Foundation System in " + (data / "Foundation").string() + " is only a stand-in"));
    // The message sends the player to the user folder, not the data folder it found.
    EXPECT_THAT(host.said[1], HasSubstr("Put the real Foundation System into " + (user / "Foundation").string() + " "));
    EXPECT_TRUE(host.asked.empty());

    writeFile(user / "Foundation" / "scripts" / "Custom" / "FoundationConfig.py", "config");
    writeFile(user / "Foundation" / "scripts" / "Foundation.py", "framework");
    // Once the user folder holds a real copy it is the source, ahead of the data folder.
    EXPECT_EQ(frameworkSourceFolder(installed.program), user.string());
    // A new host, so said and answers start empty for the second check.
    RecordingHost yes;
    yes.answers = {"Yes"};
    PluginFrameworkCheck(installed, yes);
    EXPECT_EQ(yes.said.back(), "Information: Foundation System has been installed!!!");
    EXPECT_EQ(readFile(game / "scripts" / "Foundation.py"), "framework");
}

TEST_F(FrameworkTest, TheBuildsOwnFrameworkCopyIsPlaceholdersOnly) {
    // What the build writes into the program folder serves the tests and the stand-in game.
    if (!VELTRO_HAS_ASSETS) GTEST_SKIP() << "this build has no assets (built without the desktop program)";
    ASSERT_TRUE(fs::is_directory(fs::path(VELTRO_PROGRAM_DIR) / "Foundation")) << "build the assets first";
    // frameworkCopyIn classifies a program folder's copy; what the build writes must never be
    // offered as an install.
    EXPECT_EQ(frameworkCopyIn(VELTRO_PROGRAM_DIR), FrameworkCopy::Placeholders);
    host.answers = {"Yes"};
    const auto before = snapshotTree(game);
    PluginFrameworkCheck({game.string(), std::string(VELTRO_PROGRAM_DIR)}, host);
    EXPECT_TRUE(host.asked.empty());
    EXPECT_SAME_TREE(before, snapshotTree(game));
}

TEST_F(FrameworkTest, AFailedCopyIsNamedInsteadOfClaimedAsInstalled) {
    makeRealFramework();
    // A folder where a framework file belongs stops that file; the message names it.
    fs::create_directories(game / "scripts" / "Foundation.py");
    host.answers = {"Yes"};
    PluginFrameworkCheck(setup, host);
    // The message names the failing file with backslash separators after the game path.
    EXPECT_EQ(host.said.back(), "Critical: Foundation System could not be installed!!!  The file " + game.string() +
                                    "\\scripts\\Foundation.py could not be copied.");
    // The copy goes on past a failed file, so the remaining framework files are still installed.
    EXPECT_EQ(readFile(game / "scripts" / "LoadBridge.py"), "bridge");  // the rest still arrived

    // A game folder that is not there cannot be installed into.
    RecordingHost lost;
    lost.answers = {"Yes"};
    // A missing game folder is reported by name instead of a file.
    PluginFrameworkCheck({(root / "no game").string(), program.string()}, lost);
    EXPECT_EQ(lost.said.back(), "Critical: Foundation System could not be installed!!!  The game folder " +
                                    (root / "no game").string() + " does not exist.");
}

TEST_F(FrameworkTest, AnInstallCutShortIsRolledBackAndToldFirst) {
    makeRealFramework();
    writeFile(game / "scripts" / "Custom" / "Ships" / "Galaxy.py", "galaxy");
    {
        GameSession session({game.string(), program.string()});
        RecordedInstall install(session, "Cut short", RecordKind::Package);
        // planWrite returns the change's index; its size 3 is the length of "new", paired with
        // that content's hash.
        const std::size_t change = install.planWrite(FileRoot::Game, "\\scripts\\Custom\\Ships\\Galaxy.py",
                                                     {3, veltro::contentHash("new")});
        // The write is planned before start and made after it; the install is never finished, so a
        // later session finds it cut short.
        install.start();
        install.write(change, {"new"});
    }  // never finished
    host.answers = {"Yes"};
    PluginFrameworkCheck(setup, host);
    // The rollback warning comes after the critical message and before the install message, so the
    // cut-short install is undone before the framework is copied.
    EXPECT_THAT(host.said, ElementsAre("Critical: The Newest Foundation System is not installed!!!",
                                       "Warning: The install of Veltro \"Cut short\" was cut short; everything it had "
                                       "changed in your Game has been put back as it was.",
                                       "Information: Foundation System has been installed!!!"));
    // The file the cut-short install wrote is back to its earlier content.
    EXPECT_EQ(readFile(game / "scripts" / "Custom" / "Ships" / "Galaxy.py"), "galaxy");
}

// ---- the old-layout upgrade ---------------------------------------------------------------

TEST_F(FrameworkTest, UpgradeMovesOldPluginsAndRemovesTheOldFolders) {
    // Custom.py in Plugins/Custom marks the old layout; Plugins/Custom's scripts go to
    // Custom/Ships, Plugins' own scripts go to Custom/AutoLoad, and Plugins is removed.
    writeFile(game / "scripts" / "Plugins" / "Custom" / "Custom.py", "marker");
    writeFile(game / "scripts" / "Plugins" / "Custom" / "Galaxy.py", "galaxy new");
    writeFile(game / "scripts" / "Plugins" / "Loader.py", "loader");
    writeFile(game / "scripts" / "Custom" / "Ships" / "Galaxy.py", "galaxy old");
    // Both targets exist up front; a missing Ships makes the first step throw, as the next test
    // shows.
    fs::create_directories(game / "scripts" / "Custom" / "AutoLoad");

    RunUpgradeCheck(setup, host);

    // The marker itself is not carried over, and the newer Galaxy.py replaced the old one.
    EXPECT_EQ(gameFiles(), (std::vector<std::string>{"scripts/Custom/AutoLoad/Loader.py", "scripts/Custom/Ships/Galaxy.py"}));
    EXPECT_EQ(readFile(game / "scripts" / "Custom" / "Ships" / "Galaxy.py"), "galaxy new");
    EXPECT_FALSE(fs::exists(game / "scripts" / "Plugins"));
    EXPECT_THAT(host.boxes, ElementsAre("Veltro BETA v1.3 has upgraded your files!"));

    host.boxes.clear();
    // With Plugins gone there is no marker, so a second run neither changes files nor shows a box.
    RunUpgradeCheck(setup, host);  // nothing left to upgrade
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(FrameworkTest, UpgradeStopsAtItsFirstFailingStep) {
    writeFile(game / "scripts" / "Plugins" / "Custom" / "Custom.py", "marker");
    // No scripts\Custom\Ships: the first step fails, nothing changes and nothing is recorded.
    const auto untouched = snapshotTree(game);
    // Called directly, the failing step throws and leaves the tree exactly as it was.
    EXPECT_THROW(UpgradePluginLayout(setup, host), veltro::Error);
    EXPECT_SAME_TREE(untouched, snapshotTree(game));

    // No .py of its own in Plugins: steps 1 to 3 are done, Plugins stays, no message.
    fs::create_directories(game / "scripts" / "Custom" / "Ships");
    fs::create_directories(game / "scripts" / "Custom" / "AutoLoad");
    // Steps 1 to 3 now succeed: Plugins/Custom is emptied and removed, and the marker is not moved
    // into Ships; the throw comes before Plugins itself would go.
    EXPECT_THROW(UpgradePluginLayout(setup, host), veltro::Error);
    EXPECT_FALSE(fs::exists(game / "scripts" / "Plugins" / "Custom"));
    EXPECT_FALSE(fs::exists(game / "scripts" / "Custom" / "Ships" / "Custom.py"));
    EXPECT_TRUE(fs::exists(game / "scripts" / "Plugins"));
    // The same host as the first attempt: neither failure showed the upgraded box.
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(FrameworkTest, TheUpgradeIsUndoneByteForByte) {
    struct Case {
        const char* name;
        bool pluginsOfItsOwn;  // a .py directly in Plugins: the upgrade runs to its end
    };
    // The second case stops after step 3 because Plugins has no script of its own.
    for (const Case c : {Case{"complete", true}, Case{"stopped after step 3", false}}) {
        SCOPED_TRACE(c.name);
        const fs::path caseGame = makeTempDir("game");
        writeFile(caseGame / "scripts" / "Plugins" / "Custom" / "Custom.py", "marker");
        writeFile(caseGame / "scripts" / "Plugins" / "Custom" / "Galaxy.py", "galaxy new");
        // Non-script files are deleted with their folders, so undo must bring them back too.
        writeFile(caseGame / "scripts" / "Plugins" / "Custom" / "notes.txt", "not a plugin, deleted with the folder");
        writeFile(caseGame / "scripts" / "Plugins" / "Custom" / "Deep" / "Part.py", "in a folder of its own");
        writeFile(caseGame / "scripts" / "Plugins" / "readme.txt", "read me");
        if (c.pluginsOfItsOwn) writeFile(caseGame / "scripts" / "Plugins" / "Loader.py", "loader");
        writeFile(caseGame / "scripts" / "Custom" / "Ships" / "Galaxy.py", "galaxy old");
        // A read-only file that the upgrade overwrites; undo must restore its content and
        // attribute.
        setAttributes(caseGame / "scripts" / "Custom" / "Ships" / "Galaxy.py", kReadOnly);
        // A marker already in Ships is removed in both cases, as checked below.
        writeFile(caseGame / "scripts" / "Custom" / "Ships" / "Custom.py", "a stray marker");
        writeFile(caseGame / "scripts" / "Custom" / "AutoLoad" / "Loader.py", "loader old");
        const auto before = snapshotTree(caseGame);
        RecordingHost caseHost;
        const FrameworkSetup caseSetup{caseGame.string(), program.string()};

        if (c.pluginsOfItsOwn) {
            RunUpgradeCheck(caseSetup, caseHost);
            EXPECT_FALSE(fs::exists(caseGame / "scripts" / "Plugins"));
        } else {
            // RunUpgradeCheck lets the failure through, yet the three steps done stay recorded and
            // undoable.
            EXPECT_THROW(RunUpgradeCheck(caseSetup, caseHost), veltro::Error);
            EXPECT_TRUE(fs::exists(caseGame / "scripts" / "Plugins" / "readme.txt"));
        }
        EXPECT_FALSE(fs::exists(caseGame / "scripts" / "Custom" / "Ships" / "Custom.py"));
        EXPECT_EQ(readFile(caseGame / "scripts" / "Custom" / "Ships" / "Galaxy.py"), "galaxy new");

        // Undo of the upgrade's record, in the case's own game.
        const UninstallOutcome outcome = uninstall(kUpgradeRecord, caseGame);
        EXPECT_TRUE(outcome.removed);
        EXPECT_TRUE(outcome.keptChanged.empty());
        EXPECT_TRUE(outcome.failures.empty());
        EXPECT_SAME_TREE(before, snapshotTree(caseGame));
    }
}

TEST_F(FrameworkTest, ASecondUpgradeKeepsTheFirstAndBothUndoInAnyOrder) {
    const std::vector<std::string> first = {"Plugin layout upgrade", "Plugin layout upgrade 2"};
    // The two record names, in install order and reversed.
    for (const auto& order : {first, std::vector<std::string>(first.rbegin(), first.rend())}) {
        SCOPED_TRACE(order.front() + " first");
        const fs::path caseGame = makeTempDir("game");
        const FrameworkSetup caseSetup{caseGame.string(), program.string()};
        writeFile(caseGame / "scripts" / "Plugins" / "Custom" / "Custom.py", "marker");
        writeFile(caseGame / "scripts" / "Plugins" / "Custom" / "Galaxy.py", "galaxy");
        writeFile(caseGame / "scripts" / "Plugins" / "Loader.py", "loader");
        fs::create_directories(caseGame / "scripts" / "Custom" / "Ships");
        fs::create_directories(caseGame / "scripts" / "Custom" / "AutoLoad");
        // Taken before any upgrade; below it gets the changes that legitimately remain.
        auto expected = snapshotTree(caseGame);
        RunUpgradeCheck(caseSetup, host);

        // A plugin of the old layout arrives later, with the layout's marker, and is upgraded on its own.
        writeFile(caseGame / "scripts" / "Plugins" / "Custom" / "Custom.py", "the later plugin's marker");
        writeFile(caseGame / "scripts" / "Plugins" / "Custom" / "Akira.py", "akira");
        writeFile(caseGame / "scripts" / "Plugins" / "Mutator.py", "mutator");
        RunUpgradeCheck(caseSetup, host);
        {
            GameSession session({caseGame.string(), program.string()});
            std::vector<std::string> names;
            for (const InstallRecord* record : session.installed()) names.push_back(record->name);
            // Both upgrades are listed as installed, under the names the first vector gives in
            // that order.
            EXPECT_EQ(names, first);
        }
        // The second upgrade had no Galaxy.py, so the first one's stays in place.
        EXPECT_EQ(readFile(caseGame / "scripts" / "Custom" / "Ships" / "Galaxy.py"), "galaxy");  // the first stays

        std::vector<KeptChange> kept;
        for (const std::string& name : order) {
            const UninstallOutcome outcome = uninstall(name, caseGame);
            EXPECT_TRUE(outcome.removed);
            // Kept changes from both uninstalls are pooled, since which one reports it depends on
            // the order.
            kept.insert(kept.end(), outcome.keptChanged.begin(), outcome.keptChanged.end());
        }

        // Everything is as before, but for the later plugin, back in the old layout, and its marker,
        // which was put there after the first upgrade had removed the first one: the user's, kept.
        ASSERT_EQ(kept.size(), 1u);
        // Undo wants to put the first marker back where the later marker now lies; the later one
        // stays, and the first is saved at keptBefore.
        EXPECT_EQ(kept[0].what, (caseGame / "scripts" / "Plugins" / "Custom" / "Custom.py").string());
        ASSERT_FALSE(kept[0].keptBefore.empty());
        EXPECT_EQ(readFile(kept[0].keptBefore), "marker");
        // The saved copy's path relative to the game, as snapshot keys are written.
        const std::string keptFile = fs::relative(fs::path(kept[0].keptBefore), caseGame).generic_string();
        // The installer's folders remain because they hold the saved marker; folder entries carry
        // true and empty content.
        expected["Veltro"] = {true, "", 0};
        expected["Veltro/kept"] = {true, "", 0};
        expected[keptFile] = {false, "marker", 0};
        // Undoing the second upgrade moves the later plugin's files back to the old layout.
        expected["scripts/Plugins/Custom/Custom.py"] = {false, "the later plugin's marker", 0};
        expected["scripts/Plugins/Custom/Akira.py"] = {false, "akira", 0};
        expected["scripts/Plugins/Mutator.py"] = {false, "mutator", 0};
        EXPECT_SAME_TREE(expected, snapshotTree(caseGame));
    }
}

TEST_F(FrameworkTest, AnUpgradeWaitingForAnotherInstallSaysSo) {
    writeFile(game / "scripts" / "Plugins" / "Custom" / "Custom.py", "marker");
    writeFile(game / "scripts" / "Plugins" / "Loader.py", "loader");
    fs::create_directories(game / "scripts" / "Custom" / "Ships");
    fs::create_directories(game / "scripts" / "Custom" / "AutoLoad");

    // Releases the future the moment the code under test says the waiting message.
    class WaitingHost : public RecordingHost {
    public:
        std::promise<void> waiting;
        std::string waitingText;
        void say(const std::string& message, MessageKind kind) override {
            RecordingHost::say(message, kind);
            if (message == waitingText) waiting.set_value();
        }
    } waitingHost;
    // waitingMessage builds the same text the upgrade says for this game.
    waitingHost.waitingText = waitingMessage(game.string());
    std::future<void> told = waitingHost.waiting.get_future();

    // Opened before the thread starts, so the upgrade finds the game held.
    auto other = std::make_unique<GameSession>(GameFolders{game.string(), program.string()});
    std::thread upgrade([&] { RunUpgradeCheck(setup, waitingHost); });
    // Blocks until the upgrade has said it is waiting; only then is the tree checked.
    told.wait();
    EXPECT_TRUE(fs::exists(game / "scripts" / "Plugins"));  // nothing moved while the other holds the game
    // Closing the other session lets the upgrade go on; join before checking its results.
    other.reset();
    upgrade.join();

    // The waiting message is said once, then the upgraded box follows with its title.
    EXPECT_THAT(waitingHost.events, ElementsAre("say Information: " + waitingHost.waitingText,
                                                "box Veltro Installer: Veltro BETA v1.3 has upgraded your files!"));
    EXPECT_FALSE(fs::exists(game / "scripts" / "Plugins"));
}

TEST_F(FrameworkTest, AttributesComeBackWithTheirFileInEveryOrderOfUninstalls) {
    struct Case {
        const char* what;
        bool packageFirst;             // the package is installed before the framework
        std::vector<std::string> order;  // the uninstalls
    };
    // Two install orders times two uninstall orders.
    const Case cases[] = {
        {"framework, package; framework out first", false, {kFrameworkRecord, "Registry"}},
        {"framework, package; package out first", false, {"Registry", kFrameworkRecord}},
        {"package, framework; framework out first", true, {kFrameworkRecord, "Registry"}},
        {"package, framework; package out first", true, {"Registry", kFrameworkRecord}},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new game folder per case; setup.gamePath follows, since setup holds its own copy of
        // the string.
        game = root / ("game" + std::to_string(++number));
        setup.gamePath = game.string();
        fs::create_directories(game / "scripts");
        makeRealFramework();
        // The framework's install takes these attributes away; a package then (or before) replaces the file.
        writeFile(game / "scripts" / "Registry.py", "the game's registry");
        setAttributes(game / "scripts" / "Registry.py", kReadOnly | win32::kFileAttributeHidden);
        const auto before = snapshotTree(game);
        const auto installPackage = [&] {
            // A package with one file replacing Registry.py.
            writeFile(root / "packages" / "Registry.Veltro", makePackage({{"\\scripts\\Registry.py", "a package's registry"}}));
            PackageInstaller installer(InstallerSetup{game.string(), program.string()}, host);
            // The answer the package installer's question takes here.
            host.answers = {"All"};
            installer.InstallSelectedPackages({{(root / "packages").string(), "Registry.Veltro", true}});
            // A player who keeps the scripts they use read-only, as the game's own are.
            setAttributes(game / "scripts" / "Registry.py", kReadOnly);
        };
        if (c.packageFirst) installPackage();
        host.answers = {"Yes"};
        PluginFrameworkCheck(setup, host);
        ASSERT_EQ(host.said.back(), "Information: Foundation System has been installed!!!");
        if (!c.packageFirst) installPackage();
        // The installed content ends with CRLF added, whichever install came first.
        ASSERT_EQ(readFile(game / "scripts" / "Registry.py"), "a package's registry\r\n");

        for (const std::string& name : c.order) {
            const UninstallOutcome outcome = uninstall(name);
            EXPECT_TRUE(outcome.removed) << name;
            // The ternary keeps the diagnostic from indexing an empty vector.
            EXPECT_TRUE(outcome.keptChanged.empty()) << name << ": " << (outcome.keptChanged.empty() ? "" : outcome.keptChanged[0].what);
            EXPECT_TRUE(outcome.failures.empty()) << name << ": " << (outcome.failures.empty() ? "" : outcome.failures[0]);
        }
        EXPECT_SAME_TREE(before, snapshotTree(game));
    }
}

TEST_F(FrameworkTest, WhatTheGameCompiledFromTheFrameworksScriptsGoesWithItsUndo) {
    makeRealFramework();
    writeFile(game / "scripts" / "Foundation.py", "the game's own");
    writeFile(game / "scripts" / "Foundation.pyc", "compiled from the game's own");
    const auto before = snapshotTree(game);
    host.answers = {"Yes"};
    PluginFrameworkCheck(setup, host);
    ASSERT_EQ(host.said.back(), "Information: Foundation System has been installed!!!");
    // The game ran the framework's scripts: one replaced the game's own, one was new.
    const auto compiledNow = [&](const char* script) {
        const fs::path path = game / "scripts" / script;
        // modificationTime's result is dereferenced; the script was just installed, so it exists.
        writeFile(fs::path(path).replace_extension(".pyc"), veltro::test::compiledCopy(*modificationTime(path)));
    };
    compiledNow("Foundation.py");
    compiledNow("LoadBridge.py");

    const UninstallOutcome outcome = uninstall(kFrameworkRecord);

    EXPECT_TRUE(outcome.removed);
    // gtest evaluates the streamed message only on failure, when keptChanged holds at least one
    // entry, so indexing it is fine.
    EXPECT_TRUE(outcome.keptChanged.empty()) << outcome.keptChanged[0].what;
    EXPECT_TRUE(outcome.failures.empty());
    std::vector<std::string> kept;
    // Only file names are compared, sorted so their order is fixed.
    for (const KeptChange& copy : outcome.compiledKept) kept.push_back(fs::path(copy.keptBefore).filename().string());
    std::sort(kept.begin(), kept.end());
    ASSERT_EQ(kept.size(), 2u);
    // Each saved compiled copy gets a prefix before the original name.
    EXPECT_TRUE(kept[0].ends_with(".Foundation.pyc")) << kept[0];
    EXPECT_TRUE(kept[1].ends_with(".LoadBridge.pyc")) << kept[1];
    // The game's own compiled file comes back; the one for the new script is gone.
    EXPECT_EQ(readFile(game / "scripts" / "Foundation.pyc"), "compiled from the game's own");
    EXPECT_FALSE(fs::exists(game / "scripts" / "LoadBridge.pyc"));
    // The installer's folder now holds the saved compiled copies, so it is removed before
    // comparing with the earlier tree.
    fs::remove_all(game / "Veltro");
    EXPECT_SAME_TREE(before, snapshotTree(game));
}

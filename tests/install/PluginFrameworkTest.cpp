#include "install/PluginFramework.h"

#include "install/InstallerTestSupport.h"
#include "platform/Error.h"
#include "support/TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace veltro::install;
using testing::ElementsAre;
using veltro::test::filesBelow;
using veltro::test::makeTempDir;
using veltro::test::readFile;
using veltro::test::RecordingHost;
using veltro::test::writeFile;

namespace {

class FrameworkTest : public testing::Test {
protected:
    fs::path root = makeTempDir("framework");
    fs::path game = root / "game";
    fs::path program = root / "program";
    FrameworkSetup setup{game.string(), program.string()};
    RecordingHost host;

    void SetUp() override { fs::create_directories(game / "scripts"); }

    void makeFrameworkCopy() {
        writeFile(program / "Foundation" / "scripts" / "Custom" / "FoundationConfig.py", "config");
        writeFile(program / "Foundation" / "scripts" / "Foundation.py", "framework");
        writeFile(program / "Foundation" / "readme.txt", "not copied: lies outside the folders");
    }
};

} // namespace

TEST_F(FrameworkTest, AnInstalledFrameworkShowsNothing) {
    writeFile(game / "scripts" / "Custom" / "FoundationConfig.py", "");
    PluginFrameworkCheck(setup, host);
    EXPECT_TRUE(host.events.empty());
}

TEST_F(FrameworkTest, NoLeavesTheGameAloneAndOpensTheOptions) {
    makeFrameworkCopy();
    host.answers = {"No"};
    PluginFrameworkCheck(setup, host);
    EXPECT_THAT(host.events,
                ElementsAre("sound CriticalError.wav sync", "say Critical: The Newest Foundation System is not installed!!!",
                            "sound Question.wav async", "ask Question: Install Foundation Now?",
                            "say Information: OK Then, Please Select a Copy of BC that has Foundation Installed",
                            "options screen"));
    EXPECT_TRUE(filesBelow(game).empty());
}

TEST_F(FrameworkTest, YesPreparesTheScriptsAndCopiesTheFramework) {
    makeFrameworkCopy();
    writeFile(game / "scripts" / "Foundation.py", "old");
    fs::permissions(game / "scripts" / "Foundation.py", fs::perms::owner_read, fs::perm_options::replace);
    writeFile(game / "scripts" / "Foundation.pyc", "compiled");
    writeFile(game / "scripts" / "MainMenu" / "mainmenu.pyc", "compiled");
    writeFile(game / "scripts" / "Other.pyc", "kept");
    host.answers = {"Yes"};

    PluginFrameworkCheck(setup, host);

    EXPECT_EQ(host.said.back(), "Information: Foundation System has been installed!!!");
    EXPECT_EQ(filesBelow(game), (std::vector<std::string>{"scripts/Custom/FoundationConfig.py", "scripts/Foundation.py",
                                                          "scripts/Other.pyc"}));
    EXPECT_EQ(readFile(game / "scripts" / "Foundation.py"), "framework");
}

TEST_F(FrameworkTest, AFailedCopyIsNamedInsteadOfClaimedAsInstalled) {
    host.answers = {"Yes"};
    PluginFrameworkCheck(setup, host);  // the program has no framework copy at all
    EXPECT_EQ(host.said.back(), "Critical: Foundation System could not be installed!!!  The program's framework copy " +
                                    program.string() + "\\Foundation is missing.");

    // A folder where a framework file belongs stops the copy; the message names a file that is missing.
    makeFrameworkCopy();
    fs::create_directories(game / "scripts" / "Foundation.py");
    host.answers = {"Yes"};
    PluginFrameworkCheck(setup, host);
    EXPECT_THAT(host.said.back(), testing::StartsWith("Critical: Foundation System could not be installed!!!  The file " +
                                                      game.string() + "\\scripts\\"));
    EXPECT_THAT(host.said.back(), testing::EndsWith(".py could not be copied."));
}

TEST_F(FrameworkTest, UpgradeMovesOldPluginsAndRemovesTheOldFolders) {
    writeFile(game / "scripts" / "Plugins" / "Custom" / "Custom.py", "marker");
    writeFile(game / "scripts" / "Plugins" / "Custom" / "Galaxy.py", "galaxy new");
    writeFile(game / "scripts" / "Plugins" / "Loader.py", "loader");
    writeFile(game / "scripts" / "Custom" / "Ships" / "Galaxy.py", "galaxy old");
    fs::create_directories(game / "scripts" / "Custom" / "AutoLoad");

    RunUpgradeCheck(setup, host);

    EXPECT_EQ(filesBelow(game), (std::vector<std::string>{"scripts/Custom/AutoLoad/Loader.py", "scripts/Custom/Ships/Galaxy.py"}));
    EXPECT_EQ(readFile(game / "scripts" / "Custom" / "Ships" / "Galaxy.py"), "galaxy new");
    EXPECT_FALSE(fs::exists(game / "scripts" / "Plugins"));
    EXPECT_THAT(host.boxes, ElementsAre("Veltro BETA v1.3 has upgraded your files!"));

    host.boxes.clear();
    RunUpgradeCheck(setup, host);  // nothing left to upgrade
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(FrameworkTest, UpgradeStopsAtItsFirstFailingStep) {
    writeFile(game / "scripts" / "Plugins" / "Custom" / "Custom.py", "marker");
    // No scripts\Custom\Ships: the first step fails and nothing changes.
    EXPECT_THROW(UpgradePluginLayout(setup, host), veltro::Error);
    EXPECT_TRUE(fs::exists(game / "scripts" / "Plugins" / "Custom" / "Custom.py"));

    // No .py of its own in Plugins: steps 1 to 3 are done, Plugins stays, no message.
    fs::create_directories(game / "scripts" / "Custom" / "Ships");
    fs::create_directories(game / "scripts" / "Custom" / "AutoLoad");
    EXPECT_THROW(UpgradePluginLayout(setup, host), veltro::Error);
    EXPECT_FALSE(fs::exists(game / "scripts" / "Plugins" / "Custom"));
    EXPECT_FALSE(fs::exists(game / "scripts" / "Custom" / "Ships" / "Custom.py"));
    EXPECT_TRUE(fs::exists(game / "scripts" / "Plugins"));
    EXPECT_TRUE(host.boxes.empty());
}

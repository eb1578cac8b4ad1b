#include "install/apply/PackageInstaller.h"

#include "install/InstallerTestSupport.h"
#include "install/plan/InstallCheck.h"
#include "install/records/GameSession.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/Win32Error.h"
#include "support/SystemText.h"
#include "support/TestEnvironment.h"
#include "support/TglTables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

namespace fs = std::filesystem;
using namespace veltro::install;
using testing::ElementsAre;
using testing::HasSubstr;
using veltro::test::filesBelow;
using veltro::test::makePackage;
using veltro::test::makeTempDir;
using veltro::test::readFile;
using veltro::test::RecordingHost;
using veltro::test::shipTableBytes;
using veltro::test::systemReason;
using veltro::test::tglTableRows;
using veltro::test::TglRow;
using veltro::test::writeFile;
using veltro::test::writeTglTable;

namespace {

// A game folder, a program folder with ShipTGLs and a folder of packages.
class InstallerTest : public testing::Test {
protected:
    fs::path root = makeTempDir("install");
    fs::path game = root / "game";
    fs::path program = root / "program";
    fs::path packages = root / "packages";
    RecordingHost host;

    void SetUp() override {
        fs::create_directories(game / "scripts" / "Custom");
        fs::create_directories(program / "ShipTGLs");
        fs::create_directories(packages);
    }

    PackageInstaller installer() {
        return PackageInstaller(InstallerSetup{game.string(), program.string()}, host);
    }

    PackageListEntry package(const std::string& name, const std::string& text, bool selected = true) {
        writeFile(packages / name, text);
        return {packages.string(), name, selected};
    }
};

} // namespace

TEST_F(InstallerTest, InstallsAPackageWithItsSoundsProgressAndSuccessMessage) {
    const std::string text = makePackage({{"\\Scripts\\CUSTOM\\Ships\\Galaxy.py", "print 1"}, {"\\readme.txt", "hi\r\n"}});
    const InstallSummary summary = installer().InstallSelectedPackages({package("Galaxy.Veltro", text)});

    EXPECT_TRUE(summary.everythingInstalled());
    ASSERT_EQ(summary.packages.size(), 1u);
    EXPECT_EQ(summary.packages[0].filesWritten, 2u);
    // Existing folders are matched without case; missing ones are made as the package names them.
    EXPECT_EQ(readFile(game / "scripts" / "Custom" / "Ships" / "Galaxy.py"), "print 1\r\n");
    EXPECT_EQ(readFile(game / "readme.txt"), "hi\r\n\r\n");
    EXPECT_THAT(host.events, ElementsAre("sound CommandBeep.wav sync", "sound Scroll.wav loop", "sound BackgroundBeep.wav async",
                                         "say Information: Veltro \"Galaxy\" has been installed into your Game!", "entry done",
                                         "reread"));
    EXPECT_THAT(host.progress, ElementsAre("show " + packages.string() + "\\Galaxy.Veltro", "max 2", "value 1",
                                           "max " + std::to_string(text.size()), "value 1", "hide"));
}

TEST_F(InstallerTest, OverwriteAnswersHoldForOnePackageOnly) {
    writeFile(game / "a.txt", "old a");
    writeFile(game / "b.txt", "old b");
    writeFile(game / "c.txt", "old c");
    const std::string first = makePackage({{"\\a.txt", "A1"}, {"\\b.txt", "B1"}, {"\\new.txt", "N1"}, {"\\c.txt", "C1"}});
    const std::string second = makePackage({{"\\a.txt", "A2"}, {"\\b.txt", "B2"}, {"\\c.txt", "C2"}});
    // First package: "No" skips a.txt only, b.txt asks again and "All" covers c.txt.
    // Second package asks again: "Yes" for a.txt, "No" for b.txt, nothing (no answer) for c.txt.
    host.answers = {"No", "All", "Yes", "No", ""};
    const InstallSummary summary = installer().InstallSelectedPackages(
        {package("one.Veltro", first), package("unselected.Veltro", second, false), package("two.Veltro", second)});

    EXPECT_THAT(host.asked, ElementsAre("\\a.txt already exists!!!  Would you like to Overwrite it with the one from \"one\"???", "\\b.txt already exists!!!  Would you like to Overwrite it with the one from \"one\"???", "\\a.txt already exists!!!  Would you like to Overwrite it with the one from \"two\"???", "\\b.txt already exists!!! (written by Veltro \"one\")  Would you like to Overwrite it with the one from \"two\"???", "\\c.txt already exists!!! (written by Veltro \"one\")  Would you like to Overwrite it with the one from \"two\"???"));
    EXPECT_EQ(readFile(game / "a.txt"), "A2\r\n");
    EXPECT_EQ(readFile(game / "b.txt"), "B1\r\n");
    EXPECT_EQ(readFile(game / "c.txt"), "C1\r\n");
    EXPECT_EQ(readFile(game / "new.txt"), "N1\r\n");
    ASSERT_EQ(summary.packages.size(), 2u);
    EXPECT_EQ(summary.packages[0].filesSkipped, 1u);
    EXPECT_EQ(summary.packages[1].filesSkipped, 2u);
    EXPECT_TRUE(summary.everythingInstalled());
    EXPECT_EQ(std::count(host.events.begin(), host.events.end(), "entry done"), 3);
}

TEST_F(InstallerTest, YesOverwritesAReadOnlyFile) {
    writeFile(game / "scripts" / "locked.py", "old");
    fs::permissions(game / "scripts" / "locked.py", fs::perms::owner_read, fs::perm_options::replace);
    host.answers = {"Yes"};
    installer().InstallSelectedPackages({package("p.Veltro", makePackage({{"\\scripts\\locked.py", "new"}}))});
    EXPECT_EQ(readFile(game / "scripts" / "locked.py"), "new\r\n");
    EXPECT_TRUE(host.boxes.empty());
}

TEST_F(InstallerTest, ShipTablesAreWrittenWithoutAQuestionAndRegisteredInOneStep) {
    const fs::path ships = game / "data" / "TGL" / "Ships.TGL";
    const fs::path quickBattle = game / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL";
    writeTglTable(ships, {{"Old", "Old v1", "o.wav"}, {"Old Description", "About v1", "od.wav"}});
    writeTglTable(quickBattle, {{"Old", "QB v1", "oq.wav"}});
    writeFile(program / "ShipTGLs" / "Old.TGL", "previous table");
    const std::string oldTable = shipTableBytes("Old", "v2"), newTable = shipTableBytes("New", "v1");
    const InstallSummary summary = installer().InstallSelectedPackages(
        {package("ships.Veltro", makePackage({{"\\ShipTGLs\\Old.TGL", oldTable}, {"\\ShipTGLs\\New.TGL", newTable}}))});

    EXPECT_TRUE(host.asked.empty());
    EXPECT_EQ(readFile(program / "ShipTGLs" / "Old.TGL"), oldTable + "\r\n");
    EXPECT_EQ(readFile(program / "ShipTGLs" / "New.TGL"), newTable + "\r\n");
    // A ship registered before has its entries replaced; a new one gets them.
    EXPECT_EQ(tglTableRows(ships), (std::vector<TglRow>{{"New", "New v1", "New.wav"},
                                                        {"New Description", "About New v1", "NewD.wav"},
                                                        {"Old", "Old v2", "Old.wav"},
                                                        {"Old Description", "About Old v2", "OldD.wav"}}));
    EXPECT_EQ(tglTableRows(quickBattle), (std::vector<TglRow>{{"New", "QB New v1", "QBNew.wav"}, {"Old", "QB Old v2", "QBOld.wav"}}));
    EXPECT_EQ(summary.packages[0].shipsRegistered, 2u);
    EXPECT_FALSE(fs::exists(game / "ShipTGLs"));
}

TEST_F(InstallerTest, AProgramThatCannotWriteItsFolderKeepsShipTablesInItsWritableOneAndUndoesThemThere) {
    const std::vector<TglRow> galaxy{{"Galaxy", "Galaxy", "g.wav"}, {"Galaxy Description", "Explorer", "gd.wav"}};
    writeTglTable(game / "data" / "TGL" / "Ships.TGL", galaxy);
    writeTglTable(game / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL", {{"Galaxy", "Galaxy", "q.wav"}});
    const fs::path user = root / "user";  // not made yet: the install makes it
    const std::string table = shipTableBytes("Scout", "v1");
    PackageInstaller installer(InstallerSetup{game.string(), veltro::ProgramFolders(program.string(), user.string())}, host);
    const InstallSummary summary =
        installer.InstallSelectedPackages({package("Scout.Veltro", makePackage({{"\\ShipTGLs\\Scout.TGL", table}}))});

    EXPECT_EQ(summary.packages[0].shipsRegistered, 1u);
    EXPECT_EQ(readFile(user / "ShipTGLs" / "Scout.TGL"), table + "\r\n");
    EXPECT_FALSE(fs::exists(program / "ShipTGLs" / "Scout.TGL"));
    // The record's ship table lies below the same folder, so taking the package out finds it.
    GameSession session({game.string(), user.string()});
    EXPECT_TRUE(session.uninstall("Scout", false).removed);
    EXPECT_FALSE(fs::exists(user / "ShipTGLs" / "Scout.TGL"));
    EXPECT_EQ(tglTableRows(game / "data" / "TGL" / "Ships.TGL"), galaxy);
}

// One broken package of a selection stops itself, not the others: each result is said, then
// the sum of the run.
TEST_F(InstallerTest, ABrokenPackageStopsOnlyItselfAndTheRunEndsWithItsSum) {
    const std::string broken = "H\r\n\r\n\\one.txt\r\n\\two.txt\r\n\\three.txt\r\n;\r\n1\r\n===Next File===\r\n2\r\n===Next File===\r\n3";
    const InstallSummary summary = installer().InstallSelectedPackages(
        {package("broken.Veltro", broken), package("later.Veltro", makePackage({{"\\later.txt", "x"}}))});

    EXPECT_TRUE(summary.extractError);
    EXPECT_FALSE(summary.everythingInstalled());
    // What came before the break is installed and recorded, so it can be taken out again.
    EXPECT_EQ(filesBelow(game), (std::vector<std::string>{"Veltro/installed/broken.json", "Veltro/installed/later.json",
                                                          "later.txt", "one.txt", "two.txt"}));
    // The extract error goes on with its cause, as `veltro check` gives it.
    const std::string cause = "Target line 3 (\\three.txt) has no section: no \"===Next File===\" marker follows byte 81.";
    EXPECT_THAT(host.said, ElementsAre("Critical: An Error Occured while trying to extract!  Reason: " + cause,
                                       "Information: Veltro \"later\" has been installed into your Game!",
                                       "Critical: 1 of 2 Veltros were installed; \"broken.Veltro\": " + cause));
    EXPECT_EQ(host.events.back(), "reread");
    EXPECT_EQ(host.progress.back(), "hide");
}

TEST_F(InstallerTest, AnEmptyPackageIsAnExtractErrorAndStaysWhereItIs) {
    installer().InstallSelectedPackages({package("empty.Veltro", "")});
    EXPECT_THAT(host.said, ElementsAre("Critical: An Error Occured while trying to extract!  Reason: The package " +
                                       (packages / "empty.Veltro").string() + " is empty or cannot be read."));
    EXPECT_TRUE(fs::exists(packages / "empty.Veltro"));
}

TEST_F(InstallerTest, NothingSelectedShowsNothing) {
    const InstallSummary summary =
        installer().InstallSelectedPackages({package("a.Veltro", makePackage({{"\\a.txt", "a"}}), false)});
    EXPECT_TRUE(summary.packages.empty());
    EXPECT_THAT(host.events, ElementsAre("entry done", "reread"));
    EXPECT_TRUE(filesBelow(game).empty());
}

TEST_F(InstallerTest, AFailedWriteIsReportedAndThePackageIsOnlyPartlyInstalled) {
    writeFile(game / "data", "a file where a folder should be");
    const InstallSummary summary = installer().InstallSelectedPackages(
        {package("p.Veltro", makePackage({{"\\data\\x.txt", "x"}, {"\\ok.txt", "ok"}}))});
    EXPECT_THAT(host.boxes, ElementsAre("Can't write to File " + (game / "data" / "x.txt").string() +
                                        "!!!  This File is Corrupted or Missing!  Reason: " + systemReason(veltro::win32::kErrorPathNotFound)));
    EXPECT_EQ(readFile(game / "ok.txt"), "ok\r\n");
    EXPECT_THAT(host.said, ElementsAre("Critical: Veltro \"p\" was only partly installed into your Game: 1 file could not be installed!"));
    EXPECT_EQ(summary.packages[0].filesFailed, 1u);
    EXPECT_FALSE(summary.everythingInstalled());
}

TEST_F(InstallerTest, HostilePackagesWriteNothingOutsideTheGameAndShipTGLsFolders) {
    const std::vector<std::string> hostile = {
        "\\..\\escaped.txt",       "\\scripts\\..\\..\\escaped.txt", "\\scripts/../../escaped.txt",
        "\\C:\\escaped.txt",       "\\\\server\\share\\escaped.txt",  "\\CON",
        "\\scripts\\nul.txt",      "\\scripts\\x.py:stream",          "\\ShipTGLs\\..\\..\\escaped.TGL",
        "\\Gfx\\escaped.TGL",      "escaped.txt",                     "\\...\\escaped.txt",
        "\\Veltro\\installed\\evil.json", "\\veltro\\backup\\1.0.x",
    };
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& target : hostile) files.emplace_back(target, "evil");
    files.emplace_back("\\scripts\\good.py", "good");
    const PackageListEntry evil = package("evil.Veltro", makePackage(files));
    const auto before = filesBelow(root);

    const InstallSummary summary = installer().InstallSelectedPackages({evil});

    auto after = filesBelow(root);
    EXPECT_EQ(after.size(), before.size() + 2);
    EXPECT_TRUE(std::find(after.begin(), after.end(), "game/scripts/good.py") != after.end());
    EXPECT_TRUE(std::find(after.begin(), after.end(), "game/Veltro/installed/evil.json") != after.end());
    EXPECT_EQ(summary.packages[0].filesFailed, hostile.size());
    ASSERT_EQ(host.said.size(), hostile.size() + 1);
    for (std::size_t i = 0; i < hostile.size(); ++i) {
        EXPECT_THAT(host.said[i], HasSubstr("Critical: The package's target " + hostile[i] + " was refused")) << hostile[i];
    }
    EXPECT_EQ(host.said.back(), "Critical: Veltro \"evil\" was only partly installed into your Game: " +
                                    std::to_string(hostile.size()) + " files could not be installed!");
}

TEST_F(InstallerTest, CreateTargetFoldersMakesEveryFolderOfTheTarget) {
    PackageInstaller engine = installer();
    engine.CreateTargetFolders("\\SCRIPTS\\custom\\Ships\\X.py");
    engine.CreateTargetFolders("\\top.txt");
    EXPECT_TRUE(fs::is_directory(game / "scripts" / "Custom" / "Ships"));
    // The folder already there is used as it is named, not made again in the target's case.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(game)) names.push_back(entry.path().filename().string());
    EXPECT_THAT(names, testing::Contains("scripts"));
    EXPECT_THAT(names, testing::Not(testing::Contains("SCRIPTS")));
    EXPECT_FALSE(fs::exists(game / "top.txt"));
}

TEST_F(InstallerTest, RefusedAndEmptyTargetsCreateNothingAndCountAsNothingWritten) {
    using namespace std::string_literals;
    const std::string deep = "\\deep" + std::string(20, 'x');
    // Past the longest path the system takes: Linux's 4096 bytes, Windows' 32767 characters.
#ifdef _WIN32
    constexpr std::size_t kPastTheLongestPath = 33000;
#else
    constexpr std::size_t kPastTheLongestPath = 4200;
#endif
    std::string tooDeep;
    while (tooDeep.size() < kPastTheLongestPath) tooDeep += deep;
    const InstallSummary summary = installer().InstallSelectedPackages({package(
        "p.Veltro", makePackage({{"\\new\\CON\0.txt"s, "x"}, {"\\new2\\x.py.", "x"}, {"\\new3\\" + std::string(256, 'n') + "\\x", "x"},
                                 {tooDeep + "\\x.txt", "x"}, {"\\empty\\e.txt", ""}, {"\\ok.txt", "ok"}}))});

    EXPECT_EQ(filesBelow(game), (std::vector<std::string>{"Veltro/installed/p.json", "ok.txt"}));
    for (const char* folder : {"new", "new2", "new3", "deepxxxxxxxxxxxxxxxxxxxx"}) EXPECT_FALSE(fs::exists(game / folder)) << folder;
    ASSERT_EQ(summary.packages.size(), 1u);
    EXPECT_EQ(summary.packages[0].filesWritten, 1u);
    EXPECT_EQ(summary.packages[0].filesFailed, 4u);
    EXPECT_THAT(host.said[0], HasSubstr("The package's target \\new\\CON\\x00.txt was refused"));
    EXPECT_THAT(host.said[3], HasSubstr("the path is longer than the system allows"));
}

TEST_F(InstallerTest, FailedShipRegistrationSaysWhichTableFailedAndWhy) {
    const fs::path tables = game / "data" / "TGL";
    writeTglTable(tables / "Ships.TGL", {{"Akira", "Akira", "a.wav"}});
    writeTglTable(tables / "QuickBattle" / "QuickBattle.TGL", {{"Akira", "Akira", "a.wav"}});
    const std::string galaxy = makePackage({{"\\ShipTGLs\\Galaxy.TGL", shipTableBytes("Galaxy", "v1")}});
    const auto registration = [&] {
        host.said.clear();
        installer().InstallSelectedPackages({package("Galaxy.Veltro", galaxy)});
        // A failed table write may leave an earlier install's removal for the next one to end.
        const auto critical = std::find_if(host.said.begin(), host.said.end(),
                                           [](const std::string& message) { return message.starts_with("Critical: "); });
        return critical == host.said.end() ? std::string() : *critical;
    };

    // The ship's own table lacks an entry: the ship is to blame, and the entry is named.
    writeTglTable(root / "Bad.TGL", {{"Bad", "Bad", "b.wav"}, {"Bad Description", "About", "d.wav"}});
    host.said.clear();
    installer().InstallSelectedPackages({package("Bad.Veltro", makePackage({{"\\ShipTGLs\\Bad.TGL", readFile(root / "Bad.TGL")}}))});
    EXPECT_EQ(host.said.front(), "Critical: Your Bad.TGL file is not Valid with BETA v1.3, Please make a new one!  "
                                 "Reason: The ship table Bad.TGL lacks its entry \"QBBad\".");

    // The game's table cannot be written: the file is named with the system's reason.
    fs::permissions(tables / "Ships.TGL", fs::perms::owner_read, fs::perm_options::replace);
    EXPECT_EQ(registration(), "Critical: The game's table " + (tables / "Ships.TGL").string() +
                                  " could not be written, so the ship Galaxy was not registered!  Reason: " +
                                  systemReason(veltro::win32::kErrorAccessDenied));
    fs::permissions(tables / "Ships.TGL", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);

    // A full disk.
    veltro::simulateWriteFailure(ENOSPC, tables);
    const std::string full = registration();
    veltro::simulateWriteFailure(0);
    EXPECT_EQ(full, "Critical: The game's table " + (tables / "Ships.TGL").string() +
                        " could not be written, so the ship Galaxy was not registered!  Reason: " +
                        systemReason(veltro::win32::kErrorDiskFull));
    EXPECT_EQ(tglTableRows(tables / "Ships.TGL"), (std::vector<TglRow>{{"Akira", "Akira", "a.wav"}}));

    // The game's table cannot be read.
    fs::remove(tables / "QuickBattle" / "QuickBattle.TGL");
    EXPECT_EQ(registration(), "Critical: The game's table " + (tables / "QuickBattle" / "QuickBattle.TGL").string() +
                                  " could not be read, so the ship Galaxy was not registered!  Reason: " +
                                  systemReason(veltro::win32::kErrorFileNotFound));
}

TEST_F(InstallerTest, AFullDiskIsNamedForTheFileThatCouldNotBeWritten) {
    veltro::simulateWriteFailure(ENOSPC, game / "scripts");
    installer().InstallSelectedPackages({package("p.Veltro", makePackage({{"\\scripts\\x.py", "x"}}))});
    veltro::simulateWriteFailure(0);
    EXPECT_THAT(host.boxes, ElementsAre("Can't write to File " + (game / "scripts" / "x.py").string() +
                                        "!!!  This File is Corrupted or Missing!  Reason: " + systemReason(veltro::win32::kErrorDiskFull)));
    EXPECT_FALSE(fs::exists(game / "scripts" / "x.py"));
}

TEST_F(InstallerTest, ALinkWhereAFileGoesIsReplacedAndWhatItPointsToIsLeftAlone) {
    if (veltro::test::runningUnderWine()) GTEST_SKIP() << "Wine makes no symbolic links (CreateSymbolicLink is not implemented there)";
    const fs::path outside = root / "outside.txt";
    writeFile(outside, "outside");
    ASSERT_TRUE(veltro::win32::setFileAttributes(outside, veltro::win32::kFileAttributeReadOnly | veltro::win32::kFileAttributeHidden));
    const auto before = veltro::win32::getFileAttributes(outside);
    fs::create_symlink(outside, game / "scripts" / "x.py");
    host.answers = {"Yes"};
    installer().InstallSelectedPackages({package("p.Veltro", makePackage({{"\\scripts\\x.py", "new"}}))});

    EXPECT_FALSE(fs::is_symlink(game / "scripts" / "x.py"));
    EXPECT_EQ(readFile(game / "scripts" / "x.py"), "new\r\n");
    EXPECT_EQ(readFile(outside), "outside");
    EXPECT_EQ(veltro::win32::getFileAttributes(outside), before);
}

TEST_F(InstallerTest, AFileThatReplacesAGameTableGetsTheInstalledShipsAgainAndItsUninstallPutsTheOldTableBack) {
    const fs::path ships = game / "data" / "TGL" / "Ships.TGL";
    const fs::path quickBattle = game / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL";
    writeTglTable(ships, {{"Stock", "Stock v1", "s.wav"}});
    writeTglTable(quickBattle, {{"Stock", "QB Stock v1", ""}});
    installer().InstallSelectedPackages({package("Galaxy.Veltro", makePackage({{"\\ShipTGLs\\Galaxy.TGL", shipTableBytes("Galaxy", "v1")},
                                                                             {"\\ShipTGLs\\Akira.TGL", shipTableBytes("Akira", "v1")}}))});
    const std::string shipsBefore = readFile(ships), quickBattleBefore = readFile(quickBattle);

    // A lower-case "tgl" is no ship table for a package: it is a game file like any other.
    const fs::path mod = root / "mod";
    writeTglTable(mod / "Ships.TGL", {{"Stock", "Stock v2", "s2.wav"}, {"Mod", "Mod ship", "m.wav"}});
    writeTglTable(mod / "QuickBattle.TGL", {{"Mod", "QB Mod", ""}});
    const std::string text = makePackage({{"\\data\\TGL\\Ships.tgl", readFile(mod / "Ships.TGL")},
                                          {"\\data\\tgl\\quickbattle\\QuickBattle.tgl", readFile(mod / "QuickBattle.TGL")}});

    const PackageListEntry entry = package("Tables.Veltro", text);
    InstallCheck check({game.string(), program.string()});
    const PackageCheck checked = check.check(packages.string() + "/Tables.Veltro");
    ASSERT_EQ(checked.targets.size(), 2u);
    EXPECT_EQ(checked.targets[0].state, TargetState::Replaces);
    EXPECT_EQ(checked.targets[0].note, "replaces the game's string table Ships.TGL; the 2 ships that installed Veltros "
                                       "registered in it are registered again after it");
    EXPECT_EQ(checked.targets[1].note, "replaces the game's string table QuickBattle.TGL; the 2 ships that installed "
                                       "Veltros registered in it are registered again after it");

    host.answers = {"All"};
    EXPECT_TRUE(installer().InstallSelectedPackages({entry}).everythingInstalled());
    EXPECT_EQ(tglTableRows(ships), (std::vector<TglRow>{{"Akira", "Akira v1", "Akira.wav"},
                                                        {"Akira Description", "About Akira v1", "AkiraD.wav"},
                                                        {"Galaxy", "Galaxy v1", "Galaxy.wav"},
                                                        {"Galaxy Description", "About Galaxy v1", "GalaxyD.wav"},
                                                        {"Mod", "Mod ship", "m.wav"},
                                                        {"Stock", "Stock v2", "s2.wav"}}));
    EXPECT_EQ(tglTableRows(quickBattle), (std::vector<TglRow>{{"Akira", "QB Akira v1", "QBAkira.wav"},
                                                              {"Galaxy", "QB Galaxy v1", "QBGalaxy.wav"},
                                                              {"Mod", "QB Mod", "Mod.wav"}}));

    {
        GameSession session({game.string(), program.string()});
        const UninstallOutcome outcome = session.uninstall("Tables", false);
        EXPECT_TRUE(outcome.removed);
        EXPECT_TRUE(outcome.keptChanged.empty());
    }
    EXPECT_EQ(readFile(ships), shipsBefore);
    EXPECT_EQ(readFile(quickBattle), quickBattleBefore);
}

TEST_F(InstallerTest, ATableThatCannotTakeTheInstalledShipsAgainIsNotWritten) {
    const fs::path ships = game / "data" / "TGL" / "Ships.TGL";
    writeTglTable(ships, {{"Stock", "Stock v1", "s.wav"}});
    writeTglTable(game / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL", {{"Stock", "QB", ""}});
    installer().InstallSelectedPackages({package("Galaxy.Veltro", makePackage({{"\\ShipTGLs\\Galaxy.TGL", shipTableBytes("Galaxy", "v1")}}))});
    const std::string before = readFile(ships);

    host.answers = {"All"};
    const InstallSummary summary =
        installer().InstallSelectedPackages({package("Broken.Veltro", makePackage({{"\\data\\TGL\\Ships.tgl", "not a table"}}))});
    EXPECT_EQ(summary.packages[0].filesFailed, 1u);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_THAT(host.boxes[0], HasSubstr("Ships.tgl!!!  This File is Corrupted or Missing!  Reason: the ships registered in "
                                         "the game's Ships.TGL cannot be registered again in it: "));
    EXPECT_EQ(readFile(ships), before);
}

TEST(VariantQuestion, NamesTheArchiveAndEveryVariant) {
    EXPECT_EQ(variantQuestion("Bridge Pack", {"Option A", "Option B", "Option C"}),
              "Archive \"Bridge Pack\" holds 3 variants of the mod: \"Option A\", \"Option B\" and \"Option C\".  "
              "Which one would you like to install???");
}

// Which installed Veltro a name is another version of: the same name but for the version at its end.
TEST(OtherVersion, TheSameNameButForTheVersionAtItsEnd) {
    const auto record = [](const std::string& name, RecordKind kind = RecordKind::Package) {
        InstallRecord r;
        r.name = name;
        r.kind = kind;
        return r;
    };
    const std::vector<InstallRecord> records = {record("Fleet Mod 1.2"), record("Dock_2"), record("Tables"),
                                                record("Foundation 1", RecordKind::Framework)};
    std::vector<const InstallRecord*> installed;
    for (const InstallRecord& r : records) installed.push_back(&r);
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"Fleet Mod v1.3", "Fleet Mod 1.2"}, {"fleet mod 2", "Fleet Mod 1.2"}, {"Fleet Mod-1.3", "Fleet Mod 1.2"},
        {"Dock-3.0", "Dock_2"}, {"Fleet Mod 1.2", std::nullopt}, {"Fleet Mod", std::nullopt}, {"Fleet Modv2", std::nullopt},
        {"Tables 2", std::nullopt}, {"Foundation 2", std::nullopt}, {"Fleet 1.3", std::nullopt},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(otherVersionOf(name, installed), expected) << name;
}

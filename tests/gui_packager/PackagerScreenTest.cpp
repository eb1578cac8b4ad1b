/*
 * Drives PackagerScreen through a started Shell. Tests write package texts, archives and folders
 * into a temporary packages folder, which the settings name as the last path, and the screen opens
 * from the main menu, from a command line or from a second start. They then check the game
 * folder's files together with the questions, answers, messages, sounds and settings the shell's
 * services recorded. Message boxes go to the fixture's messageBoxes vector instead of appearing on
 * screen. Some tests run the program's real assistant, whose input boxes are answered by
 * ModalWatcher-based helpers while Shell::advance moves the shell's clock. The archive tests at
 * the end are built only with VELTRO_WITH_LIBARCHIVE.
 */
#include "gui_support/SecondStart.h"
#include "gui_support/ShellFixture.h"
#include "support/ArchiveWriter.h"
#include "support/TestEnvironment.h"
#include "support/TglTables.h"

#include "app/Startup.h"
#include "app/ui/MainMenuScreen.h"
#include "app/ui/SingleInstance.h"
#include "app/ui/Twips.h"
#include "assistant/ui/frmChompa_Helper.h"
#include "assistant/ui/frmChompa_InputBox.h"
#include "effects/HoverHighlight.h"
#include "effects/SoundFlags.h"
#include "install/ui/PackagerScreen.h"
#include "install/ui/VariantChoice.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veltro::test {
namespace {

namespace fs = std::filesystem;
using ui::PackagerScreen;
using ui::FolderList;
using veltro::test::ArchiveFormat;
using veltro::test::writeArchive;

// A package text: header, blank line, targets, ";", then each content closed by its marker.
std::string packageText(const std::vector<std::pair<std::string, std::string>>& files) {
    // The header line and a blank line come first, then one target path per line, closed by ";".
    std::string text = "Test package\r\n\r\n";
    for (const auto& file : files) text += file.first + "\r\n";
    text += ";\r\n";
    // Each content gets CR LF before its marker, so an installed file ends in an extra CR LF. For
    // example {"\\a.txt","a"} becomes the section "a\r\n===Next File===\r\n", and the game then
    // holds "a\r\n".
    for (const auto& file : files) text += file.second + "\r\n===Next File===\r\n";
    return text;
}

// Native separators, the form the screen stores as Veltro_LastPath when it exits.
std::string nativeText(const fs::path& path) { return QDir::toNativeSeparators(QString::fromStdString(path.string())).toStdString(); }

struct PackagerTest : ::testing::Test {
    // The game and packages folders are made when the fixture is built, so tests can fill them
    // before calling start.
    fs::path game = makeGameFolder();
    fs::path packages = makeTempDir("packages");
    std::unique_ptr<Shell> shell;
    std::vector<std::string> messageBoxes;

    // With `realAssistant` the program's own assistant says and asks, driven by Shell::advance.
    void start(std::vector<std::string> arguments = {}, bool realAssistant = false) {
        shell = std::make_unique<Shell>(makeProgramFolder(), std::move(arguments));
        if (realAssistant) shell->useRealAssistant();
        shell->services.game = game.string();
        // Points the stored last folder at packages, so the screen opens on it.
        shell->services.settings["Veltro_LastPath"] = packages.string();
        shell->window->setPackagerFactory([this](ui::MainWindow& window) {
            auto* screen = new PackagerScreen(window);
            // Replaces the screen's message box: only the text is recorded, and the title and icon
            // are ignored.
            screen->setMessageBoxHandler([this](const std::string& text, const std::string&, install::MessageBoxIcon) {
                messageBoxes.push_back(text);
            });
            return screen;
        });
        ASSERT_EQ(shell->start(), app::StartOutcome::Completed);
    }

    PackagerScreen* openFromMenu() {
        // Opens through the menu's own call, without a click or its sound.
        shell->window->mainMenu()->openVeltro();
        return packager();
    }
    PackagerScreen* packager() const { return qobject_cast<PackagerScreen*>(shell->window->packager()); }

    // Sets the selection through the list's own call, without mouse events; clickNames below goes
    // through real clicks.
    void select(PackagerScreen* screen, const QStringList& names) { screen->lstFileSelect()->selectNames(names); }
    // As a player selects several: a click with Ctrl held on each row.
    void clickNames(PackagerScreen* screen, const QStringList& names) {
        QListWidget* list = screen->lstFileSelect();
        for (const QString& name : names) {
            const auto items = list->findItems(name, Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1) << name.toStdString();
            // Ctrl keeps the rows clicked before selected, so the names add up to one selection.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, list->visualItemRect(items.front()).center());
        }
    }
    // Keeps the said texts of one kind, such as "Information" or "Critical", in the order they
    // were said.
    std::vector<std::string> saidOfKind(const std::string& kind) const {
        std::vector<std::string> texts;
        for (const auto& [text, k] : shell->services.said)
            if (k == kind) texts.push_back(text);
        return texts;
    }
};

TEST_F(PackagerTest, OpensOnTheLastFolderListingOnlyPackagesAndRestoresTheMenuOnExit) {
    // Extensions in three cases are all listed. notes.txt and the folder named like a package are
    // not.
    writeFile(packages / "beta.veltro", packageText({{"\\b.txt", "b"}}));
    writeFile(packages / "Alpha.VELTRO", packageText({{"\\a.txt", "a"}}));
    writeFile(packages / "Gamma.Veltro", packageText({{"\\g.txt", "g"}}));
    writeFile(packages / "notes.txt", "not a package");
    fs::create_directories(packages / "more.Veltro");
    start();
    // Turns the assistant on so that opening the screen says the greeting.
    shell->services.assistant = true;

    PackagerScreen* screen = openFromMenu();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->objectName(), "frmPackager");
    EXPECT_EQ(shell->window->statusText(), "Install your Veltro Package here...");
    EXPECT_EQ(screen->activeScreen(), "Packager");
    EXPECT_TRUE(shell->window->mainMenu()->isEnabled());
    EXPECT_FALSE(shell->window->mainMenu()->control("lblInstall")->isEnabled());
    EXPECT_EQ(shell->window->mainMenu()->title(), "Veltro");
    EXPECT_EQ(shell->services.said.back(),
              std::make_pair(std::string(ui::kPackagerGreeting), std::string("Information")));
    EXPECT_EQ(screen->lstDir()->path(), QString::fromStdString(packages.string()));
    QStringList shown;
    for (int row = 0; row < screen->lstFileSelect()->count(); ++row) shown << screen->lstFileSelect()->item(row)->text();
    // Sorted without regard to case: Alpha, beta, Gamma. A plain byte order would give Alpha,
    // Gamma, beta.
    EXPECT_EQ(shown, (QStringList{"Alpha.VELTRO", "beta.veltro", "Gamma.Veltro"}));
    EXPECT_FALSE(screen->fraProgress()->isVisible());
    EXPECT_TRUE(screen->delayAction()->isActive() == false);

    // The screen unrolls downwards, 150 twips a tick, and settles at 5065.
    const int start = screen->height();
    // One tick already makes the screen taller than it opened.
    screen->loadTick();
    EXPECT_GT(screen->height(), start);
    for (int i = 0; i < 40; ++i) screen->loadTick();
    EXPECT_FALSE(screen->unroll().running);
    EXPECT_EQ(screen->unroll().height, 5065);

    // Exit: the click, then the unload steps.
    const fs::path elsewhere = makeTempDir("elsewhere");
    screen->lstDir()->setPath(QString::fromStdString(elsewhere.string()));
    clickOn(screen->findChild<QLabel*>("lblExit"));
    EXPECT_EQ(shell->services.sounds.back(), std::make_pair(std::string("Click.wav"),
                                                          std::uint32_t(effects::SND_ASYNC | effects::SND_NOSTOP | effects::SND_FILENAME)));
    EXPECT_EQ(packager(), nullptr);
    EXPECT_EQ(shell->window->statusText(), "Standing By...");
    EXPECT_TRUE(shell->window->mainMenu()->isEnabled());
    EXPECT_EQ(shell->window->mainMenu()->title(), "Main Menu");
    EXPECT_TRUE(shell->window->mainMenu()->control("lblInstall")->isEnabled());
    // The setting holds the folder in native separators, as nativeText writes it.
    EXPECT_EQ(shell->services.settings["Veltro_LastPath"], nativeText(elsewhere));
}

TEST_F(PackagerTest, TwoSelectedPackagesInstallInListOrderEachAskingItsOwnQuestions) {
    writeFile(game / "one.txt", "old one");
    writeFile(game / "two.txt", "old two");
    writeFile(packages / "B Second.Veltro", packageText({{"\\one.txt", "B1"}, {"\\two.txt", "B2"}}));
    writeFile(packages / "A First.Veltro",
              packageText({{"\\one.txt", "A1"}, {"\\two.txt", "A2"}, {"\\sub\\dir\\new.txt", "A3"}}));
    writeFile(packages / "C Unselected.Veltro", packageText({{"\\c.txt", "C"}}));
    start();
    PackagerScreen* screen = openFromMenu();
    // Selected in the order B, A, but installed in list order, so A First goes first.
    select(screen, {"B Second.Veltro", "A First.Veltro"});
    // A: "Yes to All" at the first question covers two.txt; B asks again: "No", then "Yes".
    shell->services.answers = {"All", "No", "Yes"};

    const auto summary = screen->installSelectedPackages();

    // B's questions name the Veltro that wrote the file, which A did just before.
    EXPECT_EQ(shell->services.asked, (std::vector<std::string>{"\\one.txt already exists!!!  Would you like to Overwrite it with the one from \"A First\"???", "\\one.txt already exists!!! (written by Veltro \"A First\")  Would you like to Overwrite it with the one from \"B Second\"???", "\\two.txt already exists!!! (written by Veltro \"A First\")  Would you like to Overwrite it with the one from \"B Second\"???"}));
    ASSERT_EQ(summary.packages.size(), 2u);
    // 14 is the length of "A First.Veltro", so this compares the end of the first package's path.
    EXPECT_EQ(summary.packages[0].path.substr(summary.packages[0].path.size() - 14), "A First.Veltro");
    EXPECT_EQ(readFile(game / "one.txt"), "A1\r\n");
    EXPECT_EQ(readFile(game / "two.txt"), "B2\r\n");
    EXPECT_EQ(readFile(game / "sub" / "dir" / "new.txt"), "A3\r\n");
    // The unselected package writes nothing.
    EXPECT_FALSE(fs::exists(game / "c.txt"));
    EXPECT_EQ(saidOfKind("Information"),
              (std::vector<std::string>{"Veltro \"A First\" has been installed into your Game!",
                                        "Veltro \"B Second\" has been installed into your Game!"}));
    // One CommandBeep for each installed package.
    EXPECT_EQ(shell->services.soundsNamed("CommandBeep.wav"), 2);
}

TEST_F(PackagerTest, ProgressPanelShowsThePackageWhileItInstallsAndHidesAfter) {
    writeFile(game / "kept.txt", "old");
    const std::string text = packageText({{"\\kept.txt", "new"}});
    writeFile(packages / "Ship.Veltro", text);
    start();
    PackagerScreen* screen = openFromMenu();
    select(screen, {"Ship.Veltro"});
    bool panelShown = false;
    QString fileShown;
    int maximum = 0, value = 0;
    // onAsk runs when the question is asked, in the middle of the install, so the lambda catches
    // the panel while it is showing.
    shell->services.onAsk = [&](const std::string&) {
        panelShown = screen->fraProgress()->isVisible();
        fileShown = screen->lblFile()->text();
        maximum = screen->veltroProgress()->maximum();
        value = screen->veltroProgress()->value();
    };
    // "No" keeps the old kept.txt.
    shell->services.answers = {"No"};

    screen->installSelectedPackages();

    EXPECT_TRUE(panelShown);
    EXPECT_EQ(fileShown.toStdString(), (packages / "Ship.Veltro").string());
    // The bar's maximum is the package text's byte size; it stood at 1 when the question was
    // asked.
    EXPECT_EQ(maximum, static_cast<int>(text.size()));
    EXPECT_EQ(value, 1);
    // After the install, Label15 is back to "Scanning..." and the panel is hidden.
    EXPECT_EQ(screen->findChild<QLabel*>("Label15")->text(), "Scanning...");
    EXPECT_FALSE(screen->fraProgress()->isVisible());
    EXPECT_EQ(readFile(game / "kept.txt"), "old");
    // One Scroll and one BackgroundBeep for the one package.
    EXPECT_EQ(shell->services.soundsNamed("Scroll.wav"), 1);
    EXPECT_EQ(shell->services.soundsNamed("BackgroundBeep.wav"), 1);
}

TEST_F(PackagerTest, ABrokenPackageStopsOnlyItselfTheRestInstallsAndTheSumIsSaid) {
    // The second target's content has no closing marker, so this package breaks after its first
    // file is written.
    writeFile(packages / "Broken.Veltro", "Header\r\n\r\n\\a.txt\r\n\\b.txt\r\n;\r\nA\r\n===Next File===\r\nB without marker");
    writeFile(packages / "Later.Veltro", packageText({{"\\later.txt", "L"}}));
    start();
    PackagerScreen* screen = openFromMenu();
    // Selected by Ctrl-clicks, so the install is started exactly as a player would start it.
    clickNames(screen, {"Broken.Veltro", "Later.Veltro"});
    // Written after the selection but before the install; the final count of 3 shows the list
    // picked it up while keeping the selection.
    writeFile(packages / "Arrived.Veltro", packageText({{"\\x.txt", "x"}}));

    clickOn(screen->findChild<QLabel*>("lblInstall"));

    // a.txt, whose section is whole, is still written before the error.
    EXPECT_EQ(readFile(game / "a.txt"), "A\r\n");
    EXPECT_EQ(readFile(game / "later.txt"), "L\r\n");
    // The assistant gives the cause after the extract error, and the sum at the end.
    const std::string cause = "Target line 2 (\\b.txt) has no section: no \"===Next File===\" marker follows byte 50";
    EXPECT_EQ(saidOfKind("Critical"), (std::vector<std::string>{
                                          "An Error Occured while trying to extract!  Reason: " + cause + ".",
                                          "1 of 2 Veltros were installed; \"Broken.Veltro\": " + cause + "."}));
    EXPECT_EQ(saidOfKind("Information"), std::vector<std::string>{"Veltro \"Later\" has been installed into your Game!"});
    EXPECT_FALSE(screen->fraProgress()->isVisible());
    EXPECT_EQ(screen->lstFileSelect()->count(), 3);
}

TEST_F(PackagerTest, AShipTableGoesToTheProgramFolderAndIsRegistered) {
    // The package carries a ship table bound for the program's ShipTGLs folder, and the game
    // already has Ships.TGL and QuickBattle.TGL.
    const fs::path table = makeTempDir("table") / "Scout.TGL";
    veltro::test::writeTglTable(table, {{"Scout", "Scout", "s.wav"}, {"Scout Description", "About", "d.wav"}, {"QBScout", "QB", "q.wav"}});
    veltro::test::writeTglTable(game / "data" / "TGL" / "Ships.TGL", {{"Akira", "Akira", "a.wav"}});
    veltro::test::writeTglTable(game / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL", {{"Akira", "Akira", "a.wav"}});
    writeFile(packages / "Scout.Veltro", packageText({{"\\ShipTGLs\\Scout.TGL", readFile(table)}}));
    start();
    // Created after start, since the program folder comes with the shell.
    fs::create_directories(shell->programFolder / "ShipTGLs");
    PackagerScreen* screen = openFromMenu();
    select(screen, {"Scout.Veltro"});

    screen->installSelectedPackages();

    // The table is copied with the extra CR LF that every package section gets.
    EXPECT_EQ(readFile(shell->programFolder / "ShipTGLs" / "Scout.TGL"), readFile(table) + "\r\n");
    // QuickBattle.TGL keeps Akira and gains a "Scout" row carrying the "QB" and "q.wav" of the
    // package table's QBScout row.
    EXPECT_EQ(veltro::test::tglTableRows(game / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL"),
              (std::vector<veltro::test::TglRow>{{"Akira", "Akira", "a.wav"}, {"Scout", "QB", "q.wav"}}));
    // Registering the table asks no question and opens no message box.
    EXPECT_TRUE(shell->services.asked.empty());
    EXPECT_TRUE(messageBoxes.empty());
}

TEST_F(PackagerTest, AFailedWriteIsShownAndTheNextFileStillInstalls) {
    // A file named where a folder must go, so writing blocked\inside.txt fails.
    writeFile(game / "blocked", "a file where a folder should be");
    writeFile(packages / "Mixed.Veltro", packageText({{"\\blocked\\inside.txt", "x"}, {"\\fine.txt", "ok"}}));
    start();
    PackagerScreen* screen = openFromMenu();
    select(screen, {"Mixed.Veltro"});

    screen->installSelectedPackages();

    // Exactly one box, naming the file that failed; the install goes on to fine.txt.
    ASSERT_EQ(messageBoxes.size(), 1u);
    EXPECT_NE(messageBoxes[0].find("inside.txt!!!  This File is Corrupted or Missing!"), std::string::npos);
    EXPECT_EQ(readFile(game / "fine.txt"), "ok\r\n");
}

TEST_F(PackagerTest, CommandButtonsLightUnderThePointerAndTheBackdropEndsIt) {
    start();
    PackagerScreen* screen = openFromMenu();
    QLabel* install = screen->findChild<QLabel*>("lblInstall");
    QLabel* exit = screen->findChild<QLabel*>("lblExit");
    // Cleared so that OverBeep counts start from zero.
    shell->services.sounds.clear();

    // Two moves over Install give one beep.
    moveOver(install);
    moveOver(install);
    EXPECT_EQ(ui::ScreenFrame::textColour(install), QColor::fromRgb(effects::kCaptionLitCommand));
    EXPECT_EQ(shell->services.soundsNamed("OverBeep.wav"), 1);
    // Moving straight from Install to Exit lights Exit but plays no second beep.
    moveOver(exit);
    EXPECT_EQ(ui::ScreenFrame::textColour(exit), QColor::fromRgb(effects::kCaptionLitCommand));
    EXPECT_EQ(shell->services.soundsNamed("OverBeep.wav"), 1);
    // The backdrop unlights both commands. After that, hovering a command beeps again, making the
    // count 2.
    moveOver(screen->findChild<QLabel*>("imgCommandBorder1"));
    EXPECT_EQ(ui::ScreenFrame::textColour(install), QColor(Qt::black));
    EXPECT_EQ(ui::ScreenFrame::textColour(exit), QColor(Qt::black));
    moveOver(exit);
    EXPECT_EQ(shell->services.soundsNamed("OverBeep.wav"), 2);
}

TEST_F(PackagerTest, NothingSelectedInstallsNothingAndSaysToSelectAVeltroFirst) {
    writeFile(packages / "One.Veltro", packageText({{"\\one.txt", "1"}}));
    start();
    PackagerScreen* screen = openFromMenu();
    // Cleared so said holds only the reply to the click.
    shell->services.said.clear();

    clickOn(screen->findChild<QLabel*>("lblInstall"));

    EXPECT_EQ(shell->services.said,
              (std::vector<std::pair<std::string, std::string>>{{ui::kNothingSelected, "Information"}}));
    EXPECT_FALSE(fs::exists(game / "one.txt"));
}

// With no game to install into the player learns that, and where to choose one, not that a
// folder does not exist.
TEST_F(PackagerTest, InstallWithoutAGameSaysWhereToChooseOne) {
    writeFile(packages / "One.Veltro", packageText({{"\\one.txt", "1"}}));
    start();
    // Set after start to a folder that is no game, so the install itself meets the missing game.
    shell->services.game = (packages / "not a game").string();
    PackagerScreen* screen = openFromMenu();
    clickNames(screen, {"One.Veltro"});
    shell->services.said.clear();

    clickOn(screen->findChild<QLabel*>("lblInstall"));

    // The message comes from app::noGameMessage for that path and is said as Critical.
    EXPECT_EQ(shell->services.said, (std::vector<std::pair<std::string, std::string>>{
                                        {app::noGameMessage(shell->services.game), "Critical"}}));
}

// The list follows its folder: a file downloaded into it shows, the selection staying; its whole
// name is its tip; Enter installs the selection.
TEST_F(PackagerTest, TheFileListFollowsItsFolderAndEnterInstallsTheSelection) {
    writeFile(packages / "One.Veltro", packageText({{"\\one.txt", "1"}}));
    start();
    PackagerScreen* screen = openFromMenu();
    clickNames(screen, {"One.Veltro"});

    const std::string longName = "A Fleet of Ships with a Name Longer than the List Is Wide, Version 1.2.Veltro";
    writeFile(packages / longName, packageText({{"\\two.txt", "2"}}));
    // Waits up to 5 s for the list to follow its folder and show the new file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->lstFileSelect()->count() == 2; }, 5000));
    // The listing refresh keeps what the player had selected.
    EXPECT_EQ(screen->lstFileSelect()->selectedNames(), QStringList{"One.Veltro"});
    const auto arrived = screen->lstFileSelect()->findItems(QString::fromStdString(longName), Qt::MatchExactly);
    ASSERT_EQ(arrived.size(), 1);
    // The name is longer than the list is wide, so its whole text is its tip.
    EXPECT_EQ(arrived.front()->toolTip().toStdString(), longName);

    // The Ctrl-click adds the new file, so both packages are selected when Return is pressed.
    clickNames(screen, {QString::fromStdString(longName)});
    // Return on the list installs the whole selection.
    QTest::keyClick(screen->lstFileSelect(), Qt::Key_Return);
    EXPECT_EQ(readFile(game / "one.txt"), "1\r\n");
    EXPECT_EQ(readFile(game / "two.txt"), "2\r\n");
}

// What a player drags out of a file manager onto the installer is installed as one selection;
// what is no Veltro is named and left out, and the rest goes on.
TEST_F(PackagerTest, FilesAndAFolderDroppedOnTheWindowAreInstalledAsOneSelection) {
    writeFile(packages / "One.Veltro", packageText({{"\\one.txt", "1"}}));
    // A zip whose top folder Two holds the game's folders.
    writeArchive(packages / "Two.zip", ArchiveFormat::Zip, {{"Two/scripts/two.py", "2"}});
    // A folder with a readme at its top and the mod's files under Three/data.
    writeArchive(packages / "Three", ArchiveFormat::Folder,
                 {{"readme.txt", "read"}, {"Three/data/three.bin", std::string("\0\3", 2)}});
    // Not a Veltro, an archive or a mod folder, so it must be named and left out.
    writeFile(packages / "notes.txt", "not a mod");
    const std::vector<fs::path> dropped = {packages / "One.Veltro", packages / "Two.zip", packages / "Three", packages / "notes.txt"};

    // The same drop is tried on the installer's list and on the main menu; a drop on the menu
    // opens the packager.
    const struct {
        const char* name;
        bool onTheMenu;
    } cases[] = {{"on the installer's file list", false}, {"on the main menu", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The game folder is made again before each case, so files written in the first case
        // cannot pass the second.
        game = makeGameFolder();
        start();
        QWidget* target = c.onTheMenu ? static_cast<QWidget*>(shell->window->mainMenu()) : openFromMenu()->lstFileSelect()->viewport();
        ASSERT_TRUE(dropOn(target, target->rect().center(), dropped));

        PackagerScreen* screen = packager();
        ASSERT_NE(screen, nullptr);
        // A drop starts the delay timer instead of installing at once, and the test plays that
        // timer's tick itself.
        ASSERT_TRUE(screen->delayAction()->isActive());
        screen->commandLineInstall();   // the screen's timer tick

        EXPECT_EQ(readFile(game / "one.txt"), "1\r\n");
        // Archive and folder content is written byte for byte, without the CR LF that package
        // texts get.
        EXPECT_EQ(readFile(game / "scripts" / "two.py"), "2");
        EXPECT_EQ(readFile(game / "data" / "three.bin"), std::string("\0\3", 2));
        // The readme beside the mod's folder is left out.
        EXPECT_FALSE(fs::exists(game / "readme.txt"));
        EXPECT_EQ(shell->services.count("say \"notes.txt\" is neither a Veltro, a mod archive nor a mod's folder: left out."), 1);
        EXPECT_EQ(shell->services.count("say Veltro \"Three\" has been installed into your Game!"), 1);
        // A drop does not end the program, unlike a command-line install.
        EXPECT_EQ(shell->endedAtOnce, 0);
        EXPECT_TRUE(screen->findChild<QLabel*>("lblInstall")->isEnabled());
    }
}

// A mod unpacked into the open folder, nothing selected: Install asks, then installs the folder.
TEST_F(PackagerTest, InstallWithAModFolderOpenAndNothingSelectedOffersTheFolder) {
    // A mod already unpacked: its own folder, with a readme beside it.
    writeArchive(packages / "Fleet Mod", ArchiveFormat::Folder, {{"Fleet Mod/scripts/fleet.py", "fleet"}, {"readme.txt", "r"}});
    start();
    PackagerScreen* screen = openFromMenu();
    FolderList* folders = screen->lstDir();
    const auto items = folders->findItems(QStringLiteral("Fleet Mod"), Qt::MatchContains);
    ASSERT_EQ(items.size(), 1);
    // Scrolled into view first, since a click only reaches a row that is shown.
    folders->scrollToItem(items.front());   // as the player scrolls down to it
    // A double click: the first press, then the second.
    const QPoint at = folders->visualItemRect(items.front()).center();
    QTest::mouseClick(folders->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The first click, then the double click, opens the folder in the list.
    QTest::mouseDClick(folders->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(folders->path().endsWith(QStringLiteral("Fleet Mod"))) << folders->path().toStdString();

    shell->services.answers = {"No"};
    clickOn(screen->findChild<QLabel*>("lblInstall"));
    // With the mod's folder open and nothing selected, Install asks first; "No" writes nothing.
    EXPECT_EQ(shell->services.asked, std::vector<std::string>{install::installFolderQuestion("Fleet Mod")});
    EXPECT_FALSE(fs::exists(game / "scripts" / "fleet.py"));

    shell->services.answers = {"Yes"};
    clickOn(screen->findChild<QLabel*>("lblInstall"));
    EXPECT_EQ(readFile(game / "scripts" / "fleet.py"), "fleet");
    EXPECT_EQ(shell->services.count("say Veltro \"Fleet Mod\" has been installed into your Game!"), 1);

    // In a folder of packages nothing is offered: the player is told to select one.
    screen->lstDir()->setPath(QString::fromStdString(packages.string()));
    shell->services.asked.clear();
    clickOn(screen->findChild<QLabel*>("lblInstall"));
    EXPECT_TRUE(shell->services.asked.empty());
    EXPECT_EQ(shell->services.count("say " + std::string(ui::kNothingSelected)), 1);
}

TEST_F(PackagerTest, CommandLineInstallsExactlyTheQuotedPackageAndEndsTheProgram) {
    // "Ship.Veltro" also occurs inside the named package's path; only the named one installs.
    writeFile(packages / "Big Ship.Veltro", packageText({{"\\big.txt", "big"}}));
    writeFile(packages / "Ship.Veltro", packageText({{"\\small.txt", "small"}}));
    writeFile(game / "big.txt", "old");
    start({(packages / "Big Ship.Veltro").string()});

    PackagerScreen* screen = packager();
    ASSERT_NE(screen, nullptr);
    // The command line is kept quoted.
    EXPECT_EQ(shell->window->globals().CommandLine, "\"" + (packages / "Big Ship.Veltro").string() + "\"");
    // The menu stays shown but disabled, and both commands are off, until the install runs.
    EXPECT_TRUE(shell->window->mainMenu()->isVisible());
    EXPECT_FALSE(shell->window->mainMenu()->isEnabled());
    EXPECT_FALSE(screen->findChild<QLabel*>("lblInstall")->isEnabled());
    EXPECT_FALSE(screen->findChild<QLabel*>("lblExit")->isEnabled());
    EXPECT_TRUE(screen->delayAction()->isActive());
    // The install waits on the delay timer's 3000 ms tick instead of starting at once.
    EXPECT_EQ(screen->delayAction()->interval(), 3000);
    EXPECT_EQ(shell->endedAtOnce, 0);
    shell->services.answers = {"Yes"};
    shell->services.writes.clear();

    // The test plays the timer's tick itself.
    screen->commandLineInstall();

    EXPECT_FALSE(screen->delayAction()->isActive());
    EXPECT_EQ(shell->services.asked,
              (std::vector<std::string>{"\\big.txt already exists!!!  Would you like to Overwrite it with the one from \"Big Ship\"???"}));
    EXPECT_EQ(readFile(game / "big.txt"), "big\r\n");
    EXPECT_FALSE(fs::exists(game / "small.txt"));
    // ShutDown is played synchronously, so it finishes before the program ends.
    EXPECT_EQ(shell->services.sounds.back(),
              std::make_pair(std::string("ShutDown.wav"), std::uint32_t(effects::SND_SYNC | effects::SND_FILENAME)));
    // The command-line install ends the program once.
    EXPECT_EQ(shell->endedAtOnce, 1);
    // The program ends without the unload steps: the last folder is not stored.
    shell->window->close();
    EXPECT_TRUE(shell->services.writes.empty());
}

} // namespace
} // namespace veltro::test

namespace veltro::test {
namespace {

// While it lives, answers every input box that opens with "Yes" once the assistant has armed it
// (a click on Yes, or Enter typed where the box has its focus), letting the program's time pass
// meanwhile, and notes how long each box waited to be armed.
struct QuestionAnswerer {
    // On each modal that opens, waits for the assistant's input box if it is shown. It moves the
    // shell's clock in 40 ms steps until Yes is enabled, stopping at 30 s so a box that never arms
    // cannot hang the test. It notes the time waited, then answers by Enter or by a click on Yes.
    explicit QuestionAnswerer(Shell& shell, bool byKeyboard = false)
        : watcher([this, &shell, byKeyboard](QWidget*) {
              ui::frmChompa_InputBox* box = shell.assistant->inputBox();
              if (!box || !box->isVisible()) return;
              const std::int64_t shown = shell.clockMs;
              while (!box->cmdYes()->isEnabled() && shell.clockMs - shown < 30000) shell.advance(40);
              waitedMs.push_back(shell.clockMs - shown);
              if (byKeyboard) {
                  // Enter goes to the box's focus widget, or to the box itself when nothing inside
                  // has focus.
                  QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
              } else {
                  QTest::mouseClick(box->cmdYes(), Qt::LeftButton);
              }
          }) {}
    // One entry per box answered, in ms of the shell's clock.
    std::vector<std::int64_t> waitedMs;
    ModalWatcher watcher;
};

TEST_F(PackagerTest, CommandLineQuestionIsArmedAtOnceAndTheResultIsSaidBeforeTheEnd) {
    writeFile(packages / "Big Ship.Veltro", packageText({{"\\big.txt", "big"}}));
    writeFile(game / "big.txt", "old");
    start({(packages / "Big Ship.Veltro").string()}, true);
    PackagerScreen* screen = packager();
    ASSERT_NE(screen, nullptr);
    // Stopped so that only the loop below plays the timer's ticks.
    screen->delayAction()->stop();   // its ticks come from here

    QuestionAnswerer answerer(*shell);
    const std::vector<std::int64_t>& waited = answerer.waitedMs;
    const std::string result = "Veltro \"Big Ship\" has been installed into your Game!";
    bool resultSaid = false;
    // At most 200 steps. The first moves the clock by the timer's 3000 ms and later ones by 250
    // ms. Each step looks for the result in the assistant's bubble, then plays the tick and stops
    // the timer again, so the loop stays the only source of ticks.
    for (int step = 0; step < 200 && !shell->ended(); ++step) {
        shell->advance(step == 0 ? 3000 : 250);
        if (ui::frmChompa_Helper* helper = shell->assistant->helperWindow())
            resultSaid |= helper->bubbleVisible() && helper->lblChompa_Label()->text().toStdString() == result;
        if (shell->ended()) break;
        screen->commandLineInstall();
        screen->delayAction()->stop();
    }

    ASSERT_EQ(waited.size(), 1u);
    // The question was armed within 2 s of being shown.
    EXPECT_LE(waited[0], 2000);
    EXPECT_EQ(readFile(game / "big.txt"), "big\r\n");
    EXPECT_TRUE(resultSaid);
    EXPECT_EQ(shell->endedAtOnce, 1);
    EXPECT_EQ(shell->services.sounds.back().first, "ShutDown.wav");
    // Nobody is asked to choose or click anything in this run, nor greeted: the install's
    // question and its result are all the assistant says.
    EXPECT_EQ(shell->services.count("say " + std::string(ui::kPackagerGreeting)), 0);
    EXPECT_EQ(shell->services.count("firstHint"), 0);
    std::vector<std::string> said;
    for (const auto& message : shell->services.said) said.push_back(message.first);
    // The install's result is the only thing said; the question went through asked, not said.
    EXPECT_EQ(said, std::vector<std::string>{result});
}

// A double-click on a Veltro while the program runs starts the program a second time, which
// hands the file over and ends; this program installs it and stays.
TEST_F(PackagerTest, AVeltroHandedOverBySecondStartIsInstalledAndTheProgramStays) {
    writeFile(packages / "Fleet Mod.Veltro", packageText({{"\\fleet.txt", "fleet"}}));
    start();
    // Plays the running program, listening on the test socket for a second start.
    ui::SingleInstance running(testSocketName());
    ASSERT_TRUE(running.listen());
    QObject::connect(&running, &ui::SingleInstance::commandLineHanded, shell->window.get(),
                     &ui::MainWindow::openHandedCommandLine);

    // Plays a second start that hands the file's path to the running program.
    ASSERT_TRUE(handOverFromSecondStart(running, testSocketName(), {(packages / "Fleet Mod.Veltro").string()}));

    PackagerScreen* screen = packager();
    ASSERT_NE(screen, nullptr);
    // While the handed-over install waits on its timer, Install is off.
    EXPECT_FALSE(screen->findChild<QLabel*>("lblInstall")->isEnabled());
    EXPECT_TRUE(screen->delayAction()->isActive());
    screen->commandLineInstall();
    EXPECT_EQ(readFile(game / "fleet.txt"), "fleet\r\n");
    // Unlike a command-line start, the program stays after the install.
    EXPECT_EQ(shell->endedAtOnce, 0);
    EXPECT_TRUE(screen->findChild<QLabel*>("lblInstall")->isEnabled());
    EXPECT_TRUE(shell->window->mainMenu()->isEnabled());
    // A handed-over install opens the screen without its greeting.
    EXPECT_EQ(shell->services.count("say " + std::string(ui::kPackagerGreeting)), 0);

    // A second one while the installer is open is installed there too.
    writeFile(packages / "Scout.Veltro", packageText({{"\\scout.txt", "scout"}}));
    ASSERT_TRUE(handOverFromSecondStart(running, testSocketName(), {(packages / "Scout.Veltro").string()}));
    // The open screen is reused for the second file.
    EXPECT_EQ(packager(), screen);
    EXPECT_TRUE(screen->delayAction()->isActive());
    screen->commandLineInstall();
    EXPECT_EQ(readFile(game / "scout.txt"), "scout\r\n");
    EXPECT_EQ(shell->endedAtOnce, 0);
}

TEST_F(PackagerTest, TwoFilesOfOneNameInDifferentFoldersAreEachAskedByTheirPath) {
    writeFile(game / "scripts" / "ships" / "VeltroScout.py", "old ship");
    writeFile(game / "scripts" / "Custom" / "Ships" / "VeltroScout.py", "old plugin");
    writeFile(packages / "Veltro Scout.Veltro",
              packageText({{"\\scripts\\ships\\VeltroScout.py", "ship"}, {"\\scripts\\Custom\\Ships\\VeltroScout.py", "plugin"}}));
    // Real assistant; the clock is moved 10 s before the screen opens.
    start({}, true);
    shell->advance(10000);
    PackagerScreen* screen = openFromMenu();
    select(screen, {"Veltro Scout.Veltro"});

    QuestionAnswerer answerer(*shell, true);
    const std::vector<std::int64_t>& waited = answerer.waitedMs;
    // While a question waits, the panel shows it rather than its scan.
    std::vector<std::string> shown;
    // Records the tooltip of the scanning label while each question waits.
    shell->services.onAsk = [&](const std::string&) { shown.push_back(screen->lblScanning()->toolTip().toStdString()); };
    screen->installSelectedPackages();

    // The two files share one name, so each question names the file by its full path.
    EXPECT_EQ(shell->services.asked, (std::vector<std::string>{"\\scripts\\ships\\VeltroScout.py already exists!!!  Would you like to Overwrite it with the one from \"Veltro Scout\"???", "\\scripts\\Custom\\Ships\\VeltroScout.py already exists!!!  Would you like to Overwrite it with the one from \"Veltro Scout\"???"}));
    EXPECT_EQ(waited.size(), 2u);
    ASSERT_EQ(shown.size(), 2u);
    // While a question waits, the label's tip holds the question.
    EXPECT_EQ(shown[1], "Waiting for your answer: " + shell->services.asked[1]);
    // Once the questions are answered the label is back to "Scanning...".
    EXPECT_EQ(screen->lblScanning()->text(), "Scanning...");
    EXPECT_EQ(readFile(game / "scripts" / "ships" / "VeltroScout.py"), "ship\r\n");
    EXPECT_EQ(readFile(game / "scripts" / "Custom" / "Ships" / "VeltroScout.py"), "plugin\r\n");
}

} // namespace
} // namespace veltro::test

namespace veltro::test {
namespace {

TEST_F(PackagerTest, TheGraphPanelTakesTheSizeOfItsPicture) {
    // The test's frames are 16 x 8 pixels, far from the panel's place on the screen.
    for (const bool video : {false, true}) {
        // Run once with video off and once with it on; both must size the panel from its picture.
        SCOPED_TRACE(video ? "video on" : "video off");
        start();
        shell->services.video = video;
        PackagerScreen* screen = openFromMenu();
        ASSERT_NE(screen, nullptr);
        // Three ticks give the panel a frame to show.
        for (int i = 0; i < 3; ++i) screen->videoFxTick();
        const auto* panel = screen->findChild<QLabel*>(QStringLiteral("imgVideoFX"));
        ASSERT_NE(panel, nullptr);
        ASSERT_FALSE(panel->pixmap().isNull());
        // The panel takes its picture's 16 x 8 size, at the fixed place given by ui::px of 120 and
        // 600.
        EXPECT_EQ(panel->size(), QSize(16, 8));
        EXPECT_EQ(panel->pos(), QPoint(ui::px(120), ui::px(600)));
        // Closed before the next case's start.
        screen->close();
    }
}

} // namespace
} // namespace veltro::test

#ifdef VELTRO_WITH_LIBARCHIVE

#include "install/ui/InstalledVeltrosScreen.h"
#include "support/ArchiveWriter.h"
#include "support/GameTree.h"

#include <QListWidget>
#include <QPushButton>

namespace veltro::test {
namespace {

// A script mod as players share it: the game's folders inside a folder named after the mod, a
// readme beside it, an empty __init__.py, a binary file without a closing CR LF, and a script
// that replaces one of the game's.
const std::string kModel = std::string("NIF\0\x01\r\n\xff", 8) + std::string(5000, '\x7f') + "\r";
// A readme outside the mod's folder, an empty __init__.py, a binary model, and a bridge script
// that replaces the one the fixture's SetUp writes into the game.
std::vector<ArchiveItem> fleetMod() {
    return {{"Readme.txt", "Unpack over your game.\r\n"},
            {"Fleet Mod/scripts/Custom/FleetMod/__init__.py", ""},
            {"Fleet Mod/scripts/Bridge/BridgeHandlers.py", "# the mod's bridge\n"},
            {"Fleet Mod/data/Models/Fleet.nif", kModel}};
}

// Two option folders, each holding the same script: the archive offers variants to choose from.
std::vector<ArchiveItem> bridgePack() {
    return {{"Bridge Pack/Read me first.txt", "Pick one."},
            {"Bridge Pack/Option A/scripts/Bridge/BridgeHandlers.py", "# A\n"},
            {"Bridge Pack/Option B/scripts/Bridge/BridgeHandlers.py", "# B\n"},
            {"Bridge Pack/Option B/data/b.tga", "b"}};
}

// The list's rows, top to bottom.
QStringList listed(const PackagerScreen* screen) {
    QStringList names;
    for (int row = 0; row < screen->lstFileSelect()->count(); ++row) names << screen->lstFileSelect()->item(row)->text();
    return names;
}

struct PackagerArchiveTest : PackagerTest {
    // Writes the game's own bridge script, so an install that brings one has to ask.
    void SetUp() override { writeFile(game / "scripts" / "Bridge" / "BridgeHandlers.py", "# the game's bridge\r\n"); }
    // The game's files, without the installer's own records.
    GameTree gameFiles() const {
        GameTree tree = snapshotTree(game);
        // Drops every entry whose path starts with "Veltro", the installer's own records, so only
        // the game's files are compared.
        std::erase_if(tree, [](const auto& entry) { return entry.first.rfind("Veltro", 0) == 0; });
        return tree;
    }
};

TEST_F(PackagerArchiveTest, ArchivesAreListedBesidePackagesAndASelectionOfBothInstalls) {
    writeArchive(packages / "Fleet Mod.zip", ArchiveFormat::Zip, fleetMod());
    writeArchive(packages / "hulls.7Z", ArchiveFormat::SevenZip, {{"Hulls/data/Models/Hull.nif", "hull"}});
    writeArchive(packages / "Skins.tar.xz", ArchiveFormat::TarXz, {{"data/skin.tga", "skin"}});
    // A .RAR is listed by its name. Skins.tar.xz and notes.txt are not listed at all.
    writeFile(packages / "Bridge.RAR", "listed by its name, never opened here");
    writeFile(packages / "Galaxy.Veltro", packageText({{"\\scripts\\Galaxy.py", "galaxy"}}));
    writeFile(packages / "notes.txt", "not a mod");
    start();
    PackagerScreen* screen = openFromMenu();
    // Ordered without regard to case, so "hulls.7Z" comes after "Galaxy.Veltro".
    EXPECT_EQ(listed(screen), (QStringList{"Bridge.RAR", "Fleet Mod.zip", "Galaxy.Veltro", "hulls.7Z"}));

    // Skins is not selectable, so its skin.tga is never installed.
    select(screen, {"Fleet Mod.zip", "Galaxy.Veltro", "hulls.7Z"});
    const std::int64_t zipBytes = static_cast<std::int64_t>(fs::file_size(packages / "Fleet Mod.zip"));
    // The bar as it stood at each step of the zip's install (the next source's panel starts at 1
    // of 1 before it names its file), and at its question.
    std::vector<std::pair<int, int>> zipBar;
    // Records the bar only while the label names the zip and the maximum is above 1. That skips
    // the next source's 1-of-1 start before it names its file.
    QObject::connect(screen->veltroProgress(), &QProgressBar::valueChanged, screen, [&](int value) {
        const int maximum = screen->veltroProgress()->maximum();
        if (screen->lblFile()->text().endsWith(QStringLiteral("Fleet Mod.zip")) && maximum > 1) zipBar.emplace_back(value, maximum);
    });
    std::pair<int, int> barAtQuestion;
    shell->services.onAsk = [&](const std::string&) {
        barAtQuestion = {screen->veltroProgress()->value(), screen->veltroProgress()->maximum()};
    };
    shell->services.answers = {"Yes"};

    const auto summary = screen->installSelectedPackages();

    EXPECT_EQ(shell->services.asked, (std::vector<std::string>{"\\scripts\\Bridge\\BridgeHandlers.py already exists!!!  Would you like to Overwrite it with the one from \"Fleet Mod\"???"}));
    // On failure, prints everything said, which holds the cause.
    ASSERT_TRUE(summary.everythingInstalled()) << testing::PrintToString(shell->services.said);
    // Byte for byte, the readme left out; the package's file gets its CR LF as always.
    EXPECT_EQ(readFile(game / "scripts" / "Bridge" / "BridgeHandlers.py"), "# the mod's bridge\n");
    EXPECT_EQ(readFile(game / "scripts" / "Custom" / "FleetMod" / "__init__.py"), "");
    EXPECT_EQ(readFile(game / "data" / "Models" / "Fleet.nif"), kModel);
    EXPECT_EQ(readFile(game / "data" / "Models" / "Hull.nif"), "hull");
    EXPECT_EQ(readFile(game / "scripts" / "Galaxy.py"), "galaxy\r\n");
    EXPECT_FALSE(fs::exists(game / "Readme.txt"));
    EXPECT_FALSE(fs::exists(game / "data" / "skin.tga"));
    // The zip's readme is reported as left out.
    EXPECT_EQ(summary.packages[0].leftOut, (std::vector<std::string>{"Readme.txt"}));
    EXPECT_EQ(saidOfKind("Information"), (std::vector<std::string>{"Veltro \"Fleet Mod\" has been installed into your Game!",
                                                                   "Veltro \"Galaxy\" has been installed into your Game!",
                                                                   "Veltro \"hulls\" has been installed into your Game!"}));
    // One CommandBeep for each of the three installs.
    EXPECT_EQ(shell->services.soundsNamed("CommandBeep.wav"), 3);

    // The zip's bar runs over its bytes twice, its list then its files, and never back.
    EXPECT_EQ(barAtQuestion.second, 2 * zipBytes);
    // At the question the listing pass is done, so the bar stands at no less than one zip's size.
    EXPECT_GE(barAtQuestion.first, zipBytes);
    ASSERT_FALSE(zipBar.empty());
    // Each recorded value is at least the one before, so the bar never goes back.
    for (std::size_t i = 1; i < zipBar.size(); ++i) EXPECT_GE(zipBar[i].first, zipBar[i - 1].first) << i;
    EXPECT_EQ(zipBar.back(), std::make_pair(static_cast<int>(2 * zipBytes), static_cast<int>(2 * zipBytes)));
    EXPECT_FALSE(screen->fraProgress()->isVisible());
}

// Answers the assistant's input boxes in order once each is armed, noting what each asked and
// whether it offered "Yes to All".
struct InputBoxAnswerer {
    // On each modal, if the assistant's input box is shown and replies remain, waits up to 30 s of
    // the shell's clock for Yes to arm. It notes the question and whether "Yes to All" was shown,
    // then clicks Yes for a "Yes" reply and No for any other. Boxes shown after the replies run
    // out are left unanswered.
    InputBoxAnswerer(Shell& shell, std::deque<QString> replies)
        : watcher([this, &shell, replies = std::move(replies)](QWidget*) mutable {
              ui::frmChompa_InputBox* box = shell.assistant->inputBox();
              if (!box || !box->isVisible() || replies.empty()) return;
              const std::int64_t shown = shell.clockMs;
              while (!box->cmdYes()->isEnabled() && shell.clockMs - shown < 30000) shell.advance(40);
              questions.push_back(box->lblInput()->text().toStdString());
              offeredAll.push_back(box->cmdAll()->isVisible());
              QPushButton* button = replies.front() == "Yes" ? box->cmdYes() : box->cmdNo();
              replies.pop_front();
              QTest::mouseClick(button, Qt::LeftButton);
          }) {}
    std::vector<std::string> questions;
    std::vector<bool> offeredAll;
    ModalWatcher watcher;
};

// The question the variant list must show for bridgePack's two options.
const std::string kWhichVariant = "Archive \"Bridge Pack\" holds 2 variants of the mod: \"Option A\" and \"Option B\".  "
                                  "Which one would you like to install???";

// When the variants' list opens: what it offers, then a click on `variant` and on Install, or
// Escape when there is none to choose.
struct VariantPicker {
    // Acts only on a VariantChoice modal. It records the question and the rows offered, then
    // presses Escape when no variant is given, or clicks the named row and Install. A name missing
    // from the list leaves the dialog without a click.
    explicit VariantPicker(std::optional<QString> variant) {
        whenModalOpens([this, variant](QWidget* modal) {
            auto* choice = qobject_cast<ui::VariantChoice*>(modal);
            if (choice == nullptr) return;
            question = choice->findChild<QLabel*>(QStringLiteral("lblQuestion"))->text().toStdString();
            for (int row = 0; row < choice->lstVariants()->count(); ++row) offered << choice->lstVariants()->item(row)->text();
            if (!variant) {
                QTest::keyClick(choice, Qt::Key_Escape);
                return;
            }
            QListWidget* list = choice->lstVariants();
            const auto items = list->findItems(*variant, Qt::MatchExactly);
            if (items.size() != 1) return;
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(items.front()).center());
            QTest::mouseClick(choice->cmdInstall(), Qt::LeftButton);
        });
    }
    std::string question;
    QStringList offered;
};

TEST_F(PackagerArchiveTest, TheAssistantAsksWhichVariantNamingThemAndTheChosenOneInstalls) {
    writeArchive(packages / "Bridge Pack.7z", ArchiveFormat::SevenZip, bridgePack());
    start({}, true);
    // The clock is moved 10 s before the screen opens, as in the other real-assistant test.
    shell->advance(10000);
    PackagerScreen* screen = openFromMenu();
    select(screen, {"Bridge Pack.7z"});
    // One list of the variants; the overwrite question comes after.
    VariantPicker picker(QStringLiteral("Option B"));
    InputBoxAnswerer answerer(*shell, {"Yes"});

    const auto summary = screen->installSelectedPackages();

    EXPECT_EQ(picker.question, kWhichVariant);
    EXPECT_EQ(picker.offered, (QStringList{"Option A", "Option B"}));
    EXPECT_EQ(answerer.questions,
              (std::vector<std::string>{"\\scripts\\Bridge\\BridgeHandlers.py already exists!!!  Would you like to Overwrite it with the one from \"Bridge Pack\"???"}));
    // The overwrite question offered "Yes to All".
    EXPECT_EQ(answerer.offeredAll, (std::vector<bool>{true}));
    ASSERT_TRUE(summary.everythingInstalled()) << testing::PrintToString(shell->services.said);
    EXPECT_EQ(readFile(game / "scripts" / "Bridge" / "BridgeHandlers.py"), "# B\n");
    EXPECT_EQ(readFile(game / "data" / "b.tga"), "b");
    // The read-me and the option not chosen are left out, in archive order.
    EXPECT_EQ(summary.packages[0].leftOut,
              (std::vector<std::string>{"Bridge Pack/Read me first.txt", "Bridge Pack/Option A/scripts/Bridge/BridgeHandlers.py"}));
    EXPECT_EQ(saidOfKind("Information").back(), "Veltro \"Bridge Pack\" (variant \"Option B\") has been installed into your Game!");
}

TEST_F(PackagerArchiveTest, DecliningEveryVariantWritesNothing) {
    writeArchive(packages / "Bridge Pack.zip", ArchiveFormat::Zip, bridgePack());
    start();
    PackagerScreen* screen = openFromMenu();
    select(screen, {"Bridge Pack.zip"});
    // The game's files before the install, for comparison afterwards.
    const GameTree before = gameFiles();
    VariantPicker picker(std::nullopt);

    const auto summary = screen->installSelectedPackages();

    EXPECT_EQ(picker.question, kWhichVariant);
    EXPECT_FALSE(summary.everythingInstalled());
    const GameTree after = gameFiles();
    EXPECT_EQ(after, before) << treeDifference(before, after);
    // The player's own choice: said plainly, with no error and no command-line advice.
    EXPECT_TRUE(saidOfKind("Critical").empty());
    EXPECT_EQ(saidOfKind("Information"),
              (std::vector<std::string>{"None of the 2 variants of \"Bridge Pack\" was chosen, so nothing of it was installed."}));
    // The progress panel is hidden again after the declined choice.
    EXPECT_FALSE(screen->fraProgress()->isVisible());
}

TEST_F(PackagerArchiveTest, AnArchiveInstallIsShownInInstalledVeltrosAndUninstallsThere) {
    writeArchive(packages / "Fleet Mod.zip", ArchiveFormat::Zip, fleetMod());
    // Taken before the install, so the uninstall's end state can be compared with it.
    const GameTree before = gameFiles();
    start();
    shell->window->setInstalledVeltrosFactory(ui::openInstalledVeltrosOnGame);
    PackagerScreen* screen = openFromMenu();
    select(screen, {"Fleet Mod.zip"});
    shell->services.answers = {"Yes"};
    ASSERT_TRUE(screen->installSelectedPackages().everythingInstalled()) << testing::PrintToString(shell->services.said);
    // Leaves the packager so that the menu can open the installed list.
    screen->exitScreen();

    shell->window->mainMenu()->openInstalledVeltros();
    auto* installed = qobject_cast<ui::InstalledVeltrosScreen*>(shell->window->installedVeltros());
    ASSERT_NE(installed, nullptr);
    ASSERT_EQ(rows(installed->lstInstalled()), QStringList{"Fleet Mod"});
    // Selected through the list's own call; the details follow the current row.
    installed->lstInstalled()->setCurrentRow(0);
    // Only the files written are listed, as game paths; the readme is not among them.
    EXPECT_EQ(rows(installed->lstFiles()), (QStringList{"\\scripts\\Custom\\FleetMod\\__init__.py",
                                                        "\\scripts\\Bridge\\BridgeHandlers.py", "\\data\\Models\\Fleet.nif"}));
    EXPECT_TRUE(installed->lblDate()->text().startsWith(QStringLiteral("Installed ")));

    shell->services.answers = {"Yes"};
    EXPECT_EQ(installed->uninstallSelected(), install::UninstallResult::Removed);
    EXPECT_EQ(shell->services.asked.back(), "Remove Veltro \"Fleet Mod\" from your Game?");
    EXPECT_EQ(saidOfKind("Information").back(), "Veltro \"Fleet Mod\" has been removed from your Game!");
    EXPECT_EQ(installed->lstInstalled()->count(), 0);
    const GameTree after = gameFiles();
    // Equal to the tree before the install, so the uninstall also put back the game's own bridge
    // script that the install overwrote.
    EXPECT_EQ(after, before) << treeDifference(before, after);
}

} // namespace
} // namespace veltro::test

#endif

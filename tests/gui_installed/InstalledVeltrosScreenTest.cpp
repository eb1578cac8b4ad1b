/*
 * Drives InstalledVeltrosScreen through a started Shell whose window builds the screen over a
 * FakeInstalledVeltros, so listing, selecting, uninstalling, switching and profiles act on
 * packages the test sets and inspects in memory. The fixture installs two packages: Scout, with
 * two files and a ship, and Starfield, with one file and a variant. Tests open the screen from the
 * main menu's lblInstalled entry as a player would, and queue answers in the shell's services
 * before the click that asks. They then read back the sounds, questions and messages those
 * services recorded. The last test uses the real on-game factory against a game folder with
 * nothing installed.
 */
#include "gui_support/ShellFixture.h"
#include "gui_support/UrlRecorder.h"
#include "support/FakeInstalledVeltros.h"

#include "app/ui/MainMenuScreen.h"
#include "effects/HoverHighlight.h"
#include "effects/SoundFlags.h"
#include "install/ui/InstalledVeltrosScreen.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QDesktopServices>
#include <QListWidget>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace veltro::test {
namespace {

using install::UninstallResult;
using ui::InstalledVeltrosScreen;
namespace fs = std::filesystem;

// Order matters in SetUp: packages go into the fake first and the factory is set next, so the
// screen built when the menu opens already lists both.
struct InstalledVeltrosTest : ::testing::Test {
    FakeInstalledVeltros game;
    std::unique_ptr<Shell> shell;

    void SetUp() override {
        // Each timestamp is an ISO UTC string; the screen turns it into the "Installed ... UTC"
        // line checked below.
        game.packages.push_back(installedPackage("Scout", "2026-12-13T04:10:00Z",
                                                 {"\\scripts\\Custom\\Ships\\Scout.py", "\\data\\Icons\\Scout.tga"},
                                                 {"Scout"}));
        game.packages.push_back(installedPackage("Starfield", "2026-12-12T21:05:00Z", {"\\data\\stars.tga"}));
        // Only Starfield has a variant, so only its date line gains ", variant Night Sky".
        game.packages.back().variant = "Night Sky";
        shell = std::make_unique<Shell>(makeProgramFolder());
        shell->services.game = makeGameFolder().string();
        // Called each time the menu opens the screen. It captures the fixture, so the screen's
        // services wrap this shell's services, its program folder and the fake game.
        shell->window->setInstalledVeltrosFactory([this](ui::MainWindow& window) {
            return new InstalledVeltrosScreen(window, std::make_unique<ui::ShellInstalledVeltrosServices>(
                                                          shell->services, shell->programFolder.string(), game));
        });
        // An ASSERT in SetUp ends the test before its body runs if the shell does not start
        // completely.
        ASSERT_EQ(shell->start(), app::StartOutcome::Completed);
    }

    ui::MainMenuScreen* menu() const { return shell->window->mainMenu(); }
    InstalledVeltrosScreen* screen() const {
        return qobject_cast<InstalledVeltrosScreen*>(shell->window->installedVeltros());
    }
    // Opens through a click on the menu entry rather than a direct call, so the entry's own
    // handler runs: its sound, its disabling and the title change.
    InstalledVeltrosScreen* openFromMenu() {
        clickOn(menu()->control(QStringLiteral("lblInstalled")));
        return screen();
    }
    // As a player picks one: a click on its row.
    void select(InstalledVeltrosScreen* s, const QString& name) {
        // Requires exactly one exact match, so a misspelt or duplicated name fails here instead of
        // clicking some other row.
        const auto items = s->lstInstalled()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        QListWidget* list = s->lstInstalled();
        // Clicks the row's centre in the list's viewport. The check after it makes sure the screen
        // took the click as a selection, not just a moved focus.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(items.front()).center());
        ASSERT_EQ(s->selectedName(), name.toStdString());
    }
    void clickUninstall(InstalledVeltrosScreen* s) { clickOn(s->findChild<QLabel*>(QStringLiteral("lblUninstall"))); }
};

TEST_F(InstalledVeltrosTest, TheMenuEntryOpensTheScreenDisablingItselfAndExitRestoresIt) {
    // Cleared so that front() is the sound played by opening the screen, not one left over from
    // startup.
    shell->services.sounds.clear();
    InstalledVeltrosScreen* s = openFromMenu();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(shell->services.sounds.front(),
              std::make_pair(std::string("Execute.wav"), std::uint32_t(effects::SND_ASYNC | effects::SND_FILENAME)));
    EXPECT_TRUE(menu()->isEnabled());
    EXPECT_FALSE(menu()->control(QStringLiteral("lblInstalled"))->isEnabled());
    EXPECT_EQ(menu()->title(), "Installed");
    EXPECT_EQ(shell->window->statusText(), "Remove an installed Veltro here...");
    // The rows come in the fake's order; Starfield stays second.
    EXPECT_EQ(rows(s->lstInstalled()), (QStringList{"Scout", "Starfield"}));

    // It unrolls downwards like the other screens.
    const int start = s->height();
    // Forty ticks are enough for the unroll to finish. The checks after it require that the
    // animation stopped and its timer went idle, not just that the screen grew.
    for (int i = 0; i < 40; ++i) s->loadTick();
    EXPECT_GT(s->height(), start);
    EXPECT_FALSE(s->unroll().running);
    EXPECT_FALSE(s->loadTimer()->isActive());

    clickOn(s->findChild<QLabel*>(QStringLiteral("lblExit")));
    EXPECT_EQ(shell->services.sounds.back(),
              std::make_pair(std::string("Click.wav"),
                             std::uint32_t(effects::SND_ASYNC | effects::SND_NOSTOP | effects::SND_FILENAME)));
    // After exit the window no longer holds the screen, so the lookup gives null.
    EXPECT_EQ(screen(), nullptr);
    EXPECT_EQ(shell->window->statusText(), "Standing By...");
    EXPECT_TRUE(menu()->isEnabled());
    EXPECT_TRUE(menu()->control(QStringLiteral("lblInstalled"))->isEnabled());
    EXPECT_EQ(menu()->title(), "Main Menu");
    // Leaving the screen uninstalls nothing.
    EXPECT_TRUE(game.uninstalled.empty());
}

TEST_F(InstalledVeltrosTest, SelectingAPackageShowsItsFilesShipsAndDate) {
    InstalledVeltrosScreen* s = openFromMenu();
    ASSERT_NE(s, nullptr);
    // Before any selection the files list and the date line are both empty.
    EXPECT_TRUE(rows(s->lstFiles()).isEmpty());
    EXPECT_TRUE(s->lblDate()->text().isEmpty());

    select(s, "Scout");
    EXPECT_EQ(rows(s->lstFiles()),
              (QStringList{"\\scripts\\Custom\\Ships\\Scout.py", "\\data\\Icons\\Scout.tga"}));
    EXPECT_EQ(rows(s->lstShips()), QStringList{"Scout"});
    EXPECT_EQ(s->lblDate()->text(), "Installed 2026-12-13 04:10 UTC");

    // Starfield has no ships, so the ships list is emptied rather than left showing Scout's.
    select(s, "Starfield");
    EXPECT_EQ(rows(s->lstFiles()), QStringList{"\\data\\stars.tga"});
    EXPECT_EQ(s->lblDate()->text(), "Installed 2026-12-12 21:05 UTC, variant Night Sky");
    EXPECT_TRUE(rows(s->lstShips()).isEmpty());

    // The arrow keys show the same.
    QTest::keyClick(s->lstInstalled(), Qt::Key_Up);
    EXPECT_EQ(s->selectedName(), "Scout");
    EXPECT_EQ(rows(s->lstShips()), QStringList{"Scout"});
    EXPECT_EQ(s->lblDate()->text(), "Installed 2026-12-13 04:10 UTC");
}

// A mod's readme is kept with its install; Read Me opens it with the system's opener, and is
// off for a Veltro that kept none.
TEST_F(InstalledVeltrosTest, ReadMeOpensTheSelectedVeltrosReadme) {
    // The readme is found among several files by its place under Veltro\docs\<package name>. The
    // last check shows that the screen resolves that relative path against the game folder.
    game.packages.push_back(installedPackage("Fleet Mod", "2026-12-14T10:00:00Z",
                                             {"\\Veltro\\docs\\Fleet Mod\\Shot.png", "\\Veltro\\docs\\Fleet Mod\\ReadMe.txt",
                                              "\\scripts\\fleet.py"}));
    UrlRecorder opened;
    // Sends every file URL to the recorder's open slot, so nothing is launched. The handler is
    // removed right after the click, so no later code in the run reaches the recorder.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    InstalledVeltrosScreen* s = openFromMenu();
    ASSERT_NE(s, nullptr);
    // Nothing selected: Read Me starts off.
    EXPECT_FALSE(s->cmdReadMe()->isEnabled());

    select(s, "Scout");
    // Scout kept no readme, so selecting it leaves the button off.
    EXPECT_FALSE(s->cmdReadMe()->isEnabled());
    select(s, "Fleet Mod");
    ASSERT_TRUE(s->cmdReadMe()->isEnabled());
    QTest::mouseClick(s->cmdReadMe(), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(opened.urls.size(), 1u);
    EXPECT_EQ(fs::path(opened.urls.front().toLocalFile().toStdString()),
              fs::path(shell->services.game) / "Veltro" / "docs" / "Fleet Mod" / "ReadMe.txt");
}

TEST_F(InstalledVeltrosTest, UninstallAsksAndOnYesRemovesThePackageAndSaysSo) {
    InstalledVeltrosScreen* s = openFromMenu();
    select(s, "Scout");
    // Answers are used in order, one for each question the screen asks.
    shell->services.answers = {"Yes"};
    // Cleared so that said holds only what the uninstall reports.
    shell->services.said.clear();

    clickUninstall(s);

    EXPECT_EQ(shell->services.asked, std::vector<std::string>{"Remove Veltro \"Scout\" from your Game?"});
    // Only the selected package is passed to the fake, once.
    EXPECT_EQ(game.uninstalled, (std::vector<std::pair<std::string, bool>>{{"Scout", false}}));
    EXPECT_EQ(shell->services.said, (std::vector<std::pair<std::string, std::string>>{
                                        {"Veltro \"Scout\" has been removed from your Game!", "Information"}}));
    // The list is read again: the package is gone and nothing is selected.
    EXPECT_EQ(rows(s->lstInstalled()), QStringList{"Starfield"});
    EXPECT_TRUE(rows(s->lstFiles()).isEmpty());
    EXPECT_EQ(s->selectedName(), "");
}

// Off and on again with the screen's switch: a click on the row, a click on the button; the row,
// the state line and the caption follow, and the assistant says each result.
TEST_F(InstalledVeltrosTest, TheSwitchDisablesAndEnablesTheSelectedVeltroAndShowsItsState) {
    InstalledVeltrosScreen* s = openFromMenu();
    // The switch stays off until a Veltro is selected.
    EXPECT_FALSE(s->cmdSwitch()->isEnabled());
    select(s, "Scout");
    ASSERT_TRUE(s->cmdSwitch()->isEnabled());
    EXPECT_EQ(s->cmdSwitch()->text(), "Disable Veltro");
    shell->services.said.clear();
    shell->services.sounds.clear();

    // Clicks the button's centre so the press and release both land inside it.
    QTest::mouseClick(s->cmdSwitch(), Qt::LeftButton, Qt::NoModifier, s->cmdSwitch()->rect().center());

    // The fake records a disable as the name with a leading "-", and an enable with a leading "+".
    EXPECT_EQ(game.switched, std::vector<std::string>{"-Scout"});
    EXPECT_EQ(shell->services.said, (std::vector<std::pair<std::string, std::string>>{
                                        {"Veltro \"Scout\" has been disabled; its files are kept to enable it again.", "Information"}}));
    // The click sound comes first, before anything the switch itself plays.
    EXPECT_EQ(shell->services.sounds.front().first, "Click.wav");
    // Still selected, shown as out of the game.
    ASSERT_EQ(s->selectedName(), "Scout");
    // The row stays selected but is drawn in the disabled colour.
    EXPECT_EQ(s->lstInstalled()->currentItem()->foreground().color(), QColor::fromRgb(ui::kDisabledRowColour));
    // The kept size is appended to the date line; printing the text on failure shows what the
    // screen wrote instead.
    EXPECT_TRUE(s->lblDate()->text().endsWith("; disabled, its files kept (2.0 KB)")) << s->lblDate()->text().toStdString();
    EXPECT_EQ(s->cmdSwitch()->text(), "Enable Veltro");
    // A disabled Veltro offers no Read Me, even while it stays selected.
    EXPECT_FALSE(s->cmdReadMe()->isEnabled());

    shell->services.said.clear();
    QTest::mouseClick(s->cmdSwitch(), Qt::LeftButton, Qt::NoModifier, s->cmdSwitch()->rect().center());
    EXPECT_EQ(game.switched, (std::vector<std::string>{"-Scout", "+Scout"}));
    EXPECT_EQ(shell->services.said, (std::vector<std::pair<std::string, std::string>>{
                                        {"Veltro \"Scout\" has been enabled again!", "Information"}}));
    EXPECT_EQ(s->cmdSwitch()->text(), "Disable Veltro");
    EXPECT_FALSE(s->lblDate()->text().contains("disabled"));

    // A switch that fails says why, and the Veltro stays as it was.
    game.failWith = "Veltro \"Scout\" was not disabled: what it wrote cannot be kept.";
    shell->services.said.clear();
    QTest::mouseClick(s->cmdSwitch(), Qt::LeftButton, Qt::NoModifier, s->cmdSwitch()->rect().center());
    EXPECT_EQ(shell->services.said, (std::vector<std::pair<std::string, std::string>>{{*game.failWith, "Critical"}}));
    // The caption stays "Disable Veltro", so the failed switch left Scout enabled.
    EXPECT_EQ(s->cmdSwitch()->text(), "Disable Veltro");
}

// A profile typed into the box and saved, then "none" typed and used, as a player does with the
// keyboard and the mouse; each result said, the box's list read again.
TEST_F(InstalledVeltrosTest, AProfileIsSavedAndUsedFromTheScreen) {
    InstalledVeltrosScreen* s = openFromMenu();
    // Before any profile is saved the box holds only "none".
    EXPECT_EQ(s->cboProfile()->count(), 1);
    EXPECT_EQ(s->cboProfile()->itemText(0), "none");
    // Types as a player would: a click to focus the box's line edit, Ctrl+A and Delete to clear
    // it, then the keys. Empty text leaves the box cleared.
    const auto type = [&](const QString& text) {
        QTest::mouseClick(s->cboProfile()->lineEdit(), Qt::LeftButton);
        QTest::keyClick(s->cboProfile()->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(s->cboProfile()->lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(s->cboProfile()->lineEdit(), text);
    };
    shell->services.said.clear();
    type("Match");
    QTest::mouseClick(s->cmdSaveProfile(), Qt::LeftButton, Qt::NoModifier, s->cmdSaveProfile()->rect().center());
    EXPECT_EQ(game.savedProfiles, std::vector<std::string>{"Match"});
    EXPECT_EQ(shell->services.said, (std::vector<std::pair<std::string, std::string>>{
                                        {"The profile \"Match\" keeps the Veltros enabled now.", "Information"}}));
    // The box's list is read again after the save, so the new profile makes two entries.
    EXPECT_EQ(s->cboProfile()->count(), 2);

    shell->services.said.clear();
    type("none");
    QTest::mouseClick(s->cmdUseProfile(), Qt::LeftButton, Qt::NoModifier, s->cmdUseProfile()->rect().center());
    EXPECT_EQ(game.usedProfiles, std::vector<std::string>{"none"});
    EXPECT_EQ(shell->services.said, (std::vector<std::pair<std::string, std::string>>{
                                        {"The game now has the Veltros of the profile \"none\".", "Information"}}));

    // Nothing typed: said what to do, nothing saved.
    shell->services.said.clear();
    // An empty name saves nothing and tells the player what to do instead.
    type("");
    QTest::mouseClick(s->cmdSaveProfile(), Qt::LeftButton, Qt::NoModifier, s->cmdSaveProfile()->rect().center());
    EXPECT_EQ(game.savedProfiles.size(), 1u);
    EXPECT_EQ(shell->services.said, (std::vector<std::pair<std::string, std::string>>{
                                        {"Type a name for the profile first.", "Information"}}));
}

TEST_F(InstalledVeltrosTest, UninstallAnsweredNoOrWithNothingSelectedRemovesNothing) {
    InstalledVeltrosScreen* s = openFromMenu();

    // With nothing selected, Uninstall returns before asking anything.
    clickUninstall(s);  // nothing selected
    EXPECT_TRUE(shell->services.asked.empty());

    select(s, "Starfield");
    // "No" is the only queued answer, so the question below is asked once and declined.
    shell->services.answers = {"No"};
    clickUninstall(s);
    EXPECT_EQ(shell->services.asked, std::vector<std::string>{"Remove Veltro \"Starfield\" from your Game?"});

    EXPECT_TRUE(game.uninstalled.empty());
    EXPECT_EQ(rows(s->lstInstalled()), (QStringList{"Scout", "Starfield"}));
    // Declining keeps both the list and the selection.
    EXPECT_EQ(s->selectedName(), "Starfield");
}

TEST_F(InstalledVeltrosTest, AnUninstallThatKeptChangedFilesOrFailedIsToldWithItsKind) {
    InstalledVeltrosScreen* s = openFromMenu();
    select(s, "Scout");
    // Makes the fake report an uninstall that kept one changed file at this path. The screen must
    // report that result and name the kept file.
    game.outcome = install::UninstallOutcome{true, {{"C:\\Game\\scripts\\Custom\\Ships\\Scout.py", ""}}, {}, {}, false, {}};
    shell->services.answers = {"Yes"};
    shell->services.said.clear();
    EXPECT_EQ(s->uninstallSelected(), UninstallResult::RemovedKeepingChanges);
    // Two messages come: the second, a Warning, names the kept file.
    ASSERT_EQ(shell->services.said.size(), 2u);
    EXPECT_EQ(shell->services.said[1].second, "Warning");
    EXPECT_NE(shell->services.said[1].first.find("C:\\Game\\scripts\\Custom\\Ships\\Scout.py"), std::string::npos);

    select(s, "Starfield");
    // Clearing the outcome lets failWith decide the next uninstall.
    game.outcome.reset();
    game.failWith = "The game folder cannot be locked.";
    shell->services.answers = {"Yes"};
    shell->services.said.clear();
    EXPECT_EQ(s->uninstallSelected(), UninstallResult::Failed);
    ASSERT_EQ(shell->services.said.size(), 1u);
    EXPECT_EQ(shell->services.said[0].second, "Critical");
    // Scout, removed above, stays gone, and the failed uninstall keeps Starfield.
    EXPECT_EQ(rows(s->lstInstalled()), QStringList{"Starfield"});
}

TEST_F(InstalledVeltrosTest, CommandsLightUnderThePointerAsTheInstallersDo) {
    InstalledVeltrosScreen* s = openFromMenu();
    auto* uninstall = s->findChild<QLabel*>(QStringLiteral("lblUninstall"));
    // The count is taken as a baseline, because opening the screen may already have played beeps.
    const int beeps = shell->services.soundsNamed("OverBeep.wav");

    // Two moves over the same label light it and beep once; staying over it must not beep again.
    moveOver(uninstall);
    moveOver(uninstall);
    EXPECT_EQ(ui::ScreenFrame::textColour(uninstall), QColor::fromRgb(effects::kCaptionLitCommand));
    EXPECT_EQ(shell->services.soundsNamed("OverBeep.wav"), beeps + 1);

    // Moving onto the command border puts the caption back to black.
    moveOver(s->findChild<QLabel*>(QStringLiteral("imgCommandBorder0")));
    EXPECT_EQ(ui::ScreenFrame::textColour(uninstall), QColor(Qt::black));
}

TEST_F(InstalledVeltrosTest, TheMenuEntryLightsLikeTheOtherEntries) {
    QLabel* entry = menu()->control(QStringLiteral("lblInstalled"));
    moveOver(entry);
    EXPECT_EQ(ui::ScreenFrame::textColour(entry), QColor::fromRgb(effects::kCaptionLitMainMenu));
    moveOver(menu()->control(QStringLiteral("imgMenuBorders")));
    EXPECT_EQ(ui::ScreenFrame::textColour(entry), QColor(Qt::black));
}

// Uses the real on-game factory over a game folder with nothing installed. The list is empty, the
// date line says so, and Uninstall reports NothingSelected without asking.
TEST(InstalledVeltrosOnGame, AGameWithNothingInstalledShowsAnEmptyList) {
    Shell shell(makeProgramFolder());
    shell.services.game = makeGameFolder().string();
    shell.window->setInstalledVeltrosFactory(ui::openInstalledVeltrosOnGame);
    ASSERT_EQ(shell.start(), app::StartOutcome::Completed);

    // Opened by the menu's own call, without a click, since only the screen's contents are checked
    // here.
    shell.window->mainMenu()->openInstalledVeltros();
    auto* s = qobject_cast<InstalledVeltrosScreen*>(shell.window->installedVeltros());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->lstInstalled()->count(), 0);
    EXPECT_EQ(s->lblDate()->text(), "No Veltro is installed");
    EXPECT_EQ(s->uninstallSelected(), UninstallResult::NothingSelected);
}

} // namespace
} // namespace veltro::test

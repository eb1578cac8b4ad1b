/*
 * Drives the installer's main window end to end through a Shell fixture built on a scratch program
 * folder with recording services, then checks what it logs, says, writes and plays. The tests
 * cover start-up with and without the assistant, missing core pictures, a package on the command
 * line and rollback of a cut-short install. They also cover the menu and its screens, scaling to
 * the window's size, saving and loading options, the exit paths, hover lighting, animated panels,
 * Help and About, and the status bar. Most tests call shell.start() first, act through named
 * controls, and tick timers by hand instead of waiting on them.
 */
#include "gui_support/ShellFixture.h"
#include "install/ui/InstalledVeltrosScreen.h"
#include "support/FakeInstalledVeltros.h"

#include "app/Startup.h"
#include "app/SystemInfo.h"
#include "app/ui/HelpAboutWindows.h"
#include "app/ui/MainMenuScreen.h"
#include "app/ui/MessagesWindow.h"
#include "app/ui/OptionsScreen.h"
#include "app/ui/ProgramServices.h"
#include "app/ui/Twips.h"
#include "effects/HoverHighlight.h"
#include "effects/SoundFlags.h"
#include "platform/ContentHash.h"
#include "platform/NativePath.h"
#include "support/TestEnvironment.h"
#include "support/WinePrefix.h"

#include <QDir>
#include <QEnterEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace veltro;
using namespace veltro::test;
using ui::ScreenFrame;

namespace {

// The exact text said when Save finds that the chosen folder is not a game folder; it is compared
// whole, so any change to the wording must be made here too.
const std::string kNotValid = "This is not a Valid Bridge Commander Folder to edit!!!";

// Reads a control's caption colour through ScreenFrame's own helper, so comparisons see the colour
// the hover code set.
QColor caption(ScreenFrame* screen, const char* name) {
    return ScreenFrame::textColour(screen->control(QString::fromLatin1(name)));
}

// Samples pixel (2,2) of the indexed control's pixmap, which is enough to tell the normal face,
// the lit white face or a skin colour apart; the control must already hold a pixmap.
QRgb faceColour(ScreenFrame* screen, int index, const char* name = "imgButton") {
    return screen->control(QString::fromLatin1(name), index)->pixmap().toImage().pixel(2, 2);
}

} // namespace

TEST(Start, WithoutTheAssistantShowsTheMenuAndStandsBy) {
    Shell shell(makeProgramFolder());
    ASSERT_EQ(shell.start(), app::StartOutcome::Completed);
    auto& w = *shell.window;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Veltro Installer (BETA v1.3)"));
    ASSERT_NE(w.mainMenu(), nullptr);
    EXPECT_TRUE(w.mainMenu()->isVisible());
    EXPECT_EQ(w.statusText(), QStringLiteral("Standing By..."));
    // Without the assistant nothing is started for it and nothing is said, yet the start-up sound
    // still plays once.
    EXPECT_EQ(shell.services.count("chompaStart"), 0);
    EXPECT_TRUE(shell.services.said.empty());
    EXPECT_EQ(shell.services.soundsNamed("SystemsOnline.wav"), 1);
    // The file type is registered once on each start.
    EXPECT_EQ(shell.services.count("registerFileType"), 1);
    EXPECT_EQ(w.size(), QSize(ui::px(9630), ui::px(7500)));
    // The skin is on the menu: a face of the button bitmap.
    EXPECT_EQ(faceColour(w.mainMenu(), 2), QColor(0xFF, 0x99, 0x00).rgb());
    EXPECT_FALSE(w.windowIcon().isNull());
    EXPECT_FALSE(w.timePanel()->text().isEmpty());
    EXPECT_FALSE(w.datePanel()->text().isEmpty());
    // Both timers run once start returns; the buffer's 2000 ms period is the step that later tests
    // advance by.
    EXPECT_TRUE(w.msgTimer()->isActive());
    EXPECT_TRUE(w.timerBuffer()->isActive());
    EXPECT_EQ(w.timerBuffer()->interval(), 2000);
}

TEST(Start, WithTheAssistantStartsItAndGreets) {
    Shell shell(makeProgramFolder());
    shell.services.assistant = true;
    ASSERT_EQ(shell.start(), app::StartOutcome::Completed);
    const auto& log = shell.services.log;
    // Finds the assistant's start in the log; the greeting must be the very next entry, so nothing
    // else may be logged between the two.
    const auto start = std::find(log.begin(), log.end(), "chompaStart");
    ASSERT_NE(start, log.end());
    EXPECT_EQ(*(start + 1), "say Hi There I'm Chompa!!!  I will help you with this Program!");
    // said holds pairs of text and kind; the greeting is said as Information.
    EXPECT_EQ(shell.services.said[0].second, "Information");
}

TEST(Start, MissingCorePictureSaysSoAndEndsWithoutTouchingAnything) {
    // The named picture is left out of the program folder, which the load treats as missing core
    // files.
    Shell shell(makeProgramFolder({"LCARS_Main000.jpg"}));
    // load() is called directly instead of start() so the outcome of the load itself can be
    // compared.
    EXPECT_EQ(shell.window->load(), app::StartOutcome::EndedForMissingCoreFiles);
    ASSERT_EQ(shell.services.said.size(), 1u);
    EXPECT_EQ(shell.services.said[0].first,
              "Veltro is missing Core Files, please install the Full version of Veltro!!!");
    EXPECT_EQ(shell.services.said[0].second, "Critical");
    // Ending this early means the program ends at once, nothing is written, no game folder is
    // looked up and no menu is built.
    EXPECT_EQ(shell.endedAtOnce, 1);
    EXPECT_TRUE(shell.services.writes.empty());
    EXPECT_EQ(shell.services.count("lookUpGameFolder"), 0);
    EXPECT_EQ(shell.window->mainMenu(), nullptr);
}

TEST(Start, APackageOnTheCommandLineOpensTheInstallerOverTheMenu) {
    // The second argument acts as the command line; its path holds a space.
    Shell shell(makeProgramFolder(), {"/tmp/My Ships/Ship.Veltro"});
    QWidget* opened = nullptr;
    shell.window->setPackagerFactory([&](ui::MainWindow& w) {
        EXPECT_NE(w.mainMenu(), nullptr);  // the menu is there first
        opened = new QWidget(w.screenArea());
        return opened;
    });
    shell.start();
    // The argument is kept whole, wrapped in double quotes, so the space does not split it.
    EXPECT_EQ(shell.window->globals().CommandLine, "\"/tmp/My Ships/Ship.Veltro\"");
    EXPECT_NE(opened, nullptr);
}

TEST(MainMenu, OptionsDisablesItsOwnEntryAndItsExitRestoresIt) {
    Shell shell(makeProgramFolder());
    shell.start();
    auto* menu = shell.window->mainMenu();
    // Clicking Options disables the entry that opened it, retitles the menu, sets the status text
    // and plays Execute.wav once.
    clickOn(menu->control("lblOptions"));
    auto* options = shell.window->options();
    ASSERT_NE(options, nullptr);
    EXPECT_FALSE(menu->control("lblOptions")->isEnabled());
    EXPECT_EQ(menu->title(), QStringLiteral("Options"));
    EXPECT_EQ(shell.window->statusText(), QStringLiteral("Adjust your Veltro Installer Options here..."));
    EXPECT_EQ(shell.services.soundsNamed("Execute.wav"), 1);

    // The menu's other buttons still answer: Help opens over the options.
    QString opened;
    // Help opens modally, so the handler closes it as soon as it appears and the click can return.
    whenModalOpens([&](QWidget* modal) {
        opened = modal->objectName();
        modal->close();
    });
    clickOn(menu->control("lblHelp"));
    EXPECT_FALSE(opened.isEmpty());
    EXPECT_NE(shell.window->options(), nullptr);

    // The Options screen goes away only after posted events run, which is why events are processed
    // before it is checked.
    clickOn(options->control("lblExit"));
    QApplication::processEvents();
    EXPECT_EQ(shell.window->options(), nullptr);
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_TRUE(menu->control("lblOptions")->isEnabled());
    EXPECT_EQ(menu->title(), QStringLiteral("Main Menu"));
    EXPECT_EQ(shell.window->statusText(), QStringLiteral("Standing By..."));
    EXPECT_TRUE(shell.services.writes.empty());  // Exit stores nothing
    // The clicked entry stays lit until the pointer reaches the backdrop.
    EXPECT_TRUE(menu->hover().hoverActive());
}

TEST(MainMenu, OpenVeltroDisablesItsEntryAndTitlesTheMenu) {
    Shell shell(makeProgramFolder());
    shell.window->setPackagerFactory([](ui::MainWindow& w) { return new QWidget(w.screenArea()); });
    shell.start();
    auto* menu = shell.window->mainMenu();
    clickOn(menu->control("lblInstall"));
    EXPECT_NE(shell.window->packager(), nullptr);
    // Unlike Options, opening the packager leaves the menu enabled and turns off only its Install
    // entry.
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_FALSE(menu->control("lblInstall")->isEnabled());
    EXPECT_EQ(menu->title(), QStringLiteral("Veltro"));
}

// What was said stays to be read again from the status bar, with the file that keeps it too.
// The screens are drawn for one size; at any other the window shows them scaled to fit, keeping
// their shape and centred on black, screens opened while it is scaled too, and back at that size
// every control stands where it was drawn.
TEST(MainWindow, ScalesItsScreensToItsSizeKeepingTheirShape) {
    Shell shell(makeProgramFolder());
    shell.start();
    // The start size is the drawn size, and every scale below is measured against the screen area
    // at this size.
    ASSERT_EQ(shell.window->size(), QSize(ui::px(9630), ui::px(7500)));
    QWidget* area = shell.window->screenArea();
    const QSize drawn = area->size();
    // bar is the height the window adds outside the screen area; each resize adds it back so the
    // area gets exactly the case's room.
    const int bar = shell.window->height() - drawn.height();
    auto* menu = shell.window->mainMenu();
    QLabel* install = menu->control("lblInstall");
    const QRect installDrawn = install->geometry();
    const qreal fontDrawn = install->font().pointSizeF();
    // Options at the drawn size, to compare with Options opened at twice it.
    clickOn(menu->control("lblOptions"));
    ASSERT_NE(shell.window->options(), nullptr);
    const QRect optionsDrawn = shell.window->options()->geometry();
    const QRect folderListDrawn = shell.window->options()->findChild<QWidget*>(QStringLiteral("lstDir"))->geometry();
    // Escape closes Options; an ASSERT inside a lambda returns only from the lambda, so a failure
    // there does not stop the loop.
    const auto closeOptions = [&] {
        QTest::keyClick(shell.window.get(), Qt::Key_Escape);
        ASSERT_EQ(shell.window->options(), nullptr);
    };
    closeOptions();

    // Each case sets the room for the screens, the scale as the smaller of the width and height
    // ratios, and the offset that centres them. For 3w by 2h the height ratio 2 wins: the screens
    // become 2w wide and the spare w is split w/2 on each side. For w/2 by h the scale is 0.5, and
    // the height left over after lround(h*0.5) is split above and below.
    const struct {
        const char* what;
        QSize room;     // the screens' area
        double scale;
        QPoint offset;  // of the screens, centred
    } cases[] = {
        {"twice the size", drawn * 2, 2.0, {0, 0}},
        {"wider than the shape", QSize(drawn.width() * 3, drawn.height() * 2), 2.0, {drawn.width() / 2, 0}},
        {"taller than the shape", QSize(drawn.width() * 2, drawn.height() * 3), 2.0, {0, drawn.height() / 2}},
        {"half, as narrow as it may be", QSize(drawn.width() / 2, drawn.height()), 0.5,
         {0, (drawn.height() - static_cast<int>(std::lround(drawn.height() * 0.5))) / 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        shell.window->resize(c.room.width(), c.room.height() + bar);
        ASSERT_EQ(area->size(), c.room);
        // Rounds with lround, which rounds halves away from zero: at scale 0.5 a width of 101
        // becomes 51.
        const auto scaled = [&](int value) { return static_cast<int>(std::lround(value * c.scale)); };
        const auto expected = [&](const QRect& rect, QPoint offset) {
            return QRect(offset.x() + scaled(rect.x()), offset.y() + scaled(rect.y()), scaled(rect.width()), scaled(rect.height()));
        };
        // Controls scale about the menu's own origin, so no offset is added here; the menu itself
        // carries the centring offset.
        EXPECT_EQ(install->geometry(), expected(installDrawn, {}));
        EXPECT_DOUBLE_EQ(install->font().pointSizeF(), fontDrawn * c.scale);
        EXPECT_EQ(menu->geometry().topLeft(), c.offset);
        // A screen opened at this size, and clicked at its scaled place.
        clickOn(menu->control("lblOptions"));
        ASSERT_NE(shell.window->options(), nullptr);
        // Lets the newly opened screen settle before its geometry is read.
        QCoreApplication::processEvents();
        // Options is placed in the screen area, so its expected rectangle includes the centring
        // offset; its folder list sits inside Options, so that one does not.
        EXPECT_EQ(shell.window->options()->geometry(), expected(optionsDrawn, c.offset));
        EXPECT_EQ(shell.window->options()->findChild<QWidget*>(QStringLiteral("lstDir"))->geometry(), expected(folderListDrawn, {}));
        closeOptions();
    }
    // Back at the drawn size every control and font returns exactly to its drawn value, so no
    // rounding drift builds up across the cases.
    shell.window->resize(drawn.width(), drawn.height() + bar);
    EXPECT_EQ(install->geometry(), installDrawn);
    EXPECT_DOUBLE_EQ(install->font().pointSizeF(), fontDrawn);
    EXPECT_EQ(menu->geometry().topLeft(), QPoint(0, 0));
}

TEST(MainMenu, TheTopButtonsAndEscapeWorkFromEveryScreen) {
    Shell shell(makeProgramFolder());
    FakeInstalledVeltros game;
    // Builds the real installed-items screen over a fake list of installed items, wired to the
    // shell's services and program folder.
    shell.window->setInstalledVeltrosFactory([&](ui::MainWindow& window) {
        return new ui::InstalledVeltrosScreen(window, std::make_unique<ui::ShellInstalledVeltrosServices>(
                                                          shell.services, shell.programFolder.string(), game));
    });
    shell.start();
    auto* menu = shell.window->mainMenu();
    clickOn(menu->control("lblOptions"));
    ASSERT_NE(shell.window->options(), nullptr);

    // Choosing another screen from the menu closes the current one and re-enables that screen's
    // entry.
    clickOn(menu->control("lblInstalled"));
    EXPECT_EQ(shell.window->options(), nullptr);
    ASSERT_NE(shell.window->installedVeltros(), nullptr);
    EXPECT_TRUE(menu->control("lblOptions")->isEnabled());
    EXPECT_FALSE(menu->control("lblInstalled")->isEnabled());
    EXPECT_EQ(menu->title(), QStringLiteral("Installed"));

    clickOn(menu->control("lblOptions"));
    EXPECT_EQ(shell.window->installedVeltros(), nullptr);
    ASSERT_NE(shell.window->options(), nullptr);
    EXPECT_TRUE(menu->control("lblInstalled")->isEnabled());

    QWidget* focused = QApplication::focusWidget();
    // Escape goes to the focused widget if it lies inside the window, as a real key press would,
    // and otherwise to the window itself.
    QTest::keyClick(focused && shell.window->isAncestorOf(focused) ? focused : shell.window.get(), Qt::Key_Escape);
    EXPECT_EQ(shell.window->options(), nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("Main Menu"));
    EXPECT_TRUE(menu->control("lblOptions")->isEnabled());
    EXPECT_EQ(shell.window->statusText(), QStringLiteral("Standing By..."));
}

TEST(Options, SaveWithAnInvalidFolderSaysSoAndStoresNothing) {
    Shell shell(makeProgramFolder());
    shell.start();
    shell.window->showOptions();
    auto* options = shell.window->options();
    const auto notAGame = makeTempDir("notgame");
    // A fresh, empty temporary folder, which the game-folder lookup cannot accept.
    ASSERT_TRUE(options->lstDir()->setPath(QString::fromStdString(notAGame.string())));
    // The log length before Save, used to show that Save logged something.
    const auto before = shell.services.log.size();
    options->save();
    // The refusal is said as Critical with the exact text, and the screen stays open for another
    // try.
    EXPECT_EQ(shell.services.said.back(), std::make_pair(kNotValid, std::string("Critical")));
    EXPECT_TRUE(shell.services.writes.empty());
    EXPECT_EQ(shell.services.count("lookUpGameFolder"), 1);
    EXPECT_EQ(shell.window->options(), options);
    EXPECT_TRUE(options->isVisible());
    EXPECT_EQ(shell.services.soundsNamed("CommandBeep.wav"), 1);
    EXPECT_GT(shell.services.log.size(), before);
}

TEST(Options, SaveWithAValidFolderStoresEverythingAndStartsAgain) {
    Shell shell(makeProgramFolder());
    shell.start();
    auto* firstMenu = shell.window->mainMenu();
    shell.window->showOptions();
    auto* options = shell.window->options();
    const auto game = makeGameFolder();
    ASSERT_TRUE(options->lstDir()->setPath(QString::fromStdString(game.string())));
    options->chkChompaHelper()->setCheckState(Qt::Checked);
    options->chkSoundFX()->setCheckState(Qt::Unchecked);
    options->chkVideoFX()->setCheckState(Qt::Unchecked);
    // Clearing the log makes the first entries after Save the ones to compare.
    shell.services.log.clear();
    options->save();
    QApplication::processEvents();

    // Stored paths use native separators, so the expected text is converted the same way.
    const std::string folder = QDir::toNativeSeparators(QString::fromStdString(game.string())).toStdString();
    const auto& log = shell.services.log;
    // Settings first, then the new start for the new game, then the confirmation and nothing else.
    const std::vector<std::string> head(log.begin(), log.begin() + 5);
    // Four setting writes in form order, then the lookup that starts the run for the new game.
    const std::vector<std::string> expected = {
        "write GamePath=" + folder, "write ChompaHelper=1", "write SoundFX=0", "write VideoFX=0", "lookUpGameFolder"};
    EXPECT_EQ(head, expected);
    EXPECT_EQ(log.back(), "say Your Settings have been saved!");
    EXPECT_EQ(shell.services.said.size(), 1u);
    EXPECT_NE(std::find(log.begin(), log.end(), "checkPluginFramework"), log.end());
    EXPECT_EQ(shell.services.game, folder);
    // The recording services now hold the saved switches: assistant on, sound and video off.
    EXPECT_TRUE(shell.services.assistant);
    EXPECT_FALSE(shell.services.sound);
    EXPECT_FALSE(shell.services.video);
    EXPECT_EQ(shell.services.count("chompaStart"), 1);  // switched on: it comes at once, without the greeting
    EXPECT_NE(shell.window->mainMenu(), nullptr);
    // Saving reruns the start, which builds a new menu in place of the old one and closes Options.
    EXPECT_NE(shell.window->mainMenu(), firstMenu);
    EXPECT_EQ(shell.window->options(), nullptr);
    EXPECT_EQ(shell.window->statusText(), QStringLiteral("Standing By..."));
    // With video off the new menu shows its still picture and its panel does not run.
    EXPECT_FALSE(shell.window->mainMenu()->videoFxTimer()->isActive());
    EXPECT_FALSE(shell.window->mainMenu()->control("imgButton", 2)->pixmap().isNull());
}

// Unticked and saved, the assistant leaves at once; what is said then comes as a plain box.
TEST(Options, UntickingTheAssistantTakesItsWindowAwayAtOnce) {
    Shell shell(makeProgramFolder());
    const auto game = makeGameFolder();
    // The services already point at the game folder, so the start finds a game.
    shell.services.game = QDir::toNativeSeparators(QString::fromStdString(game.string())).toStdString();
    // Switches the shell to the real assistant, whose helper window the test can inspect.
    shell.useRealAssistant();
    shell.start();
    ASSERT_NE(shell.assistant->helperWindow(), nullptr);
    shell.window->showOptions();
    auto* options = shell.window->options();
    ASSERT_TRUE(options->lstDir()->setPath(QString::fromStdString(game.string())));
    options->chkChompaHelper()->setCheckState(Qt::Unchecked);
    QString boxText;
    // With the assistant gone, the confirmation comes as a message box; the handler is set up
    // before Save is clicked.
    whenModalOpens([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) boxText = box->text();
        modal->close();
    });
    clickOn(options->control("lblSave"));
    QApplication::processEvents();

    EXPECT_EQ(shell.assistant->helperWindow(), nullptr);
    EXPECT_EQ(boxText, QStringLiteral("Your Settings have been saved!"));
}

TEST(Options, LoadReadsTheSwitchesAndOpensTheGameFolder) {
    Shell shell(makeProgramFolder());
    const auto game = makeGameFolder();
    shell.services.game = game.string();
    // Stored values mix a plain 1, another non-zero number and text that is not a number.
    shell.services.settings = {{"ChompaHelper", "1"}, {"SoundFX", "2"}, {"VideoFX", "x"}};
    shell.services.assistant = true;
    shell.start();
    shell.window->showOptions();
    auto* options = shell.window->options();
    EXPECT_EQ(options->chkChompaHelper()->checkState(), Qt::Checked);
    // Read as the start reads them: any number but zero is on; a text that is no flag is
    // left as the box was made.
    EXPECT_EQ(options->chkSoundFX()->checkState(), Qt::Checked);
    EXPECT_EQ(options->chkVideoFX()->checkState(), Qt::Unchecked);
    EXPECT_EQ(options->lstDir()->path(), QString::fromStdString(game.string()));
    EXPECT_EQ(options->control("lblGameFolder")->toolTip(), QStringLiteral("Game folder: ") + QString::fromStdString(game.string()));
    EXPECT_EQ(shell.services.said.back().first, "Adjust your Veltro Installer Options here!!!");
    // The Options panel's animation starts at frame 90.
    EXPECT_EQ(options->panel()->videoFrame(), 90);
    // The screen unrolls downwards and settles at its full height.
    EXPECT_EQ(options->height(), 0);
    // Forty ticks are enough to reach the full height, and the timer stops itself once it gets
    // there.
    for (int i = 0; i < 40; ++i) options->loadTick();
    EXPECT_EQ(options->geometry(), ui::twipsRect(1180, 1740, 6900, 5065));
    EXPECT_FALSE(options->loadTimer()->isActive());
}

// With no game found the start says so in a player's words and offers Options, which name no
// folder and open where games are kept (no Wine prefix here: the home folder).
TEST(Options, AStartWithoutAGameExplainsItAndOptionsOpenAtHome) {
    Shell shell(makeProgramFolder());
    // An empty game path makes the start find no game.
    shell.services.game.clear();
    // The one queued answer, Yes, accepts the offer to open Options.
    shell.services.answers = {"Yes"};
    shell.start();
    // The message built for an empty folder name is said as Critical, and then the question
    // offering Options is asked.
    EXPECT_EQ(shell.services.said.back(), std::make_pair(app::noGameMessage(""), std::string("Critical")));
    EXPECT_EQ(shell.services.asked.back(), std::string(app::kOpenOptionsQuestion));
    auto* options = shell.window->options();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->control("lblGameFolder")->toolTip(),
              QStringLiteral("Game folder: none chosen yet. Pick the folder that holds stbc.exe."));
    // With no game folder, the folder list opens at the home folder, written with native
    // separators.
    EXPECT_EQ(options->lstDir()->path(), QDir::toNativeSeparators(QDir::homePath()));
}

TEST(Options, ChoosingADriveOpensItsRoot) {
    Shell shell(makeProgramFolder());
    shell.start();
    shell.window->showOptions();
    auto* options = shell.window->options();
    auto* drives = options->lstDrive();
    ASSERT_GT(drives->count(), 0);
    // Picks the last drive entry; its item data holds the path whose root should open.
    const int last = drives->count() - 1;
    drives->setCurrentIndex(last);
    // Setting the index alone does not emit activated, so the signal is emitted by hand, as a
    // user's pick would emit it.
    emit drives->activated(last);
    // The folder list should show the absolute path of the item data, in native separators.
    EXPECT_EQ(options->lstDir()->path(), QDir::toNativeSeparators(QDir(drives->itemData(last).toString()).absolutePath()));
    // Picking a drive plays Click.wav once.
    EXPECT_EQ(shell.services.soundsNamed("Click.wav"), 1);
}

TEST(Exit, WithTheAssistantOffPlaysTheShutdownAndEndsAtOnce) {
    Shell shell(makeProgramFolder());
    shell.start();
    clickOn(shell.window->mainMenu()->control("lblExit"));
    // ShutDown.wav must be the last sound, played with SND_FILENAME alone, without SND_ASYNC.
    ASSERT_FALSE(shell.services.sounds.empty());
    EXPECT_EQ(shell.services.sounds.back(),
              std::make_pair(std::string("ShutDown.wav"), effects::SND_FILENAME));
    EXPECT_FALSE(shell.window->isVisible());
    EXPECT_EQ(shell.endedAtOnce, 1);
    // The last thing stored on the way out is VideoFX=1, and nothing is said.
    EXPECT_EQ(shell.services.writes.back(), std::make_pair(std::string("VideoFX"), std::string("1")));
    EXPECT_TRUE(shell.services.said.empty());
}

TEST(Exit, WithTheAssistantOnSaysGoodbyeAndLeavesTheEndToIt) {
    Shell shell(makeProgramFolder());
    shell.services.assistant = true;
    shell.start();
    shell.services.log.clear();
    shell.window->mainMenu()->exitProgram();
    // With the assistant on, exit first asks it to say goodbye, then stores VideoFX and leaves
    // ending the program to the assistant, so endedAtOnce stays 0.
    EXPECT_EQ(shell.services.log, (std::vector<std::string>{"goodbye", "write VideoFX=1"}));
    EXPECT_EQ(shell.services.soundsNamed("ShutDown.wav"), 1);
    EXPECT_FALSE(shell.window->isVisible());
    EXPECT_EQ(shell.endedAtOnce, 0);
}

TEST(MainWindow, ClosingClosesTheScreensThenTheAssistant) {
    Shell shell(makeProgramFolder());
    shell.start();
    shell.window->showOptions();
    // Closing the window tears down each screen and then the assistant; the deletions take effect
    // once events are processed.
    shell.window->close();
    QApplication::processEvents();
    EXPECT_EQ(shell.window->options(), nullptr);
    EXPECT_EQ(shell.window->mainMenu(), nullptr);
    const auto& log = shell.services.log;
    EXPECT_EQ(log.back(), "closeAssistant");
    EXPECT_EQ(*(log.end() - 2), "write VideoFX=1");  // the menu's own unload ran first
}

TEST(MainWindow, TimersFeedTheAssistant) {
    Shell shell(makeProgramFolder());
    shell.start();
    auto& w = *shell.window;
    // The message timer fires once: its tick stops it and asks for the first hint.
    w.msgTimerTick();
    EXPECT_FALSE(w.msgTimer()->isActive());
    EXPECT_EQ(shell.services.count("firstHint"), 1);
    // The buffer timer keeps running and pumps the assistant on every tick, twice here.
    w.timerBufferTick();
    w.timerBufferTick();
    EXPECT_EQ(shell.services.count("pump"), 2);
    EXPECT_TRUE(w.timerBuffer()->isActive());
}

TEST(Hover, BeepsOnceOnEnteringAndAgainAfterTheBackdrop) {
    Shell shell(makeProgramFolder());
    shell.start();
    auto* menu = shell.window->mainMenu();
    // The face colour before any hover, kept to check that it comes back.
    const QRgb normal = faceColour(menu, 3);
    // Face, caption, face: moving between the two halves of one button beeps only once.
    moveOver(menu->control("imgButton", 3));
    moveOver(menu->control("lblOptions"));
    moveOver(menu->control("imgButton", 3));
    EXPECT_EQ(shell.services.soundsNamed("OverBeep.wav"), 1);
    EXPECT_EQ(caption(menu, "lblOptions"), QColor::fromRgb(effects::kCaptionLitMainMenu));
    EXPECT_EQ(faceColour(menu, 3), QColor(Qt::white).rgb());
    // The main menu's beep plays asynchronously with SND_NOSTOP, so it does not cut off a sound
    // that is already playing.
    EXPECT_EQ(shell.services.sounds.back().second,
              effects::SND_ASYNC | effects::SND_NOSTOP | effects::SND_FILENAME);

    // Reaching the border backdrop puts the light out and rearms the beep, so entering again beeps
    // a second time.
    moveOver(menu->control("imgMenuBorders"));
    EXPECT_EQ(caption(menu, "lblOptions"), QColor(Qt::black));
    EXPECT_EQ(faceColour(menu, 3), normal);
    moveOver(menu->control("lblOptions"));
    EXPECT_EQ(shell.services.soundsNamed("OverBeep.wav"), 2);

    // The options screen lights its captions and its beep may cut off another sound.
    shell.window->showOptions();
    auto* options = shell.window->options();
    moveOver(options->control("lblSave"));
    moveOver(options->control("lblExit"));
    // After moving from one Options caption to the other, both stay lit; only the backdrop darkens
    // them.
    EXPECT_EQ(caption(options, "lblSave"), QColor::fromRgb(effects::kCaptionLitCommand));
    EXPECT_EQ(caption(options, "lblExit"), QColor::fromRgb(effects::kCaptionLitCommand));
    EXPECT_EQ(shell.services.soundsNamed("OverBeep.wav"), 3);
    // Unlike the menu, Options beeps without SND_NOSTOP.
    EXPECT_EQ(shell.services.sounds.back().second, effects::SND_ASYNC | effects::SND_FILENAME);
    moveOver(options->control("imgCommandBorder"));
    EXPECT_EQ(caption(options, "lblSave"), QColor(Qt::black));
    EXPECT_EQ(caption(options, "lblExit"), QColor(Qt::black));
}

// A button's light goes out when the pointer leaves it for anything but its other half.
TEST(Hover, LeavingAButtonPutsItsLightOut) {
    Shell shell(makeProgramFolder());
    shell.start();
    shell.window->show();
    auto* menu = shell.window->mainMenu();
    QLabel* caption = menu->control("lblOptions");
    moveOver(caption);
    ASSERT_EQ(ui::ScreenFrame::textColour(caption), QColor::fromRgb(effects::kCaptionLitMainMenu));

    // Onto its face (the system says Leave, then Enter): still lit.
    QLabel* face = menu->control("imgButton", 3);
    QEvent leave(QEvent::Leave);
    // An Enter at a point inside the face, with its global position mapped from the face.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), face->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(caption, &leave);
    QApplication::sendEvent(face, &enter);
    // Lets anything the hover code posts take effect before the colour is read.
    QApplication::processEvents();
    EXPECT_EQ(ui::ScreenFrame::textColour(caption), QColor::fromRgb(effects::kCaptionLitMainMenu));

    // Out of the window (a Leave and nothing entered): dark again.
    QApplication::sendEvent(face, &leave);
    QApplication::processEvents();
    EXPECT_EQ(ui::ScreenFrame::textColour(caption), QColor(Qt::black));
}

TEST(Panels, AMissingFrameStopsThatPanelAndStoresVideoOff) {
    // Frame 045 of the main menu's panel animation is left out of the program folder.
    Shell shell(makeProgramFolder({"LCARS_Main045.jpg"}));
    shell.start();
    auto* menu = shell.window->mainMenu();
    ASSERT_TRUE(menu->videoFxTimer()->isActive());
    // The panel ticks every 50 ms.
    EXPECT_EQ(menu->videoFxTimer()->interval(), 50);
    // A hundred ticks pass the absent frame, which stops the panel and makes VideoFX=0 the only
    // write.
    for (int i = 0; i < 100; ++i) menu->videoFxTick();
    EXPECT_FALSE(menu->videoFxTimer()->isActive());
    EXPECT_EQ(shell.services.writes, (std::vector<std::pair<std::string, std::string>>{{"VideoFX", "0"}}));
    EXPECT_TRUE(shell.services.video);  // other screens still try their own panels

    // The options screen's panel still runs, from frame 090.
    shell.window->showOptions();
    auto* options = shell.window->options();
    // The Options panel starts its own timer, and one tick moves it on by one frame.
    EXPECT_TRUE(options->videoFxTimer()->isActive());
    options->videoFxTick();
    EXPECT_EQ(options->panel()->videoFrame(), 91);

    // Leaving through Exit stores "1" again while the flag is on.
    options->close();
    menu->exitProgram();
    // The video flag is still on, so exit stores VideoFX=1 again after the earlier 0.
    EXPECT_EQ(shell.services.writes.back(), std::make_pair(std::string("VideoFX"), std::string("1")));
}

TEST(MainMenu, UnrollsAndThrowsDigits) {
    Shell shell(makeProgramFolder());
    shell.start();
    auto* menu = shell.window->mainMenu();
    // The menu starts one unit wide and widens on each tick; seventy ticks reach its full width
    // and stop the timer.
    EXPECT_EQ(menu->width(), ui::px(1));
    for (int i = 0; i < 70; ++i) menu->unrollTick();
    EXPECT_FALSE(menu->mainMenuTimer()->isActive());
    EXPECT_EQ(menu->width(), ui::px(9601));

    QStringList before;
    for (int i = 0; i < 7; ++i) before << menu->control(QStringLiteral("lblDigits%1").arg(i))->text();
    // The starting texts of the seven digit labels, compared on each later tick to count changes.
    EXPECT_EQ(before, QStringList({"123", "12345", "123", "123456", "123", "123456", "12345"}));
    int changed = 0;
    // Over twenty ticks at least one label must differ from its start, and the background beep
    // must have played.
    for (int t = 0; t < 20; ++t) {
        menu->digitsTick();
        for (int i = 0; i < 7; ++i)
            changed += menu->control(QStringLiteral("lblDigits%1").arg(i))->text() != before[i];
    }
    EXPECT_GT(changed, 0);
    EXPECT_GT(shell.services.soundsNamed("BackgroundBeep.wav"), 0);
}

TEST(HelpAndAbout, HelpOpensModallyAndMailsTheAuthor) {
    Shell shell(makeProgramFolder());
    shell.start();
    QString title;
    // Both links are clicked while Help is open; the mail label also shows the WhatsThis cursor.
    whenModalOpens([&](QWidget* modal) {
        title = modal->windowTitle();
        clickOn(modal->findChild<QLabel*>("lblLinkVeltro"));
        clickOn(modal->findChild<QLabel*>("lblEmail"));
        EXPECT_EQ(modal->findChild<QLabel*>("lblEmail")->cursor().shape(), Qt::WhatsThisCursor);
        modal->close();
    });
    clickOn(shell.window->mainMenu()->control("lblHelp"));
    EXPECT_EQ(title, QStringLiteral("Veltro Help Infomation..."));
    // Across both clicks, exactly one sendMail call is made.
    EXPECT_EQ(shell.services.count("sendMail"), 1);
}

TEST(HelpAndAbout, AboutShowsItsTextsAndSaysWhenSystemInformationIsMissing) {
    Shell shell(makeProgramFolder());
    shell.start();
    QString title, version, description, message;
    whenModalOpens([&](QWidget* about) {
        title = about->windowTitle();
        version = about->findChild<QLabel*>("lblVersion")->text();
        description = about->findChild<QLabel*>("lblDescription")->text();
        // A nested handler catches the box that System Info opens; it is registered before the
        // button is clicked.
        whenModalOpens([&](QWidget* box) {
            message = static_cast<QMessageBox*>(box)->text();
            box->close();
        });
        // With no system information tool found, the button says that it is unavailable.
        about->findChild<QPushButton*>("cmdSysInfo")->click();
        // Escape closes About so the outer click can return.
        QTest::keyClick(about, Qt::Key_Escape);
    });
    clickOn(shell.window->mainMenu()->control("imgLogo"));
    EXPECT_EQ(title, QStringLiteral("About Veltro Installer"));
    EXPECT_EQ(version, QStringLiteral("Version: Beta 1.3.5"));
    EXPECT_TRUE(description.startsWith(
        "This application is used to help add new ships into Bridge Commander\r\n\r\nDesign, Programming and Implementation:\r\n"));
    EXPECT_EQ(message, QStringLiteral("System Information Is Unavailable At This Time"));
    // No modal is left open afterwards.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(Start, AnInstallACrashCutShortIsRolledBackAndTheAssistantSaysSo) {
    Shell shell(makeProgramFolder());
    const std::filesystem::path game = makeGameFolder();
    // What a killed install leaves: its plan, unfinished, and the one new file it had written.
    writeFile(game / "scripts" / "new.py", "half done\r\n");
    // The plan is marked unfinished and lists one new file with no backup, its size of 11 bytes
    // (the length of "half done\r\n") and its content hash, so rollback can check it is the file
    // the install wrote.
    writeFile(game / "Veltro" / "installed" / "Mod.json",
              R"({"format": 1, "name": "Mod", "kind": "package", "state": "unfinished", "sequence": 1,
                  "installed": "2026-12-13T04:00:00Z", "package": {"path": "/p/Mod.Veltro", "hash": ""},
                  "changes": [{"file": "\\scripts\\new.py", "root": "game", "backup": null,
                               "written": {"size": 11, "hash": ")" + contentHash("half done\r\n") + R"("}}]})");
    shell.services.game = game.string();
    ASSERT_EQ(shell.start(), app::StartOutcome::Completed);

    // Rollback deletes the written file and the whole Veltro folder that held the plan.
    EXPECT_FALSE(std::filesystem::exists(game / "scripts" / "new.py"));
    EXPECT_FALSE(std::filesystem::exists(game / "Veltro"));
    // The rollback is reported as a Warning that names the item.
    const auto said = std::find_if(shell.services.said.begin(), shell.services.said.end(), [](const auto& message) {
        return message.first.find("The install of Veltro \"Mod\" was cut short") != std::string::npos;
    });
    ASSERT_NE(said, shell.services.said.end());
    EXPECT_EQ(said->second, "Warning");
}

TEST(Exit, ThenClosingTheTalkingAssistantShowsWhatWaitedAsBoxesAndEnds) {
    Shell shell(makeProgramFolder());
    shell.useRealAssistant();
    ASSERT_EQ(shell.start(), app::StartOutcome::Completed);
    // The greeting is being spoken when the first hint comes and waits.
    shell.advance(2000);
    ASSERT_EQ(shell.assistant->state().ChompaMode, "Talk");
    ASSERT_EQ(shell.assistant->state().MsgText[0], assistant::kFirstHintText);

    // Exit hides the window but does not end the program; ending is left to the assistant.
    shell.window->mainMenu()->exitProgram();
    EXPECT_FALSE(shell.window->isVisible());
    // Closing the helper window while it talks must not drop the queued texts.
    shell.assistant->helperWindow()->close();
    EXPECT_FALSE(shell.ended());

    // From here on each message box is accepted and its text recorded.
    MessageBoxAcceptor boxes;
    shell.advance(6000);
    // The waiting hint and then the goodbye come as boxes in that order, and the assistant ends
    // the program once.
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{assistant::kFirstHintText, assistant::kGoodbyeText}));
    EXPECT_EQ(shell.endedByAssistant, 1);
}

TEST(MainWindow, ClosingTheTalkingAssistantStillShowsWhatWaitsAsBoxes) {
    Shell shell(makeProgramFolder());
    shell.useRealAssistant();
    shell.start();
    shell.advance(2000);
    // A Critical message is queued while the greeting is still being spoken.
    shell.services.chompaSay("The Newest Foundation System is not installed!!!", "Critical");
    ASSERT_EQ(shell.assistant->state().ChompaMode, "Talk");
    shell.assistant->helperWindow()->close();

    MessageBoxAcceptor boxes;
    shell.advance(6000);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{assistant::kFirstHintText,
                                               "The Newest Foundation System is not installed!!!"}));
    // Without an exit, closing the helper leaves the window showing and the program running.
    EXPECT_TRUE(shell.window->isVisible());
    EXPECT_FALSE(shell.ended());
}

TEST(Options, SettingsThatCannotBeStoredAreSaidAndTheProgramGoesOn) {
#ifdef _WIN32
    GTEST_SKIP() << "on Windows the settings live in the user's registry, which a file cannot block";
#endif
    // A file where the settings' folder should be: nothing can be stored.
    const auto config = makeTempDir("config");
    // A plain file where the settings folder should be makes every store fail.
    writeFile(config / "veltro-installer", "not a folder");
    // XDG_CONFIG_HOME points at the temporary folder only for this scope.
    const ScopedEnv configHome("XDG_CONFIG_HOME", config.string());
    Shell shell(makeProgramFolder());
    // realStore sends writes to the actual settings store instead of the record.
    shell.services.realStore = true;
    ASSERT_EQ(shell.start(), app::StartOutcome::Completed);
    shell.window->showOptions();
    const auto game = makeGameFolder();
    ASSERT_TRUE(shell.window->options()->lstDir()->setPath(QString::fromStdString(game.string())));

    shell.window->options()->save();
    QApplication::processEvents();

    // Each message names its setting and the reason; the menu's own close stores VideoFX too.
    std::vector<std::string> named;
    for (const auto& [text, kind] : shell.services.said) {
        if (kind != "Critical") continue;
        EXPECT_NE(text.find("could not be stored.  Error: The system cannot find the path specified."), std::string::npos)
            << text;
        // Takes the setting name between the first pair of single quotes: "The setting 'VideoFX'
        // could not be stored..." gives VideoFX.
        named.push_back(text.substr(text.find('\'') + 1, text.find('\'', text.find('\'') + 1) - text.find('\'') - 1));
    }
    // The four settings from Save come first, followed by VideoFX twice.
    EXPECT_EQ(named, (std::vector<std::string>{"GamePath", "ChompaHelper", "SoundFX", "VideoFX", "VideoFX"}));
    EXPECT_EQ(shell.window->options(), nullptr);
    ASSERT_NE(shell.window->mainMenu(), nullptr);

    shell.window->mainMenu()->exitProgram();
    EXPECT_EQ(shell.services.said.back().second, "Critical");
    // An rfind at position 0 checks that the text starts with this prefix.
    EXPECT_EQ(shell.services.said.back().first.rfind("The setting 'VideoFX' could not be stored.", 0), 0u);
    EXPECT_EQ(shell.endedAtOnce, 1);
}

TEST(MainWindow, TheClockUpdatesBeforeItsTextCanChange) {
    // A locale whose short time shows seconds, and one whose does not.
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        QLocale::setDefault(locale);
        Shell shell(makeProgramFolder());
        // Two colons in the time text mean it shows seconds.
        const bool showsSeconds = shell.window->timePanel()->text().count(QLatin1Char(':')) == 2;
        EXPECT_TRUE(shell.window->clockTimer()->isActive());
        // The clock must tick at most just over a second when seconds show, and otherwise at most
        // just over a minute, so the shown time never falls a whole unit behind.
        EXPECT_LE(shell.window->clockTimer()->interval(), showsSeconds ? 1050 : 60050) << locale.name().toStdString();
    }
    // Restores the system locale so later tests are not affected.
    QLocale::setDefault(QLocale::system());
}

TEST(HelpAndAbout, SystemInfoIsFoundInTheWinePrefixsRegistry) {
#ifdef _WIN32
    GTEST_SKIP() << "on Windows the lookup reads the machine's own registry (test_app tries it there)";
#endif
    const std::filesystem::path driveC = winePrefix() / "drive_c";
    // A file with the tool's name in the prefix's system32; it only needs to exist.
    writeFile(driveC / "windows" / "system32" / "MSINFO32.EXE", "MZ");
    // Each case gives system registry text and the path expected to start, or an empty path when
    // nothing should start.
    struct Case { const char* name; std::string systemReg; std::filesystem::path started; };
    const Case cases[] = {
        {"PATH names the tool",
         "[Software\\\\Microsoft\\\\Shared Tools\\\\MSINFO] 1700000000\n"
         "\"PATH\"=\"C:\\\\Program Files\\\\msinfo32.exe\"\n",
         driveC / "Program Files" / "msinfo32.exe"},
        {"the tools' folder holds it",
         "[Software\\\\Microsoft\\\\Shared Tools Location] 1700000000\n"
         "\"MSINFO\"=\"C:\\\\windows\\\\system32\"\n",
         driveC / "windows" / "system32" / "MSINFO32.EXE"},
        {"neither", "", {}},
    };
    for (const auto& c : cases) {
        // The first case names the tool's full path, the second names only its folder, and the
        // third writes no keys.
        writeSystemReg(c.systemReg);
        ui::ProgramServices services(makeProgramFolder().string());
        std::vector<std::string> started;
        app::SystemInfoLookup lookup;
        lookup.readMachineText = [&](const std::string& key, const std::string& value) {
            return services.readMachineText(key, value);
        };
        // checkFile reports an existing file with the text "--> OK!".
        lookup.fileExists = [&](const std::string& path) { return services.checkFile(path) == "--> OK!"; };
        // Records the native path that would be started instead of starting it, and reports
        // success.
        lookup.startProgram = [&](const std::string& path) {
            started.push_back(nativePath(path).string());
            return true;
        };
        // StartSysInfo returns true exactly when a path was started.
        EXPECT_EQ(app::StartSysInfo(lookup), !c.started.empty()) << c.name;
        const std::vector<std::string> expected =
            c.started.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.started.string()};
        EXPECT_EQ(started, expected) << c.name;
    }
}

TEST(MainWindowLook, TheStatusBarWearsThePanelsColours) {
    Shell shell(makeProgramFolder());
    shell.start();
    auto* bar = shell.window->findChild<QWidget*>(QStringLiteral("StatusBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->palette().color(QPalette::Window), QColor(Qt::black));
    // The panels' text colour, which the drawn check below looks for.
    const QColor text = ui::rgb(0xFFCC99);
    for (QLabel* panel : {shell.window->findChild<QLabel*>(QStringLiteral("StatusText")), shell.window->timePanel(),
                          shell.window->datePanel()}) {
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->palette().color(QPalette::WindowText), text) << panel->objectName().toStdString();
    }
    // Drawn: black behind the status text, and some of its letters in the panel's peach.
    const QImage picture = bar->grab().toImage();
    // A value() of 0 is a black pixel; the point sits just above the middle of the bar.
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2 - 1).value(), 0);
    bool peach = false;
    // Scans the picture until one pixel matches the text colour exactly.
    for (int x = 0; x < picture.width() && !peach; ++x)
        for (int y = 0; y < picture.height() && !peach; ++y) peach = picture.pixelColor(x, y) == text;
    EXPECT_TRUE(peach);
}

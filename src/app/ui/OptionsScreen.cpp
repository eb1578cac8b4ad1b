/*
 * Builds the options screen from pictures, labels, two folder lists and three check boxes, all
 * placed in twips, then loads the stored switches and game folder into them. A 15 ms timer then
 * grows the screen's height through the unroll effect until it stops running. Save checks the
 * highlighted folder for stbc.exe, stores the folder and switches, and runs the window's start
 * again. It then reloads the menu's skin and starts or closes the assistant to match its new
 * switch. Closing stops both timers and gives the menu back unless the program is ending.
 */
#include "app/ui/OptionsScreen.h"

#include "app/ui/MainMenuScreen.h"
#include "app/ui/MainWindow.h"
#include "app/ui/Twips.h"
#include "effects/SoundFlags.h"
#include "helpers/FileChecks.h"
#include "platform/NativePath.h"
#include "platform/WinePrefixes.h"

#include <QCloseEvent>
#include <QDir>


namespace veltro::ui {

using namespace veltro::effects;

// The screen is a child of the window's screen area and reads pictures from the program folder.
OptionsScreen::OptionsScreen(MainWindow& window)
    : ScreenFrame(window.screenArea(), window.services(), window.programFolder()), window_(window) {
    setObjectName(QStringLiteral("frmOptions"));
    const QFont captionFont = designFont(QStringLiteral("Franklin Gothic Medium"), 9.75, true, true);
    const QFont switchFont = designFont(QStringLiteral("Franklin Gothic Medium"), 8.25, true, true);
    const QFont commandFont = designFont(QStringLiteral("Franklin Gothic Medium"), 9, true, true);

    addImage(QStringLiteral("imgLongLabel"), -1, 120, 0, 6600, 585, true);
    QLabel* caption = addLabel(QStringLiteral("Label1"), QStringLiteral("Current Selected Folder for Modifications"),
                               1500, 165, 4035, 255, captionFont, rgb(0x000080), Qt::AlignHCenter | Qt::AlignTop);

    QLabel* panel = addPictureBox(QStringLiteral("imgVideoFX"), 120, 600, 2895, 2175);

    addImage(QStringLiteral("imgBoxL"), 0, 3120, 600, 135, 2085, true);
    addImage(QStringLiteral("imgBoxR"), 0, 6600, 600, 135, 2085, true);
    lstDir_ = new FolderList(this);
    lstDir_->setObjectName(QStringLiteral("lstDir"));
    lstDir_->setGeometry(twipsRect(3240, 720, 3375, 1620));
    lstDir_->setFrameShape(QFrame::NoFrame);
    paintControl(lstDir_, Qt::black, rgb(0xFFC080));

    addImage(QStringLiteral("imgBoxL"), 1, 3120, 2685, 135, 525, true);
    addImage(QStringLiteral("imgBoxR"), 1, 6600, 2680, 135, 525, true);
    lstDrive_ = new DriveList(this);
    lstDrive_->setObjectName(QStringLiteral("lstDrive"));
    lstDrive_->setGeometry(twipsRect(3240, 2760, 3375, 345));
    paintControl(lstDrive_, Qt::black, rgb(0xC0C0FF));

    // Three borders, 600 twips apart at tops 3480, 4080 and 4680, each 120 below its check box at
    // 3360, 3960 and 4560.
    for (int i = 0; i < 3; ++i) addImage(QStringLiteral("imgBorder"), i, 120, 3480 + 600 * i, 3555, 315, true);
    chkChompaHelper_ = addCheckBox(QStringLiteral("chkChompaHelper"), 120, 3360);
    chkSoundFX_ = addCheckBox(QStringLiteral("chkSoundFX"), 120, 3960);
    chkVideoFX_ = addCheckBox(QStringLiteral("chkVideoFX"), 120, 4560);
    addLabel(QStringLiteral("Label2"), QStringLiteral("Enable Chompa Helper on Startup"), 360, 3360, 0, 0, switchFont, rgb(0x8080FF));
    addLabel(QStringLiteral("Label3"), QStringLiteral("Enable Sound FX!"), 360, 3960, 0, 0, switchFont, rgb(0x8080FF));
    addLabel(QStringLiteral("Label4"), QStringLiteral("Enable Video FX!"), 360, 4560, 0, 0, switchFont, rgb(0x8080FF));

    QLabel* commandBorder = addImage(QStringLiteral("imgCommandBorder"), -1, 3675, 3215, 3615, 1890, true);
    // The game the program works on, in words: the folder list shows where one is, not which.
    lblGameFolder_ = addLabel(QStringLiteral("lblGameFolder"), QString(), 120, 2820, 2895, 480, switchFont, rgb(0xFFC080),
                              Qt::AlignLeft | Qt::AlignTop);
    lblGameFolder_->setTextFormat(Qt::PlainText);
    QLabel* face0 = addImage(QStringLiteral("imgCommand"), 0, 5280, 4320, 1650, 285, false);
    QLabel* face1 = addImage(QStringLiteral("imgCommand"), 1, 5280, 4680, 1650, 285, false);
    QLabel* lblSave = addLabel(QStringLiteral("lblSave"), QStringLiteral("Save Changes"), 5505, 4350, 1245, 240,
                               commandFont, Qt::black, Qt::AlignHCenter | Qt::AlignTop);
    QLabel* lblExit = addLabel(QStringLiteral("lblExit"), QStringLiteral("Exit"), 5475, 4710, 1305, 240,
                               commandFont, Qt::black, Qt::AlignHCenter | Qt::AlignTop);
    // The caption and command words are raised above the pictures added around and under them, so
    // the images never cover the text.
    caption->raise();
    lblSave->raise();
    lblExit->raise();

    // Hover indices 0 and 1 are the two command faces bound below: Save at 0, Exit at 1.
    setUpHover(HoverStyle::CommandScreen, {0, 1}, kButtonBlue, kButtonBlueOver, SND_ASYNC);
    bindHoverButton(0, face0, lblSave);
    bindHoverButton(1, face1, lblExit);
    bindHoverBackdrop(commandBorder);
    onClick(lblSave, [this] { save(); });
    onClick(lblExit, [this] { exitScreen(); });

    // One click sound shared by the switch boxes and both lists, played without waiting and
    // without cutting a sound already playing.
    auto click = [this] { playSfx("Click.wav", SND_ASYNC | SND_NOSTOP); };
    connect(chkChompaHelper_, &QCheckBox::clicked, this, click);
    connect(chkSoundFX_, &QCheckBox::clicked, this, click);
    // A new drive plays the click and moves the folder list to that drive's root.
    connect(lstDrive_, &DriveList::driveChanged, this, [this, click](const QString& root) {
        click();
        lstDir_->setPath(root);
    });
    connect(lstDir_, &FolderList::pathChanged, this, click);

    // The picture box becomes the animated panel, played only when startPanel is later told Video
    // FX is on.
    setUpPanel(kOptionsFrames, panel);
    // Each tick advances the unroll and resizes the screen.
    loadTimer_.setInterval(15);
    loadTimer_.setTimerType(Qt::PreciseTimer);
    connect(&loadTimer_, &QTimer::timeout, this, &OptionsScreen::loadTick);

    // Load, each step by itself.
    auto& s = services();
    continueOnError([&] { loadSkin(optionsSkin(), programFolder(), *this); });
    continueOnError([&] {
        // A switch with no stored value leaves its box as created, unchecked.
        for (const auto& [box, which] : switchBoxes())
            if (const auto on = s.storedSwitch(which)) box->setChecked(*on);
    });
    continueOnError([&] { window_.setStatusText(QStringLiteral("Adjust your Veltro Installer Options here...")); });
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    // The screen starts at the unroll's current height, which loadTick grows on each tick.
    setTwipsGeometry(1180, 1740, 6900, unroll_.height);
    continueOnError([&] {
        if (s.assistantOn()) s.chompaSay("Adjust your Veltro Installer Options here!!!", "Information");
    });
    continueOnError([&] {
        // An empty game path shows a prompt to pick the folder that holds stbc.exe rather than an
        // empty name.
        const QString game = QString::fromStdString(s.gamePath());
        const QString shown = game.isEmpty() ? QStringLiteral("Game folder: none chosen yet. Pick the folder that holds stbc.exe.")
                                             : QStringLiteral("Game folder: ") + game;
        // One line: a deep folder loses its middle, and the whole of it is the tip.
        lblGameFolder_->setText(lblGameFolder_->fontMetrics().elidedText(shown, Qt::ElideMiddle, lblGameFolder_->width()));
        // The tooltip holds the full text that the label may have shortened.
        lblGameFolder_->setToolTip(shown);
        // The drive is chosen before the folder. If choosing it emits driveChanged, that handler
        // moves the list to the drive root, and the setPath after it puts the game folder back.
        lstDrive_->selectDriveOf(game);
        lstDir_->setPath(QDir::fromNativeSeparators(game));
    });
    // With no game the list opens where games are kept: a Wine prefix's drive C, else the home folder.
    if (lstDir_->path().isEmpty()) {
        // Used only when the game path left the list with no path.
        const QString likely = likelyGamePlace();
        lstDrive_->selectDriveOf(likely);
        lstDir_->setPath(likely);
    }
    // Video FX off still calls startPanel, with false.
    continueOnError([&] { startPanel(s.videoFX()); });
    loadTimer_.start();
}

// Takes the first Wine prefix, in the order winePrefixPlaces gives, whose drive_c folder exists.
// With none, it falls back to the home folder.
QString OptionsScreen::likelyGamePlace() {
    for (const win32::WinePrefixPlace& place : win32::winePrefixPlaces()) {
        const QString drive = QString::fromStdString(utf8PathText(place.prefix / "drive_c"));
        if (QDir(drive).exists()) return drive;
    }
    return QDir::homePath();
}

// Each box is 255 by 255 twips and only on or off.
QCheckBox* OptionsScreen::addCheckBox(const QString& name, double left, double top) {
    auto* box = new QCheckBox(this);
    box->setObjectName(name);
    box->setTristate(false);
    box->setGeometry(twipsRect(left, top, 255, 255));
    paintControl(box, Qt::black, Qt::black);
    // The box itself stays white with a black mark, on the black screen.
    QPalette palette = box->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, Qt::white);
    box->setPalette(palette);
    return box;
}

// The three boxes and their stored switches, in the order the constructor loads them.
std::array<std::pair<QCheckBox*, app::Switch>, 3> OptionsScreen::switchBoxes() const {
    return {{{chkChompaHelper_, app::Switch::ChompaHelper},
             {chkSoundFX_, app::Switch::SoundFX},
             {chkVideoFX_, app::Switch::VideoFX}}};
}

// The geometry is set even on the tick that stops the timer, so the final height is applied.
void OptionsScreen::loadTick() {
    unroll_.tick();
    if (!unroll_.running) loadTimer_.stop();
    setTwipsGeometry(1180, 1740, 6900, unroll_.height);
}

void OptionsScreen::save() {
    auto& s = services();
    playSfx("CommandBeep.wav", SND_ASYNC | SND_NOSTOP);
    const std::string folder = lstDir_->highlightedPath().toStdString();
    // The folder must hold stbc.exe, joined with a backslash. Otherwise the assistant warns and
    // nothing is stored or closed.
    if (s.checkFile(folder + "\\stbc.exe") != veltro::kFileOk) {
        s.chompaSay(kNotAGameFolder, "Critical");
        return;
    }
    // Read before storing, so the changes to the assistant and the game can be told afterwards.
    const bool assistantWasOn = s.assistantOn();
    const std::string gameBefore = s.gamePath();
    s.storeGamePath(folder);
    s.storeSwitch(app::Switch::ChompaHelper, chkChompaHelper_->isChecked(), true);
    s.storeSwitch(app::Switch::SoundFX, chkSoundFX_->isChecked(), true);
    s.storeSwitch(app::Switch::VideoFX, chkVideoFX_->isChecked(), true);
    // The menu is closed before the start runs again and its skin is reloaded after.
    window_.closeMainMenu();
    // For example, picking the same folder again gives SettingsSaved, and any other folder gives
    // GameChanged.
    const app::StartReason reason = s.gamePath() == gameBefore ? app::StartReason::SettingsSaved : app::StartReason::GameChanged;
    // If the start ended the program, the menu and this screen are left as they are.
    if (window_.initApplication(reason) == app::StartOutcome::EndedForMissingCoreFiles) return;
    window_.loadMainMenuSkin();
    // The assistant goes or comes with its tick at once.
    if (assistantWasOn && !s.assistantOn()) s.closeAssistantWindow();
    if (!assistantWasOn && s.assistantOn()) s.chompaStart();
    s.chompaSay("Your Settings have been saved!", "Information");
    // The close runs closeEvent, which gives the menu back.
    close();
}

void OptionsScreen::exitScreen() {
    playSfx("Click.wav", SND_ASYNC | SND_NOSTOP);
    close();
}

// The timers stop first so no tick reaches a closing screen.
void OptionsScreen::closeEvent(QCloseEvent* event) {
    videoFxTimer()->stop();
    loadTimer_.stop();
    // While the program ends, the status bar and menu are left alone.
    if (!window_.ending()) {
        window_.setStatusText(QStringLiteral("Standing By..."));
        if (MainMenuScreen* menu = window_.mainMenu()) {
            menu->setTitle(QStringLiteral("Main Menu"));
            // The menu's Options entry is enabled again so the screen can be reopened.
            if (QLabel* entry = menu->control(QStringLiteral("lblOptions"))) entry->setEnabled(true);
            menu->setEnabled(true);
        }
    }
    ScreenFrame::closeEvent(event);
}

} // namespace veltro::ui

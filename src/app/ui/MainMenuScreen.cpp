/*
 * Builds the main menu screen from images and labels placed in twips and binds its five entries
 * and the logo to actions. Two timers drive it: a fast one that widens the screen while it
 * unrolls, and a slow one that changes the digit columns and sometimes beeps. An entry's action
 * closes the other screens through the MainWindow, disables that entry, retitles the menu, shows
 * the matching screen and turns hover back on. Help and About run modal dialogs. The digits draw
 * on a clock-seeded random source, which setRandomSource can replace.
 */
#include "app/ui/MainMenuScreen.h"

#include "app/ui/HelpAboutWindows.h"
#include "app/ui/MainWindow.h"
#include "app/ui/Twips.h"
#include "effects/AssetPaths.h"
#include "effects/SoundFlags.h"

#include <QCloseEvent>

namespace veltro::ui {

using namespace veltro::effects;

namespace {

// Position and width in twips of one digit column, and the text it starts with; the constructor
// fixes the height at 240.
struct DigitLabel {
    double left, top, width;
    const char* text;
};
// Indexed in the same order as digits_ and the texts of each digits tick, so entry i is the column
// that text i changes.
constexpr DigitLabel kDigitLabels[kDigitColumns] = {
    {8760, 1980, 265, "123"},  {8190, 1980, 450, "12345"}, {5270, 5490, 180, "123"},
    {570, 5560, 450, "123456"}, {320, 5560, 180, "123"},   {8640, 4755, 275, "123456"},
    {8190, 4750, 365, "12345"},
};

} // namespace

MainMenuScreen::MainMenuScreen(MainWindow& window)
    : ScreenFrame(window.screenArea(), window.services(), window.programFolder()),
      window_(window), random_(std::make_unique<ClockSeededRandom>()) {
    setObjectName(QStringLiteral("frmMainMenu"));

    QLabel* borders = addImage(QStringLiteral("imgMenuBorders"), -1, 0, 0, 9600, 1440, false);
    addImage(QStringLiteral("imgLCARS"), -1, 0, 1320, 9585, 5790, false);
    // The four top faces get hover indices 2 to 5 (i + 2); index 6 is the column face added just
    // below, giving the five indices passed to setUpHover.
    const double faces[][2] = {{1440, 360}, {1440, 840}, {3120, 600}, {4800, 600}};
    for (int i = 0; i < 4; ++i)
        addImage(QStringLiteral("imgButton"), i + 2, faces[i][0], faces[i][1], 1440, 360, false);
    // The fifth entry has no room along the top; it is a block of the main panel's right column,
    // which the other screens leave uncovered.
    QLabel* columnFace = addImage(QStringLiteral("imgButton"), 6, 8085, 3270, 1500, 660, false);

    const QFont entryFont = designFont(QStringLiteral("Franklin Gothic Medium"), 9.75, true, true);
    struct Entry { const char* name; const char* text; double l, t, w, h; };
    const Entry entries[] = {{"lblInstall", "Open Veltro", 1440, 420, 1425, 255},
                             {"lblOptions", "Options", 1440, 900, 1365, 225},
                             {"lblHelp", "Help", 3240, 660, 1185, 225},
                             {"lblExit", "Exit", 4980, 660, 1095, 225}};
    // Kept so the labels can be raised, bound to their faces and given click actions later. They
    // follow the entries table's order: 0 lblInstall, 1 lblOptions, 2 lblHelp, 3 lblExit.
    QLabel* entryLabels[4];
    for (int i = 0; i < 4; ++i) {
        const Entry& e = entries[i];
        entryLabels[i] = addLabel(QString::fromLatin1(e.name), QString::fromLatin1(e.text), e.l, e.t,
                                  e.w, e.h, entryFont, Qt::black, Qt::AlignHCenter | Qt::AlignTop);
    }

    QLabel* lblInstalled = addLabel(QStringLiteral("lblInstalled"), QStringLiteral("Installed Veltros"), 8145, 3300,
                                    1380, 600, entryFont, Qt::black, Qt::AlignRight | Qt::AlignBottom);
    lblInstalled->setWordWrap(true);

    QLabel* logo = addImage(QStringLiteral("imgLogo"), -1, 6360, -105, 3225, 1305, true);
    logo->setPixmap(loadPictureFile(programFolder() + std::string(assets::kLogo)));

    title_ = addLabel(QStringLiteral("lblTitle"), QStringLiteral("Main Menu"), 6535, 1410, 1305,
                      255, entryFont, rgb(0xFFC080), Qt::AlignHCenter | Qt::AlignTop);

    QLabel* panel = addPictureBox(QStringLiteral("imgVideoFX"), 1200, 4800, 3735, 1935);

    const QFont digitFont = designFont(QStringLiteral("Arial Narrow"), 9.75, true);
    for (int i = 0; i < kDigitColumns; ++i) {
        const DigitLabel& d = kDigitLabels[i];
        digits_[static_cast<std::size_t>(i)] =
            addLabel(QStringLiteral("lblDigits%1").arg(i), QString::fromLatin1(d.text), d.left,
                     d.top, d.width, 240, digitFont, Qt::black);
    }
    // A fixed "0" that is not kept in digits_, so digitsTick never changes it.
    addLabel(QStringLiteral("Label1"), QStringLiteral("0"), 5160, 5490, 0, 0, digitFont, Qt::black);

    // The menu's own order of drawing: panel and texts above the skin.
    for (QLabel* l : entryLabels) l->raise();
    lblInstalled->raise();
    title_->raise();
    for (QLabel* d : digits_) d->raise();

    // Hover indices 2 to 6 are the five faces added above. kButtonMenu and kButtonMenuOver are the
    // images for the four top faces; the column face is given its own pair in its bindHoverButton
    // call.
    setUpHover(HoverStyle::MainMenu, {2, 3, 4, 5, 6}, kButtonMenu, kButtonMenuOver,
               SND_ASYNC | SND_NOSTOP);
    for (int i = 0; i < 4; ++i) bindHoverButton(i + 2, control(QStringLiteral("imgButton"), i + 2), entryLabels[i]);
    bindHoverButton(6, columnFace, lblInstalled, kButtonColumn, kButtonColumnOver);
    bindHoverBackdrop(borders);

    // The click bindings rely on entryLabels' order, so a reordered entries table would move these
    // actions to other labels.
    onClick(entryLabels[0], [this] { openVeltro(); });
    onClick(entryLabels[1], [this] { openOptions(); });
    onClick(entryLabels[2], [this] { openHelp(); });
    onClick(entryLabels[3], [this] { exitProgram(); });
    onClick(lblInstalled, [this] { openInstalledVeltros(); });
    onClick(logo, [this] { openAbout(); });

    setUpPanel(kMainMenuFrames, panel);

    // 15 ms precise ticks drive the unroll, each one widening the screen; unrollTick stops the
    // timer once the animation ends.
    mainMenuTimer_.setInterval(15);
    mainMenuTimer_.setTimerType(Qt::PreciseTimer);
    connect(&mainMenuTimer_, &QTimer::timeout, this, &MainMenuScreen::unrollTick);
    // The digits change every 1.5 s, so a coarse timer is accurate enough.
    digitsTimer_.setInterval(1500);
    digitsTimer_.setTimerType(Qt::CoarseTimer);
    connect(&digitsTimer_, &QTimer::timeout, this, &MainMenuScreen::digitsTick);

    // Load: the screen starts collapsed, black, and unrolls.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    // The screen starts at the unroll's current width and the full 7185-twip height; only the
    // width grows on later ticks.
    setTwipsGeometry(0, 0, unroll_.width, 7185);
    // Any exception from starting the panel is dropped, so construction goes on and both timers
    // still start.
    try {
        startPanel(services().videoFX());
    } catch (...) {
    }
    mainMenuTimer_.start();
    digitsTimer_.start();
}

void MainMenuScreen::setTitle(const QString& title) { title_->setText(title); }
QString MainMenuScreen::title() const { return title_->text(); }

void MainMenuScreen::unrollTick() {
    // Advances the animation, then stops the timer once running is false. The width is applied on
    // every tick, including the last one, so the screen ends at its final size.
    unroll_.tick();
    if (!unroll_.running) mainMenuTimer_.stop();
    setTwipsGeometry(0, 0, unroll_.width, 7185);
}

void MainMenuScreen::digitsTick() {
    const DigitsTick tick = effects::digitsTick(*random_);
    // A column changes only where the tick holds a value for it; an empty optional leaves that
    // column's text as it was.
    for (int i = 0; i < kDigitColumns; ++i)
        if (const auto& text = tick.texts[static_cast<std::size_t>(i)])
            digits_[static_cast<std::size_t>(i)]->setText(QString::fromStdString(*text));
    // SND_NOSTOP keeps the beep from cutting off a sound that is already playing.
    if (tick.beep) playSfx("BackgroundBeep.wav", SND_ASYNC | SND_NOSTOP);
}

void MainMenuScreen::openVeltro() {
    // The other screens close first, so only one stands at a time. The entry stays disabled while
    // its screen is open, and hover is turned back on after the screen is shown. openOptions and
    // openInstalledVeltros below follow the same order.
    playSfx("Execute.wav", SND_ASYNC);
    window_.closeScreens();
    control(QStringLiteral("lblInstall"))->setEnabled(false);
    setTitle(QStringLiteral("Veltro"));
    window_.showPackager();
    hover().setHoverActive(true);
}

void MainMenuScreen::openOptions() {
    playSfx("Execute.wav", SND_ASYNC);
    window_.closeScreens();
    control(QStringLiteral("lblOptions"))->setEnabled(false);
    setTitle(QStringLiteral("Options"));
    window_.showOptions();
    hover().setHoverActive(true);
}

void MainMenuScreen::openInstalledVeltros() {
    playSfx("Execute.wav", SND_ASYNC);
    window_.closeScreens();
    control(QStringLiteral("lblInstalled"))->setEnabled(false);
    setTitle(QStringLiteral("Installed"));
    window_.showInstalledVeltros();
    hover().setHoverActive(true);
}

void MainMenuScreen::openHelp() {
    // The dialog lives on the stack and is parented to the top-level window; exec blocks until it
    // closes, and the dialog is destroyed on return.
    HelpWindow help(services(), programFolder(), window_.window());
    help.exec();
}

void MainMenuScreen::openAbout() {
    AboutWindow about(services(), programFolder(), window_.window());
    about.exec();
}

void MainMenuScreen::exitProgram() {
    // Order matters here. The screens close, and the shutdown sound plays synchronously, so it
    // ends before the window hides. The assistant then says goodbye when it is on, and the VideoFX
    // switch is stored. Only when the assistant is off is endProgramAtOnce called here.
    auto& s = services();
    window_.closeScreens();
    playSfx("ShutDown.wav", SND_SYNC);
    if (s.assistantOn()) s.chompaGoodbye();
    window_.hide();
    if (s.videoFX()) s.storeSwitch(app::Switch::VideoFX, true, false);
    if (!s.assistantOn()) window_.endProgramAtOnce();
}

void MainMenuScreen::closeEvent(QCloseEvent* event) {
    // Once the window is ending, the VideoFX switch is left alone; a menu closed in any other way
    // stores it as exitProgram does.
    if (!window_.ending()) {
        if (services().videoFX()) services().storeSwitch(app::Switch::VideoFX, true, false);
    }
    ScreenFrame::closeEvent(event);
}

} // namespace veltro::ui

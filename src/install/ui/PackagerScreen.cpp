/*
 * Builds the package-installing screen and serves as the host that the installation engine calls
 * back into. The constructor lays out images, the drive, folder and package lists, the Install and
 * Exit commands and a hidden progress panel, all reparented into one frame. It then wires list
 * changes through openFolder, starts the unroll animation, and either reopens the last used folder
 * or, when the main window has packages queued, locks the commands and arms delayAction_. A click
 * and the queue both install through installEntries, which installing_ guards against re-entry.
 * The host methods drive the progress panel, route messages and questions to the assistant, and
 * repaint so that progress shows during the synchronous install.
 */
#include "install/ui/PackagerScreen.h"

#include "app/PackageArgument.h"
#include "app/Settings.h"
#include "app/Startup.h"
#include "app/ui/MainMenuScreen.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PlainMessageBox.h"
#include "app/ui/Twips.h"
#include "effects/DisplayPanel.h"
#include "effects/Skins.h"
#include "effects/SoundFlags.h"
#include "install/plan/ArchivePlan.h"
#include "install/source/ArchiveReader.h"
#include "install/source/ModSource.h"
#include "install/ui/VariantChoice.h"
#include "platform/NativePath.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace veltro::ui {

using namespace veltro::effects;

namespace {

// Paths go to the engine with native separators and come back with forward slashes, the form QDir
// works in.
QString fromProgramText(const std::string& text) { return QDir::fromNativeSeparators(QString::fromStdString(text)); }
std::string toProgramText(const QString& path) { return QDir::toNativeSeparators(path).toStdString(); }

// The bar counts in int; a package past 2 GiB is shown in coarser steps.
int barUnits(std::int64_t value, std::int64_t scale) {
    // The division result is clamped so it fits in int. For example, a value of 5368709120 with
    // scale 3 gives 1789569706, which is below INT_MAX.
    return static_cast<int>(std::min<std::int64_t>(value / scale, INT_MAX));
}

} // namespace

PackagerScreen::PackagerScreen(MainWindow& window)
    : ScreenFrame(window.screenArea(), window.services(), window.programFolder()), window_(window) {
    setObjectName(QStringLiteral("frmPackager"));
    const QFont captionFont = designFont(QStringLiteral("Franklin Gothic Medium"), 9.75, true, true);
    const QFont commandFont = designFont(QStringLiteral("Franklin Gothic Medium"), 9, true, true);
    const QFont listFont = designFont(QStringLiteral("Franklin Gothic Medium"), 9, false);

    fraVeltro_ = new QWidget(this);
    fraVeltro_->setObjectName(QStringLiteral("fraVeltro"));
    fraVeltro_->setGeometry(twipsRect(0, 0, 6900, 5065));
    // Everything of the screen lives in the frame; the screen's helpers make the controls, and
    // they move into the frame at the same place.
    auto intoFrame = [this](QWidget* widget) {
        widget->setParent(fraVeltro_);
        widget->show();
        return widget;
    };

    intoFrame(addImage(QStringLiteral("imgLongLabel"), 0, 120, 0, 6600, 585, true));
    QLabel* caption = addLabel(QStringLiteral("Label1"),
                               QStringLiteral("Select Veltros to install into Bridge Commander!!!"), 600, 165,
                               5700, 255, captionFont, rgb(0x000080), Qt::AlignHCenter | Qt::AlignTop);
    intoFrame(caption);

    // The graph panel sizes itself to its picture.
    QLabel* panel = addPictureBox(QStringLiteral("imgVideoFX"), 120, 600, 0, 0);
    intoFrame(panel);

    // The drive list (box 0), the folder list (box 1) and the package list (box 3).
    intoFrame(addImage(QStringLiteral("imgBoxL"), 0, 3120, 600, 135, 525, true));
    intoFrame(addImage(QStringLiteral("imgBoxR"), 0, 6600, 600, 135, 525, true));
    lstDrive_ = new DriveList(fraVeltro_);
    lstDrive_->setObjectName(QStringLiteral("lstDrive"));
    lstDrive_->setGeometry(twipsRect(3240, 680, 3375, 345));
    paintControl(lstDrive_, Qt::black, rgb(0xC0C0FF));

    intoFrame(addImage(QStringLiteral("imgBoxL"), 1, 3120, 1200, 135, 1575, true));
    intoFrame(addImage(QStringLiteral("imgBoxR"), 1, 6600, 1200, 135, 1575, true));
    lstDir_ = new FolderList(fraVeltro_);
    lstDir_->setObjectName(QStringLiteral("lstDir"));
    lstDir_->setGeometry(twipsRect(3240, 1200, 3375, 1575));
    lstDir_->setFrameShape(QFrame::NoFrame);
    lstDir_->setFont(listFont);
    paintControl(lstDir_, Qt::black, rgb(0xFFC080));

    intoFrame(addImage(QStringLiteral("imgLongLabel"), 1, 120, 2880, 2895, 300, true));
    intoFrame(addImage(QStringLiteral("imgLabel"), 0, 120, 2880, 900, 300, false));
    intoFrame(addImage(QStringLiteral("imgBoxL"), 3, 120, 3240, 135, 1725, true));
    intoFrame(addImage(QStringLiteral("imgBoxR"), 3, 2880, 3240, 135, 1725, true));
    lstFileSelect_ = new PackageFileList(fraVeltro_);
    lstFileSelect_->setObjectName(QStringLiteral("lstFileSelect"));
    lstFileSelect_->setGeometry(twipsRect(240, 3240, 2655, 1725));
    lstFileSelect_->setFrameShape(QFrame::NoFrame);
    lstFileSelect_->setFont(listFont);
    paintControl(lstFileSelect_, Qt::black, rgb(0x80FF80));

    QLabel* commandBorder = addImage(QStringLiteral("imgCommandBorder"), 0, 3120, 2880, 3615, 2085, true);
    // This second border is created without a hover binding. The mouse tracking and event filter
    // set on it below report pointer moves over it instead.
    secondBackdrop_ = addImage(QStringLiteral("imgCommandBorder"), 1, 3120, 2880, 0, 0, false);
    intoFrame(commandBorder);
    intoFrame(secondBackdrop_);
    QLabel* face0 = addImage(QStringLiteral("imgCommand"), 0, 4920, 4200, 1650, 285, false);
    QLabel* face1 = addImage(QStringLiteral("imgCommand"), 1, 4920, 4560, 1650, 285, false);
    intoFrame(face0);
    intoFrame(face1);
    lblInstall_ = addLabel(QStringLiteral("lblInstall"), QStringLiteral("Install Veltro"), 5070, 4230,
                           1350, 240, commandFont, Qt::black, Qt::AlignHCenter | Qt::AlignTop);
    lblExit_ = addLabel(QStringLiteral("lblExit"), QStringLiteral("Exit"), 5070, 4590, 1350, 240,
                        commandFont, Qt::black, Qt::AlignHCenter | Qt::AlignTop);
    intoFrame(lblInstall_);
    intoFrame(lblExit_);

    buildProgressPanel();

    // Indices 0 and 1 are the two buttons bound next: 0 is Install and 1 is Exit.
    setUpHover(HoverStyle::CommandScreen, {0, 1}, kButtonBlue, kButtonBlueOver, SND_ASYNC);
    bindHoverButton(0, face0, lblInstall_);
    bindHoverButton(1, face1, lblExit_);
    bindHoverBackdrop(commandBorder);
    // Mouse tracking delivers moves over the second border even with no button pressed, so
    // eventFilter can treat that border like the backdrop bound above.
    secondBackdrop_->setMouseTracking(true);
    secondBackdrop_->installEventFilter(this);
    onClick(lblInstall_, [this] { installSelectedPackages(); });
    onClick(lblExit_, [this] { exitScreen(); });

    // This lambda is copied into each handler below. Drive, folder and file clicks all play the
    // same sound without cutting off one already playing.
    auto click = [this] { playSfx("Click.wav", SND_ASYNC | SND_NOSTOP); };
    connect(lstDrive_, &DriveList::driveChanged, this, [this, click](const QString& root) {
        click();
        openFolder(root);
    });
    connect(lstDir_, &FolderList::pathChanged, this, [this, click](const QString& path) {
        click();
        // A folder change goes straight to the package list, since lstDir_ already shows that
        // path.
        lstFileSelect_->setFolder(path);
    });
    // A plain click only plays the sound. Installing needs a double click, Enter or the Install
    // command.
    connect(lstFileSelect_, &QListWidget::itemClicked, this, click);
    connect(lstFileSelect_, &QListWidget::itemDoubleClicked, this, [this] { installSelectedPackages(); });
    connect(lstFileSelect_, &PackageFileList::entered, this, [this] { installSelectedPackages(); });

    setUpPanel(kPackagerFrames, panel);
    // The unroll animation steps every 15 ms until loadTick sees that it has stopped running.
    loadTimer_.setInterval(15);
    loadTimer_.setTimerType(Qt::PreciseTimer);
    connect(&loadTimer_, &QTimer::timeout, this, &PackagerScreen::loadTick);
    // delayAction_ is single-shot, so commandLineInstall must restart it each time it needs to
    // look again.
    delayAction_.setInterval(3000);
    delayAction_.setSingleShot(true);
    connect(&delayAction_, &QTimer::timeout, this, &PackagerScreen::commandLineInstall);

    // Until a step below opens another folder the lists show the working folder.
    openFolder(QDir::currentPath());

    // Load.
    auto& s = services();
    continueOnError([&] { loadSkin(packagerSkin(), programFolder(), *this); });
    continueOnError([&] { window_.setStatusText(QString::fromUtf8(kPackagerStatus)); });
    // The screen starts at the unroll's current height and grows with each loadTick.
    setTwipsGeometry(1180, 1740, 6900, unroll_.height);
    paintControl(fraVeltro_, Qt::black, Qt::white);
    continueOnError([&] {
        if (!window_.packagesQueued()) {
            const QString last = fromProgramText(s.lastPackageFolder());
            lstDrive_->selectDriveOf(last);
            openFolder(last);
        } else {
            holdForQueuedPackages(true);
            // A start with a package waits three seconds before it installs; a package handed
            // to the running program is installed as soon as the assistant is quiet.
            delayAction_.start(window_.globals().CommandLine.empty() ? kCommandLineRecheckMs : delayAction_.interval());
        }
    });
    // A package handed over while the screen is open also locks the commands. A timer that is
    // already running will pick the package up, so it is not restarted.
    connect(&window_, &MainWindow::packageQueued, this, [this] {
        holdForQueuedPackages(true);
        if (!delayAction_.isActive()) delayAction_.start(kCommandLineRecheckMs);
    });
    continueOnError([&] {
        // With a package to install there is nothing to choose.
        if (s.assistantOn() && !window_.packagesQueued()) s.chompaSay(kPackagerGreeting, "Information");
    });
    continueOnError([&] { startPanel(s.videoFX()); });
    // The progress setters check ActiveScreen, and closeEvent clears it. After the screen closes,
    // late engine callbacks no longer touch the bar.
    ActiveScreen = "Packager";
    loadTimer_.start();
}

void PackagerScreen::buildProgressPanel() {
    const QFont labelFont = designFont(QStringLiteral("Franklin Gothic Medium"), 9, true, true);
    fraProgress_ = new QWidget(fraVeltro_);
    fraProgress_->setObjectName(QStringLiteral("fraProgress"));
    // The panel covers the picture and list area and starts hidden. showProgress raises it above
    // them.
    fraProgress_->setGeometry(twipsRect(120, 600, 6615, 2175));
    paintControl(fraProgress_, Qt::black, Qt::white);

    auto* update = new QWidget(fraProgress_);
    update->setObjectName(QStringLiteral("fraUpdateProgress"));
    update->setGeometry(twipsRect(240, 480, 6135, 1215));
    paintControl(update, rgb(0x000040), rgb(0xFFC080));
    auto* layout = new QVBoxLayout(update);
    auto* scanning = new QLabel(QStringLiteral("Scanning..."), update);
    scanning->setObjectName(QStringLiteral("Label15"));
    scanning->setFont(labelFont);
    scanning->setTextFormat(Qt::PlainText);
    // Kept as a member so ask can swap the label's text for the pending question and then restore
    // it.
    lblScanning_ = scanning;
    lblFile_ = new QLabel(update);
    lblFile_->setObjectName(QStringLiteral("lblFile"));
    lblFile_->setTextFormat(Qt::PlainText);
    lblFile_->setFont(labelFont);
    setTextColour(lblFile_, rgb(0x8080FF));
    veltroProgress_ = new QProgressBar(update);
    veltroProgress_->setObjectName(QStringLiteral("VeltroProgress"));
    veltroProgress_->setTextVisible(false);
    veltroProgress_->setMinimumHeight(px(240));
    QPalette bar = veltroProgress_->palette();
    // The same colours are set in every palette group, so the bar looks the same when the window
    // is inactive or disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        bar.setColor(group, QPalette::Highlight, rgb(0xFF9900));
        bar.setColor(group, QPalette::Base, Qt::black);
        bar.setColor(group, QPalette::Window, Qt::black);
    }
    veltroProgress_->setPalette(bar);
    layout->addWidget(scanning);
    layout->addWidget(lblFile_);
    layout->addWidget(veltroProgress_);
    fraProgress_->hide();
}

void PackagerScreen::openFolder(const QString& folder) {
    // The file list follows only when the folder list accepts the path, and it takes the folder
    // list's form of that path rather than the argument.
    if (lstDir_->setPath(folder)) lstFileSelect_->setFolder(lstDir_->path());
}

void PackagerScreen::loadTick() {
    unroll_.tick();
    if (!unroll_.running) loadTimer_.stop();
    setTwipsGeometry(1180, 1740, 6900, unroll_.height);
}

install::InstallSummary PackagerScreen::installSelectedPackages() {
    // The questions' modal loops keep events flowing; a second click must not start a second run.
    if (installing_) return {};
    // Every row is passed, selected or not. The selected flag carries the player's choice to the
    // engine.
    std::vector<install::PackageListEntry> entries;
    const std::string folder = toProgramText(lstFileSelect_->folder());
    for (int row = 0; row < lstFileSelect_->count(); ++row) {
        QListWidgetItem* item = lstFileSelect_->item(row);
        entries.push_back({folder, item->text().toStdString(), item->isSelected()});
    }
    if (std::none_of(entries.begin(), entries.end(), [](const install::PackageListEntry& entry) { return entry.selected; })) {
        // A mod unpacked into the open folder is installed as it stands, once the player says so.
        const QFileInfo open(lstDir_->path());
        // Only when nothing is selected does the open folder itself become a candidate. It is
        // passed as its parent folder plus its own name, marked selected.
        if (install::looksLikeModFolder(toProgramText(open.absoluteFilePath()), services().gamePath())) {
            if (ask(install::installFolderQuestion(open.fileName().toStdString()), install::MessageKind::Question) !=
                install::Answer::Yes)
                return {};
            return installEntries({{toProgramText(open.absolutePath()), open.fileName().toStdString(), true}});
        }
        // A click that installs nothing is answered all the same.
        say(kNothingSelected, install::MessageKind::Information);
        return {};
    }
    return installEntries(entries);
}

install::InstallSummary PackagerScreen::installEntries(const std::vector<install::PackageListEntry>& entries) {
    // Checked again here because queued installs reach this method without going through
    // installSelectedPackages.
    if (installing_) return {};
    if (!app::IsValidGameFolder(services().gamePath())) {
        // Said before anything is read: the fault is the game's folder, not the Veltros.
        say(app::noGameMessage(services().gamePath()), install::MessageKind::Critical);
        return {};
    }
    installing_ = true;
    install::InstallerSetup setup;
    setup.gamePath = services().gamePath();
    setup.program = window_.programFolders();
    setup.offerToReplaceOlderVersions = true;
    install::InstallSummary summary;
    // installing_ is cleared on both paths. The catch resets it before rethrowing, so a failed run
    // does not block later installs.
    try {
        // A new installer is built for each run with this screen as its host. Its messages,
        // questions and progress all come back through the host methods below.
        install::PackageInstaller installer(std::move(setup), *this);
        summary = installer.InstallSelectedPackages(entries);
    } catch (...) {
        installing_ = false;
        throw;
    }
    installing_ = false;
    return summary;
}

void PackagerScreen::exitScreen() {
    playSfx("Click.wav", SND_ASYNC | SND_NOSTOP);
    close();
}

void PackagerScreen::commandLineInstall() {
    // The timer is stopped first. Each path that must look again restarts it at the short recheck
    // interval.
    delayAction_.stop();
    // An install waits until the assistant has had its say, so its questions are armed as soon
    // as they appear; a run started with a package ends once the result has been said.
    if (!services().assistantQuiet() || installing_) {
        delayAction_.start(kCommandLineRecheckMs);
        return;
    }
    if (window_.packagesQueued()) {
        installQueuedPackage();
        // If, after one batch, the assistant is speaking again or more packages have arrived, the
        // screen waits and checks again instead of ending.
        if (!services().assistantQuiet() || window_.packagesQueued()) {
            delayAction_.start(kCommandLineRecheckMs);
            return;
        }
    }
    // A process started with a package on its command line quits after installing. The shutdown
    // sound plays synchronously so that it finishes first.
    if (!window_.globals().CommandLine.empty()) {
        playSfx("ShutDown.wav", SND_SYNC);
        window_.endProgramAtOnce();
        return;
    }
    // Handed to the running program: the screen is the player's again.
    holdForQueuedPackages(false);
}

void PackagerScreen::holdForQueuedPackages(bool hold) {
    lblInstall_->setEnabled(!hold);
    lblExit_->setEnabled(!hold);
    // The main menu may be absent, in which case only the two commands are held.
    if (MainMenuScreen* menu = window_.mainMenu()) menu->setEnabled(!hold);
}

void PackagerScreen::installQueuedPackage() {
    const install::DroppedItems items = install::sortDroppedItems(window_.takeQueuedPackages());
    // Each left-out item's text is said as a critical message. Only the sources go on to the
    // install.
    for (const std::string& leftOut : items.leftOut) say(leftOut, install::MessageKind::Critical);
    if (items.sources.empty()) return;
    // The lists show where the (first) Veltro lies, with it selected.
    const install::PackageListEntry& first = items.sources.front();
    continueOnError([&] {
        const QString folder = fromProgramText(first.folder);
        lstDrive_->selectDriveOf(folder);
        openFolder(folder);
    });
    // The list selects the package only when there is a single source. With several sources the
    // list just shows the first one's folder, and the install uses the entries as given.
    if (items.sources.size() == 1) lstFileSelect_->selectNames({QString::fromStdString(first.name)});
    // Repainted before the synchronous install so the lists show the package's folder while it
    // runs, and again afterwards.
    repaint();
    continueOnError([&] { installEntries(items.sources); });
    repaint();
    repaintMainMenu();
}

void PackagerScreen::repaintMainMenu() {
    if (MainMenuScreen* menu = window_.mainMenu()) menu->repaint();
}

void PackagerScreen::closeEvent(QCloseEvent* event) {
    // All timers stop so that no tick reaches the closing screen.
    videoFxTimer()->stop();
    loadTimer_.stop();
    delayAction_.stop();
    ActiveScreen.clear();
    // When the whole program is ending, the folder is not stored and the main menu is left as it
    // is.
    if (!window_.ending()) {
        continueOnError([&] { services().storeLastPackageFolder(toProgramText(lstDir_->path())); });
        window_.setStatusText(QStringLiteral("Standing By..."));
        if (MainMenuScreen* menu = window_.mainMenu()) {
            menu->setTitle(QStringLiteral("Main Menu"));
            if (QLabel* entry = menu->control(QStringLiteral("lblInstall"))) entry->setEnabled(true);
            menu->setEnabled(true);
        }
    }
    ScreenFrame::closeEvent(event);
}

bool PackagerScreen::eventFilter(QObject* watched, QEvent* event) {
    // Only mouse moves over the second border are handled here, and the event still goes on to
    // ScreenFrame's own filter.
    if (watched == secondBackdrop_ && event->type() == QEvent::MouseMove) pointerOverBackdrop();
    return ScreenFrame::eventFilter(watched, event);
}

// --- the installation engine's host --------------------------------------------------------

void PackagerScreen::playSound(const std::string& path, std::uint32_t flags) { services().playSfx(path, flags); }

void PackagerScreen::say(const std::string& message, install::MessageKind kind) {
    services().chompaSay(message, assistant::kindText(kind));
}

install::Answer PackagerScreen::ask(const std::string& question, install::MessageKind kind) {
    // The panel says what the install waits for, so that it does not look stuck on its scan.
    // One line, its end elided; the whole question is the tip and stands in the question itself.
    const QString waiting = QStringLiteral("Waiting for your answer: ") + QString::fromStdString(question);
    // The text is elided to the label's current width so it stays on one line.
    lblScanning_->setText(lblScanning_->fontMetrics().elidedText(waiting, Qt::ElideRight, lblScanning_->width()));
    lblScanning_->setToolTip(waiting);
    // The question goes to the assistant, which waits for a reply. Its text is then turned back
    // into an install::Answer.
    const install::Answer answer = assistant::answerFromText(services().chompaAsk(question, assistant::kindText(kind)));
    // The label is restored whatever the answer, so later scans show "Scanning..." again.
    lblScanning_->setText(QStringLiteral("Scanning..."));
    lblScanning_->setToolTip(QString());
    return answer;
}

void PackagerScreen::messageBox(const std::string& text, const std::string& title, install::MessageBoxIcon icon) {
    // messageBox_ is passed through, so a handler installed by setMessageBoxHandler can take the
    // box instead.
    showPlainMessageBox(this, services(), text, title, icon, messageBox_);
}

void PackagerScreen::showProgress(const std::string& packagePath) {
    // The scale and pass mode are reset for each package. Only archive files get the two-pass bar.
    progressScale_ = 1;
    twoPasses_ = install::isArchiveFile(packagePath);
    // The bar holds a one-step range until the engine reports the real maximum.
    veltroProgress_->setRange(1, 1);
    veltroProgress_->setValue(1);
    // The engine joins folder and name with a backslash; shown as the system writes paths.
    lblFile_->setText(QString::fromStdString(nativePath(packagePath).string()));
    fraProgress_->show();
    fraProgress_->raise();
    fraProgress_->repaint();
}

void PackagerScreen::setProgressMaximum(std::int64_t maximum) {
    if (ActiveScreen != "Packager") return;
    // An archive's bar spans both passes, so its maximum is doubled. For example, 1000 bytes gives
    // a range of 2000, and the read fills the first half.
    setBarMaximum(twoPasses_ ? 2 * maximum : maximum);
}

void PackagerScreen::setBarMaximum(std::int64_t maximum) {
    // The scale makes the range fit in int. A maximum of 5368709120 gives 5368709120 / 2147483647
    // + 1 = 3, so each bar unit stands for 3 bytes. Up to INT_MAX the scale stays 1.
    progressScale_ = maximum > INT_MAX ? maximum / INT_MAX + 1 : 1;
    // The minimum is 1 unless the maximum comes to 0 units, in which case it is 0, so the range
    // never inverts.
    veltroProgress_->setRange(std::min(1, barUnits(maximum, progressScale_)), barUnits(maximum, progressScale_));
    fraProgress_->repaint();
}

void PackagerScreen::setWriteProgress(std::uint64_t written, std::uint64_t total) {
    // A package's bar follows its read alone.
    if (ActiveScreen != "Packager" || !twoPasses_) return;
    const auto archiveBytes = static_cast<std::int64_t>(total);
    // The write pass starts at zero, and the maximum is reset to twice the archive's size. For
    // example, with total 1000 and 250 written, the value is 1250 of 2000, in the bar's second
    // half.
    if (written == 0) setBarMaximum(2 * archiveBytes);
    setProgressValue(archiveBytes + static_cast<std::int64_t>(written));
}

void PackagerScreen::setProgressValue(std::int64_t value) {
    if (ActiveScreen != "Packager") return;
    veltroProgress_->setValue(barUnits(value, progressScale_));
    // The read runs inside this handler; painting now is the only way the bar is seen to move.
    fraProgress_->repaint();
}

void PackagerScreen::hideProgress() { fraProgress_->hide(); }

std::optional<std::string> PackagerScreen::chooseVariant(const std::string& archivePath,
                                                         const std::vector<std::string>& variants) {
    // One choice with every variant in view, rather than a yes or no for each in turn.
    const std::string name = install::archiveTitle(utf8PathText(nativePath(archivePath).filename()));
    const std::string question = install::variantQuestion(name, variants);
    services().messageLog().add("Question", question);
    VariantChoice choice(question, variants, this);
    // The choice dialog is modal. chosen() is empty when the player picks no variant, which the
    // log records as "(none)".
    choice.exec();
    services().messageLog().add("Answer", choice.chosen().value_or("(none)"));
    return choice.chosen();
}

void PackagerScreen::entryDone() {
    // Called after each entry so the menu and this screen show the new state while the install is
    // still running.
    repaintMainMenu();
    repaint();
}

void PackagerScreen::rereadLists() {
    lstFileSelect_->refresh();
    // Both lists are read again after the engine has changed files. The folder list is given its
    // own path again so it reads that folder anew.
    lstDir_->setPath(lstDir_->path());
}

} // namespace veltro::ui

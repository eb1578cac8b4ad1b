/*
 * Lists the Veltros installed into the game the shell has found and lets the player inspect,
 * uninstall, switch off or on, and group them into profiles. ShellInstalledVeltrosServices
 * forwards the assistant's messages and questions and the sounds to the shell, and reaches the
 * game's installs through the service it is given. openInstalledVeltrosOnGame builds that chain,
 * and the screen owns it for its whole life. The constructor lays out every control in twips, then
 * calls refresh and readProfiles and starts the unroll timer. Each action that changes the game
 * goes through a shared busy flag and ends by calling refresh, which re-reads the list and keeps
 * the selection by name.
 */
#include "install/ui/InstalledVeltrosScreen.h"

#include "app/ui/MainMenuScreen.h"
#include "app/ui/MainWindow.h"
#include "app/ui/Twips.h"
#include "effects/Skins.h"
#include "effects/SoundFlags.h"
#include "platform/NativePath.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QStyle>
#include <QUrl>

namespace veltro::ui {

using namespace veltro::effects;

void ShellInstalledVeltrosServices::say(const std::string& message, assistant::MessageKind kind) {
    // The message kind reaches the shell only as the text assistant::kindText gives for it.
    shell_.chompaSay(message, assistant::kindText(kind));
}

assistant::Answer ShellInstalledVeltrosServices::ask(const std::string& question, assistant::MessageKind kind) {
    // The shell answers in text, and answerFromText turns it back into an Answer.
    return assistant::answerFromText(shell_.chompaAsk(question, assistant::kindText(kind)));
}

void ShellInstalledVeltrosServices::playSound(const std::string& file, std::uint32_t flags) {
    // Sound names are relative to the program's Sfx folder, so "Click.wav" under "C:\P" plays
    // "C:\P\Sfx\Click.wav". SND_FILENAME is always added, so the name is read as a file path
    // whatever flags the caller passed.
    shell_.playSfx(programFolder_ + "\\Sfx\\" + file, flags | SND_FILENAME);
}

InstalledVeltrosScreen* openInstalledVeltrosOnGame(MainWindow& window) {
    // The shell is captured by reference in the game's callbacks, so it must outlive the returned
    // screen.
    app::ShellServices& shell = window.services();
    // Copied by value because the waiting callback keeps it after this function returns.
    const std::string gamePath = shell.gamePath();
    // The first callback is spoken as Information when the installs wait on the game folder. The
    // second turns each recovery note into a Warning.
    auto game = std::make_unique<install::GameInstalledVeltros>(
        install::GameFolders{gamePath, window.programFolders().writable},
        [&shell, gamePath] { shell.chompaSay(install::waitingMessage(gamePath), "Information"); },
        [&shell](const install::RecoveryNote& note) { shell.chompaSay(install::recoveryMessage(note), "Warning"); });
    // The screen takes the services, and the services own the game's installs, so all three go
    // together when the screen is destroyed.
    return new InstalledVeltrosScreen(
        window, std::make_unique<ShellInstalledVeltrosServices>(shell, window.programFolder(), std::move(game)));
}

InstalledVeltrosScreen::InstalledVeltrosScreen(MainWindow& window,
                                               std::unique_ptr<install::InstalledVeltrosServices> services)
    : ScreenFrame(window.screenArea(), window.services(), window.programFolder()), window_(window),
      veltros_(std::move(services)) {
    setObjectName(QStringLiteral("frmInstalledVeltros"));
    const QFont captionFont = designFont(QStringLiteral("Franklin Gothic Medium"), 9.75, true, true);
    const QFont commandFont = designFont(QStringLiteral("Franklin Gothic Medium"), 9, true, true);
    const QFont smallFont = designFont(QStringLiteral("Franklin Gothic Medium"), 8, true, true);

    // Every control sits in this frame; twipsRect turns the design's twips into the frame's
    // coordinates.
    fraVeltro_ = new QWidget(this);
    fraVeltro_->setObjectName(QStringLiteral("fraVeltro"));
    fraVeltro_->setGeometry(twipsRect(0, 0, 6900, 5065));
    paintControl(fraVeltro_, Qt::black, Qt::white);
    // Qt hides a widget when its parent changes, so each widget moved into the frame must be shown
    // again.
    auto intoFrame = [this](QWidget* widget) {
        widget->setParent(fraVeltro_);
        widget->show();
        return widget;
    };

    intoFrame(addImage(QStringLiteral("imgLongLabel"), 0, 120, 0, 6600, 585, true));
    intoFrame(addLabel(QStringLiteral("Label1"), QStringLiteral("Veltros installed into Bridge Commander"), 600,
                       165, 5700, 255, captionFont, rgb(0x000080), Qt::AlignHCenter | Qt::AlignTop));

    // Left: the installed packages.
    intoFrame(addImage(QStringLiteral("imgLabel"), 0, 120, 660, 2400, 330, false));
    intoFrame(addLabel(QStringLiteral("lblVeltros"), QStringLiteral("Veltros"), 570, 705, 1800, 240, commandFont,
                       Qt::black, Qt::AlignHCenter | Qt::AlignTop));
    // addList puts its brackets and its list into the frame itself, so its result is not passed to
    // intoFrame.
    lstInstalled_ = addList(QStringLiteral("lstInstalled"), 0, 120, 1080, 2895, 3060, rgb(0x80FF80));

    // Right: when it was installed, its files, and (inside the commands' frame) its ships.
    intoFrame(addImage(QStringLiteral("imgLongLabel"), 1, 3120, 600, 3615, 330, true));
    lblDate_ = addLabel(QStringLiteral("lblDate"), QString(), 3480, 645, 2880, 240, commandFont, Qt::black,
                        Qt::AlignHCenter | Qt::AlignTop);
    // Dates, variants and states come from install records, so plain text keeps markup in them
    // from being rendered.
    lblDate_->setTextFormat(Qt::PlainText);
    intoFrame(lblDate_);
    intoFrame(addImage(QStringLiteral("imgLabel"), 1, 3120, 1020, 2400, 330, false));
    intoFrame(addLabel(QStringLiteral("lblFiles"), QStringLiteral("Files"), 3570, 1065, 1800, 240, commandFont,
                       Qt::black, Qt::AlignHCenter | Qt::AlignTop));
    lstFiles_ = addList(QStringLiteral("lstFiles"), 1, 3120, 1440, 3615, 1335, rgb(0xFFC080));

    // Kept by name because it becomes the hover backdrop further down.
    QLabel* commandBorder = addImage(QStringLiteral("imgCommandBorder"), 0, 3120, 2880, 3615, 2085, true);
    intoFrame(commandBorder);
    // On the backdrop's top bar, short of the cap that ends it.
    intoFrame(addLabel(QStringLiteral("lblShips"), QStringLiteral("SHIPS"), 4200, 2880, 1800, 210, smallFont,
                       Qt::black, Qt::AlignRight | Qt::AlignVCenter));
    lstShips_ = addList(QStringLiteral("lstShips"), 2, 4080, 3165, 2655, 900, rgb(0xC0C0FF));
    // The mod's own readme, kept with its install rather than in the game.
    // The screen's pill buttons, in the LCARS orange of its labels.
    const auto addPill = [&](const QString& name, const QString& caption, double top) {
        auto* button = new QPushButton(caption, fraVeltro_);
        button->setObjectName(name);
        button->setGeometry(twipsRect(3240, top, 1560, 300));
        button->setFont(commandFont);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { color: black; background: #FF9900; border: none; border-radius: 9px; }"
                                             "QPushButton:hover, QPushButton:focus { background: #FFCC66; }"
                                             "QPushButton:disabled { color: #404040; background: #664C33; }"));
        button->setEnabled(false);
        return button;
    };
    cmdReadMe_ = addPill(QStringLiteral("cmdReadMe"), QStringLiteral("Read Me"), 4230);
    connect(cmdReadMe_, &QPushButton::clicked, this, &InstalledVeltrosScreen::readMe);
    // Off and on again without the mod's file: what it wrote is kept in the game's Veltro folder.
    cmdSwitch_ = addPill(QStringLiteral("cmdSwitch"), QString::fromStdString(install::switchCaption(install::InstallState::Enabled)), 4590);
    connect(cmdSwitch_, &QPushButton::clicked, this, [this] { switchSelected(); });

    // Below the list: sets of Veltros to switch between, "none" for the game as it came.
    cboProfile_ = new QComboBox(fraVeltro_);
    cboProfile_->setObjectName(QStringLiteral("cboProfile"));
    cboProfile_->setGeometry(twipsRect(120, 4230, 1740, 300));
    cboProfile_->setEditable(true);
    // With NoInsert, a typed name stays edit text only. The items come only from readProfiles, so
    // the list shows the stored profiles alone.
    cboProfile_->setInsertPolicy(QComboBox::NoInsert);
    cboProfile_->setFont(designFont(QStringLiteral("Franklin Gothic Medium"), 9, false));
    cboProfile_->setToolTip(QStringLiteral("A profile: choose one to use, or type a name to save the enabled Veltros under"));
    cboProfile_->setStyleSheet(QStringLiteral("QComboBox { color: #FF9900; background: black; border: 2px solid #FF9900; border-radius: 9px; padding-left: 6px; }"
                                              "QComboBox QAbstractItemView { color: #FF9900; background: black; selection-background-color: #664C33; }"));
    // Profile pills take the same style but sit further left and narrower. They are enabled at
    // once because they do not depend on the selected Veltro.
    const auto addProfilePill = [&](const QString& name, const QString& caption, double top) {
        QPushButton* button = addPill(name, caption, top);
        button->setGeometry(twipsRect(1980, top, 1035, 300));
        button->setEnabled(true);
        return button;
    };
    cmdUseProfile_ = addProfilePill(QStringLiteral("cmdUseProfile"), QStringLiteral("Use Profile"), 4230);
    cmdSaveProfile_ = addProfilePill(QStringLiteral("cmdSaveProfile"), QStringLiteral("Save Profile"), 4590);
    connect(cmdUseProfile_, &QPushButton::clicked, this, [this] { useProfile(); });
    connect(cmdSaveProfile_, &QPushButton::clicked, this, [this] { saveProfile(); });
    QLabel* profilesCaption = addLabel(QStringLiteral("lblProfiles"), QStringLiteral("PROFILES"), 120, 4620, 1740, 240, smallFont,
                                       rgb(0xFF9900), Qt::AlignLeft | Qt::AlignVCenter);
    intoFrame(profilesCaption);

    // Face indices 0 and 1 match the hover ids given to setUpHover and bindHoverButton below.
    QLabel* face0 = addImage(QStringLiteral("imgCommand"), 0, 4920, 4200, 1650, 285, false);
    QLabel* face1 = addImage(QStringLiteral("imgCommand"), 1, 4920, 4560, 1650, 285, false);
    intoFrame(face0);
    intoFrame(face1);
    // The longer caption starts right of the face's cut and takes the whole rest of it.
    QLabel* lblUninstall = addLabel(QStringLiteral("lblUninstall"), QStringLiteral("Uninstall Veltro"), 5130, 4230,
                                    1425, 240, commandFont, Qt::black, Qt::AlignHCenter | Qt::AlignTop);
    QLabel* lblExit = addLabel(QStringLiteral("lblExit"), QStringLiteral("Exit"), 5070, 4590, 1350, 240,
                               commandFont, Qt::black, Qt::AlignHCenter | Qt::AlignTop);
    intoFrame(lblUninstall);
    intoFrame(lblExit);

    // Ids 0 and 1 must be set up here before bindHoverButton ties each one to its face and
    // caption.
    setUpHover(HoverStyle::CommandScreen, {0, 1}, kButtonBlue, kButtonBlueOver, SND_ASYNC);
    bindHoverButton(0, face0, lblUninstall);
    bindHoverButton(1, face1, lblExit);
    bindHoverBackdrop(commandBorder);
    // The results are dropped here; refresh inside the handler already shows the change.
    onClick(lblUninstall, [this] { uninstallSelected(); });
    onClick(lblExit, [this] { exitScreen(); });

    // A click only plays the sound; the details are driven by the selection change, connected
    // next.
    connect(lstInstalled_, &QListWidget::itemClicked, this,
            [this] { veltros_->playSound("Click.wav", SND_ASYNC | SND_NOSTOP); });
    // A click makes the row current before it selects it, so the details follow the selection,
    // which the mouse, the keys and the code all end with.
    connect(lstInstalled_, &QListWidget::itemSelectionChanged, this, [this] { showSelected(); });

    // A 15 ms precise timer drives the unroll; each tick grows the screen through loadTick.
    loadTimer_.setInterval(15);
    loadTimer_.setTimerType(Qt::PreciseTimer);
    connect(&loadTimer_, &QTimer::timeout, this, &InstalledVeltrosScreen::loadTick);

    // Load.
    continueOnError([&] { loadSkin(installedVeltrosSkin(), programFolder(), *this); });
    continueOnError([&] { window_.setStatusText(QString::fromUtf8(kInstalledVeltrosStatus)); });
    // The screen opens at the unroll's current height, and loadTick enlarges it from there.
    setTwipsGeometry(1180, 1740, 6900, unroll_.height);
    refresh();
    readProfiles();
    loadTimer_.start();
}

InstalledVeltrosScreen::~InstalledVeltrosScreen() = default;

// The brackets are 135 twips wide at both ends, and the list is inset 120 on each side.
// lstInstalled, at left 120 and width 2895, gets its list at 240, width 2655, and its right
// bracket at 2880.
QListWidget* InstalledVeltrosScreen::addList(const QString& name, int box, double left, double top, double width,
                                             double height, QColor text) {
    // A list between two brackets, as the installer's lists are.
    for (QLabel* bracket : {addImage(QStringLiteral("imgBoxL"), box, left, top, 135, height, true),
                            addImage(QStringLiteral("imgBoxR"), box, left + width - 135, top, 135, height, true)}) {
        bracket->setParent(fraVeltro_);
        bracket->show();
    }
    auto* list = new QListWidget(fraVeltro_);
    list->setObjectName(name);
    list->setGeometry(twipsRect(left + 120, top, width - 240, height));
    list->setFrameShape(QFrame::NoFrame);
    list->setFont(designFont(QStringLiteral("Franklin Gothic Medium"), 9, false));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    paintControl(list, Qt::black, text);
    return list;
}

void InstalledVeltrosScreen::addElided(QListWidget* list, const QString& text) {
    // A deep path loses its middle rather than its file name; the whole of it is in the tip.
    const int room = list->viewport()->width() - 2 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) - 4;
    auto* item = new QListWidgetItem(list->fontMetrics().elidedText(text, Qt::ElideMiddle, room), list);
    item->setToolTip(text);
}

std::string InstalledVeltrosScreen::selectedName() const {
    // A row counts only when it is both current and selected. A current row whose selection was
    // cleared gives the empty string, which callers read as nothing selected.
    const QListWidgetItem* item = lstInstalled_->currentItem();
    return item != nullptr && item->isSelected() ? item->text().toStdString() : std::string();
}

void InstalledVeltrosScreen::refresh() {
    // The name is read before clear, because clear drops both the current row and the selection.
    const QString keep = QString::fromStdString(selectedName());
    lstInstalled_->clear();
    continueOnError([&] {
        for (const install::InstalledVeltro& veltro : veltros_->installed().list()) {
            auto* item = new QListWidgetItem(QString::fromStdString(veltro.name), lstInstalled_);
            // The state is stored with the row as an int under Qt::UserRole.
            item->setData(Qt::UserRole, static_cast<int>(veltro.state));
            if (veltro.state == install::InstallState::Disabled) {
                item->setForeground(rgb(kDisabledRowColour));
                item->setToolTip(QStringLiteral("Disabled: its files are kept to enable it again"));
            }
        }
    });
    const auto same = lstInstalled_->findItems(keep, Qt::MatchExactly);
    // A name that is gone, such as after an uninstall, matches no row, so nothing is selected and
    // the panel stays empty.
    if (!keep.isEmpty() && !same.isEmpty()) lstInstalled_->setCurrentItem(same.front());
    // Called directly so the details are read again for the same name, whose state a switch has
    // just changed.
    showSelected();
}

// Everything is cleared and both buttons disabled first, so any early return or failure below
// leaves an empty, inert panel.
void InstalledVeltrosScreen::showSelected() {
    lstFiles_->clear();
    lstShips_->clear();
    lblDate_->clear();
    document_.reset();
    cmdReadMe_->setEnabled(false);
    cmdSwitch_->setEnabled(false);
    const std::string name = selectedName();
    if (name.empty()) {
        // Says so only when the list is empty; rows with none selected leave the label blank.
        if (lstInstalled_->count() == 0) lblDate_->setText(QStringLiteral("No Veltro is installed"));
        return;
    }
    continueOnError([&] {
        const auto details = veltros_->installed().details(name);
        if (!details) return;
        const install::InstalledVeltroShown shown = install::showInstalled(*details);
        // For example "Installed <date>, variant <v>; <state>", with each of the last two parts
        // only when its text is non-empty.
        QString date = QStringLiteral("Installed ") + QString::fromStdString(shown.date);
        if (!shown.variant.empty()) date += QStringLiteral(", variant ") + QString::fromStdString(shown.variant);
        if (!shown.state.empty()) date += QStringLiteral("; ") + QString::fromStdString(shown.state);
        lblDate_->setText(date);
        lblDate_->setToolTip(date);
        // A damaged install can be neither disabled nor enabled, so its switch stays off.
        if (details->summary.state != install::InstallState::Damaged) {
            cmdSwitch_->setText(QString::fromStdString(install::switchCaption(details->summary.state)));
            cmdSwitch_->setEnabled(true);
        }
        for (const std::string& file : shown.files) addElided(lstFiles_, QString::fromStdString(file));
        for (const std::string& ship : shown.ships) lstShips_->addItem(QString::fromStdString(ship));
        // readMe appends this text directly to the game path, with no separator added between
        // them.
        document_ = install::documentToOpen(shown);
        cmdReadMe_->setEnabled(document_.has_value());
        cmdReadMe_->setToolTip(document_ ? QString::fromStdString(*document_) : QString());
    });
}

void InstalledVeltrosScreen::readMe() {
    if (!document_) return;
    veltros_->playSound("Click.wav", SND_ASYNC | SND_NOSTOP);
    // The path is turned into the platform's native form before it is handed to the system's
    // opener as a local file URL.
    const QString path = QString::fromStdString(utf8PathText(nativePath(window_.services().gamePath() + *document_)));
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

namespace {

// The questions' modal loops keep events flowing: a second click while one of the screen's runs
// asks must not start another. Runs `work` unless one is under way (then gives `whenBusy`).
template <typename Result, typename Work>
Result oneAtATime(bool& busy, Result whenBusy, Work work) {
    // When busy, work is not run and the caller gets whenBusy instead.
    if (busy) return whenBusy;
    busy = true;
    // Release's destructor clears the flag even when work throws, so a failed action cannot leave
    // the screen busy for good.
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{busy};
    return work();
}

} // namespace

install::UninstallResult InstalledVeltrosScreen::uninstallSelected() {
    const install::UninstallResult result = oneAtATime(busy_, install::UninstallResult::NothingSelected,
                                                       [&] { return install::uninstallAsked(selectedName(), *veltros_); });
    // A busy call also returns NothingSelected. Neither that nor Declined changed anything, so the
    // list is not read again.
    if (result != install::UninstallResult::NothingSelected && result != install::UninstallResult::Declined)
        refresh();
    return result;
}

install::SwitchResult InstalledVeltrosScreen::switchSelected() {
    const install::SwitchResult result = oneAtATime(busy_, install::SwitchResult::NothingSelected,
                                                    [&] { return install::switchAsked(selectedName(), *veltros_); });
    // Only NothingSelected, which includes the busy case, skips refresh; every other result may
    // have changed a state.
    if (result != install::SwitchResult::NothingSelected) refresh();
    return result;
}

void InstalledVeltrosScreen::readProfiles() {
    // The typed text is saved because clear empties the edit text, and a name being typed must
    // survive the reload.
    const QString typed = cboProfile_->currentText();
    cboProfile_->clear();
    continueOnError([&] {
        for (const std::string& name : veltros_->installed().profiles()) cboProfile_->addItem(QString::fromStdString(name));
    });
    cboProfile_->setEditText(typed);
}

bool InstalledVeltrosScreen::saveProfile() {
    // Unlike the other actions, this one does not go through busy_. The trimmed name is passed on
    // even when it is empty.
    const bool saved = install::saveProfileAsked(cboProfile_->currentText().trimmed().toStdString(), *veltros_);
    if (saved) readProfiles();
    return saved;
}

bool InstalledVeltrosScreen::useProfile() {
    // When busy, the result is false.
    const bool used = oneAtATime(busy_, false, [&] {
        return install::useProfileAsked(cboProfile_->currentText().trimmed().toStdString(), *veltros_);
    });
    // Runs whatever the outcome, including a busy call, so the list reflects any switches a
    // profile made partway.
    refresh();
    return used;
}

void InstalledVeltrosScreen::exitScreen() {
    veltros_->playSound("Click.wav", SND_ASYNC | SND_NOSTOP);
    close();
}

void InstalledVeltrosScreen::loadTick() {
    unroll_.tick();
    // The timer stops on the tick that ends the unroll, yet that tick's height is still applied
    // below.
    if (!unroll_.running) loadTimer_.stop();
    setTwipsGeometry(1180, 1740, 6900, unroll_.height);
}

void InstalledVeltrosScreen::closeEvent(QCloseEvent* event) {
    // Stopped first so no tick resizes a closing screen.
    loadTimer_.stop();
    // The main menu and status text are restored only when the window itself is not ending.
    if (!window_.ending()) {
        window_.setStatusText(QStringLiteral("Standing By..."));
        if (MainMenuScreen* menu = window_.mainMenu()) {
            menu->setTitle(QStringLiteral("Main Menu"));
            // The menu's entry for this screen is enabled again, so the screen can be opened once
            // more.
            if (QLabel* entry = menu->control(QStringLiteral("lblInstalled"))) entry->setEnabled(true);
            menu->setEnabled(true);
        }
    }
    ScreenFrame::closeEvent(event);
}

} // namespace veltro::ui

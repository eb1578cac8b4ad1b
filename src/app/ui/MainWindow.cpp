/*
 * Hosts the program's screens in one frame window: a black central area scaled by PanelScale, and
 * a status bar with a status panel, a Messages button and time and date panels. Startup runs
 * app::InitApplication through the nested Steps adapter, which forwards each step to this window
 * or to the shell services. Screens are built on demand and held by guarded pointers. A screen
 * counts as open only while it exists and is not hidden, and closeScreens, Escape handling and the
 * package queue all rely on that. Package paths from drops or a handed command line join a queue
 * of batches. Once ending_ is set, drops, handed lines and closing no longer act.
 */
#include "app/ui/MainWindow.h"

#include "app/PackageArgument.h"
#include "app/ui/MainMenuScreen.h"
#include "app/ui/MessagesWindow.h"
#include "app/ui/OptionsScreen.h"
#include "app/ui/PanelScale.h"
#include "app/ui/ScreenFrame.h"
#include "app/ui/Twips.h"
#include "effects/AssetPaths.h"
#include "install/records/GameSession.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QKeyEvent>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>

namespace veltro::ui {

// The start's steps, carried out on this window and the services behind it.
class MainWindow::Steps final : public app::StartupSteps {
public:
    // Holds references only, so it must not outlive the window; initApplication builds one on the
    // stack for each start.
    explicit Steps(MainWindow& window) : w_(window), s_(window.services_) {}

    std::string commandLineTail() override { return app::commandLineTail(w_.arguments_); }
    std::string programFolder() override { return w_.programFolder(); }
    std::string checkFile(const std::string& path) override { return s_.checkFile(path); }
    void chompaSay(const std::string& message, const std::string& kind) override {
        s_.chompaSay(message, kind);
    }
    void endProgramAtOnce() override { w_.endProgramAtOnce(); }
    void lookUpGameFolder() override { s_.lookUpGameFolder(); }
    void loadFlags() override { s_.loadFlags(); }
    void playSfx(const std::string& path, unsigned flags) override { s_.playSfx(path, flags); }
    void clearGoodbyePending() override { s_.clearGoodbyePending(); }
    bool assistantOn() override { return s_.assistantOn(); }
    void chompaStart() override { s_.chompaStart(); }
    void showMainMenu() override { w_.showMainMenu(); }
    void setStatusText(const std::string& text) override {
        w_.setStatusText(QString::fromStdString(text));
    }
    void recoverInterruptedChanges() override {
        // Recovery gets the game path and the writable program folder, and reports each message
        // through the assistant with its kind turned into text.
        install::recoverInterruptedChanges({s_.gamePath(), w_.programFolders_.writable},
                                           [this](const std::string& message, assistant::MessageKind kind) {
                                               s_.chompaSay(message, assistant::kindText(kind));
                                           });
    }
    void checkPluginFramework() override { s_.checkPluginFramework(); }
    std::string gamePath() override { return s_.gamePath(); }
    void clearFileAttributes(const std::string& path) override { s_.clearFileAttributes(path); }
    void upgradePluginLayout() override { s_.upgradePluginLayout(); }
    void registerPackageFileType() override { s_.registerPackageFileType(); }
    void cancelFirstHint() override { s_.cancelFirstHint(); }
    // Only a start with a package opens the installer here: that package waits for it.
    void showPackager() override {
        const std::string path = app::packagePathFromCommandLine(w_.globals().CommandLine);
        if (!path.empty()) w_.queuePackages({path});
        w_.showPackager();
    }
    std::string chompaAsk(const std::string& question, const std::string& kind) override {
        return s_.chompaAsk(question, kind);
    }
    // The start's request for options goes through openOptionsForAnotherGameFolder, which also
    // disables and retitles the menu's Options entry.
    void showOptions() override { w_.openOptionsForAnotherGameFolder(); }

private:
    MainWindow& w_;
    app::ShellServices& s_;
};

MainWindow::MainWindow(app::ShellServices& services, ProgramFolders folders,
                       std::vector<std::string> arguments, QWidget* parent)
    : QMainWindow(parent), services_(services), programFolders_(std::move(folders)),
      arguments_(std::move(arguments)) {
    installFontLookalikes();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Veltro Installer"));
    // The icon is set only when the picture loads; a null pixmap leaves Qt's default icon in
    // place.
    if (const QPixmap icon = loadPictureFile(programFolder() + assets::programIcon()); !icon.isNull())
        setWindowIcon(QIcon(icon));
    // By default, ending quits the Qt event loop with code 0; endProgramAtOnce sets ending_ before
    // calling it.
    programEnder_ = [] { QCoreApplication::exit(0); };

    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAcceptDrops(true);

    screenArea_ = new QWidget(this);
    screenArea_->setObjectName(QStringLiteral("screenArea"));
    screenArea_->setAutoFillBackground(true);
    screenArea_->setPalette(black);
    setCentralWidget(screenArea_);

    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    bar->setFixedHeight(px(375));
    bar->setFont(designFont(QStringLiteral("Comic Sans MS"), 8.25, true));
    // The panel's colours: its peach on its black, the panels' edges in its lilac.
    QPalette barPalette = bar->palette();
    // The same colours go into all three groups, so the bar looks the same when the window is
    // inactive or disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        barPalette.setColor(group, QPalette::Window, Qt::black);
        barPalette.setColor(group, QPalette::WindowText, rgb(0xFFCC99));
        barPalette.setColor(group, QPalette::Light, rgb(0xCC99CC));
        barPalette.setColor(group, QPalette::Dark, rgb(0x664C66));
    }
    bar->setPalette(barPalette);
    bar->setAutoFillBackground(true);
    auto makePanel = [bar](const QString& name, const QString& text) {
        auto* panel = new QLabel(text, bar);
        panel->setObjectName(name);
        // Sunken panel frames draw their edges from the Light and Dark roles set in the bar's
        // palette above.
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setContentsMargins(4, 0, 4, 0);
        return panel;
    };
    statusPanel_ = makePanel(QStringLiteral("StatusText"), QStringLiteral("Status"));
    timePanel_ = makePanel(QStringLiteral("Time"), QString());
    datePanel_ = makePanel(QStringLiteral("Date"), QString());
    timePanel_->setMinimumWidth(px(2540));
    datePanel_->setMinimumWidth(px(2540));
    timePanel_->setAlignment(Qt::AlignCenter);
    datePanel_->setAlignment(Qt::AlignCenter);
    // Stretch 1 lets the status text take all the width the permanent widgets on the right leave
    // free.
    bar->addWidget(statusPanel_, 1);
    // What was said, to read again: the bubble and the boxes do not keep it.
    messagesButton_ = new QPushButton(QStringLiteral("Messages"), bar);
    messagesButton_->setObjectName(QStringLiteral("cmdMessages"));
    messagesButton_->setFlat(true);
    messagesButton_->setCursor(Qt::PointingHandCursor);
    messagesButton_->setToolTip(QStringLiteral("Every message and question of this session"));
    messagesButton_->setFont(bar->font());
    messagesButton_->setStyleSheet(QStringLiteral("QPushButton { color: #FFCC99; border: 1px solid #664C66; padding: 0 8px; }"
                                                  "QPushButton:hover, QPushButton:focus { color: black; background: #FFCC99; }"));
    connect(messagesButton_, &QPushButton::clicked, this, &MainWindow::showMessages);
    bar->addPermanentWidget(messagesButton_);
    bar->addPermanentWidget(timePanel_);
    bar->addPermanentWidget(datePanel_);
    setStatusBar(bar);

    // Client area of 9630 x 7500 twips, the status bar included: the screens are drawn for it.
    // Any other size shows them scaled to fit, keeping their shape, centred on black.
    panelScale_ = new PanelScale(screenArea_, QSize(px(9630), px(7500) - bar->height()));
    resize(px(9630), px(7500));
    // The window can shrink to half the design size in each direction; PanelScale fits the screens
    // to whatever size results.
    setMinimumSize(px(9630) / 2, px(7500) / 2);

    // The clock panels update themselves: once now, then whenever their text can change.
    clockTimer_.setSingleShot(true);
    clockTimer_.setTimerType(Qt::CoarseTimer);
    connect(&clockTimer_, &QTimer::timeout, this, &MainWindow::updateClock);
    // The first call sets both texts and arms the single-shot timer; each later run of updateClock
    // arms it again.
    updateClock();

    // Both timers fire every 2 s. msgTimerTick stops its timer on the first tick, so the first
    // hint comes once, about 2 s after the window is built, while the message pump keeps ticking.
    msgTimer_.setInterval(2000);
    timerBuffer_.setInterval(2000);
    connect(&msgTimer_, &QTimer::timeout, this, &MainWindow::msgTimerTick);
    connect(&timerBuffer_, &QTimer::timeout, this, &MainWindow::timerBufferTick);
    msgTimer_.start();
    timerBuffer_.start();
}

MainWindow::~MainWindow() = default;

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    panelScale_->fitInto(screenArea_->size());
}

// A screen that has closed is gone for the program, even before Qt has deleted it.
MainMenuScreen* MainWindow::mainMenu() const {
    return mainMenu_ && !mainMenu_->isHidden() ? mainMenu_.data() : nullptr;
}
OptionsScreen* MainWindow::options() const {
    return options_ && !options_->isHidden() ? options_.data() : nullptr;
}
QWidget* MainWindow::packager() const {
    return packager_ && !packager_->isHidden() ? packager_.data() : nullptr;
}

QWidget* MainWindow::installedVeltros() const {
    return installed_ && !installed_->isHidden() ? installed_.data() : nullptr;
}

void MainWindow::msgTimerTick() {
    msgTimer_.stop();
    services_.firstHintTick();
}

void MainWindow::timerBufferTick() { services_.messagePumpTick(); }

void MainWindow::updateClock() {
    const QDateTime now = QDateTime::currentDateTime();
    // A default QLocale follows the system locale unless the program has set another default.
    const QLocale locale;
    const QString timeFormat = locale.timeFormat(QLocale::ShortFormat);
    timePanel_->setText(locale.toString(now.time(), timeFormat));
    datePanel_->setText(locale.toString(now.date(), QLocale::ShortFormat));
    // The next update comes when the text shown can change: every second where the system's
    // short format shows seconds, else when the minute turns.
    const bool showsSeconds = timeFormat.contains(QLatin1Char('s'));
    // At 12:34:56.300 with seconds shown, the wait is 1000 - 300 = 700 ms. Without seconds it is
    // 60000 - 56300 = 3700 ms. The extra 50 ms puts the next reading just past the turn rather
    // than just before it.
    const int msToNextChange =
        showsSeconds ? 1000 - now.time().msec() : 60000 - (now.time().second() * 1000 + now.time().msec());
    clockTimer_.start(msToNextChange + 50);
}

app::StartOutcome MainWindow::load() {
    // Centres using the frame size, so the title bar and borders count toward the centring.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        const QSize outer = frameGeometry().size();
        move(available.left() + (available.width() - outer.width()) / 2,
             available.top() + (available.height() - outer.height()) / 2);
    }
    // A start that ends for missing core files returns before the skin and the caption are set.
    if (initApplication() == app::StartOutcome::EndedForMissingCoreFiles)
        return app::StartOutcome::EndedForMissingCoreFiles;
    loadMainMenuSkin();
    setWindowTitle(QString::fromStdString(app::mainWindowCaption(globals_.VersionLabel)));
    return app::StartOutcome::Completed;
}

app::StartOutcome MainWindow::initApplication(app::StartReason reason) {
    Steps steps(*this);
    return app::InitApplication(globals_, steps, reason);
}

void MainWindow::loadMainMenuSkin() {
    try {
        // The skin loads only when the menu exists. Any exception is dropped, so load still
        // returns Completed.
        if (mainMenu_) effects::loadSkin(effects::mainMenuSkin(), programFolder(), *mainMenu_);
    } catch (...) {
    }
}

void MainWindow::setStatusText(const QString& text) { statusPanel_->setText(text); }
QString MainWindow::statusText() const { return statusPanel_->text(); }

void MainWindow::showMessages() {
    MessagesWindow messages(services_.messageLog(), this);
    messages.exec();
}

void MainWindow::closeScreens() {
    // Only those still shown: a closed one would give the menu back a second time.
    for (QWidget* screen : {packager(), installedVeltros(), static_cast<QWidget*>(options())}) {
        if (screen) screen->close();
    }
}

void MainWindow::showMainMenu() {
    // A menu that has closed but is not yet deleted counts as absent, so a fresh one is built in
    // its place.
    if (!mainMenu()) mainMenu_ = new MainMenuScreen(*this);
    mainMenu_->show();
    // Showing a screen shows the frame window with it, so the start's later questions appear
    // over the program rather than before it.
    if (!ending_ && !isVisible()) show();
}

void MainWindow::closeMainMenu() {
    if (mainMenu_) {
        MainMenuScreen* menu = mainMenu_;
        // The pointer is cleared before close, so mainMenu() already returns null while the menu's
        // close handling runs.
        mainMenu_ = nullptr;
        menu->close();
    }
}

void MainWindow::showOptions() {
    if (!options()) options_ = new OptionsScreen(*this);
    options_->show();
    options_->raise();
}

void MainWindow::showPackager() {
    // With no packager open and no packagerFactory_ set, nothing is created or shown.
    if (!packager() && packagerFactory_) packager_ = packagerFactory_(*this);
    if (packager_) {
        packager_->show();
        packager_->raise();
    }
}

void MainWindow::queuePackages(std::vector<std::string> paths) {
    // Empty batches are dropped, so the queue holds only non-empty batches, and an empty result
    // from takeQueuedPackages means the queue is empty.
    if (!paths.empty()) queuedPackages_.push_back(std::move(paths));
}

std::vector<std::string> MainWindow::takeQueuedPackages() {
    // Batches come out first in, first out; each call removes one batch.
    if (queuedPackages_.empty()) return {};
    std::vector<std::string> paths = std::move(queuedPackages_.front());
    queuedPackages_.pop_front();
    return paths;
}

namespace {

// The local files and folders a drag carries; nothing when it carries anything else.
std::vector<std::string> droppedPaths(const QMimeData* data) {
    // A single non-local URL rejects the whole drag, so a mixed drop is refused rather than partly
    // taken. Paths are converted to the system's separators.
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) return {};
        paths.push_back(QDir::toNativeSeparators(url.toLocalFile()).toStdString());
    }
    return paths;
}

} // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // The drag is accepted only while the program is not ending and the drag carries local paths;
    // the drop repeats both checks.
    if (!ending_ && !droppedPaths(event->mimeData()).empty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths = droppedPaths(event->mimeData());
    if (ending_ || paths.empty()) return;
    event->acceptProposedAction();
    queuePackages(std::move(paths));
    openQueuedPackages();
}

void MainWindow::openHandedCommandLine(const QString& commandLineTail) {
    // The window comes forward even when the line holds no package. A parse error is reported as a
    // Critical message and queues nothing.
    if (ending_) return;
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    std::string path;
    try {
        path = app::packagePathFromCommandLine(commandLineTail.toStdString());
    } catch (const std::exception& error) {
        services_.chompaSay(error.what(), "Critical");
        return;
    }
    if (path.empty()) return;
    queuePackages({std::move(path)});
    openQueuedPackages();
}

void MainWindow::openQueuedPackages() {
    if (!packagesQueued() || ending_) return;
    // A question or a box stands open: the package waits until it is answered.
    if (QApplication::activeModalWidget()) {
        // Retried every 250 ms until no modal widget is active; each retry checks the queue and
        // ending_ again.
        QTimer::singleShot(250, this, &MainWindow::openQueuedPackages);
        return;
    }
    if (packager()) {
        // With the packager already open, the batch stays queued and packageQueued is emitted for
        // it.
        emit packageQueued();
        return;
    }
    // The other screens close with their own unload handling, as Escape closes them.
    if (QWidget* screen = installedVeltros()) screen->close();
    if (QWidget* screen = options()) screen->close();
    showPackager();
}

void MainWindow::showInstalledVeltros() {
    if (!installedVeltros() && installedFactory_) installed_ = installedFactory_(*this);
    if (installed_) {
        installed_->show();
        installed_->raise();
    }
}

void MainWindow::openOptionsForAnotherGameFolder() {
    if (mainMenu_) {
        // Marks the menu's Options entry and title as the other entries do when they open their
        // screens, then shows Options.
        if (QLabel* entry = mainMenu_->control(QStringLiteral("lblOptions"))) entry->setEnabled(false);
        mainMenu_->setTitle(QStringLiteral("Options"));
    }
    showOptions();
}

void MainWindow::endProgramAtOnce() {
    // ending_ is set before the ender runs, so drops, handed command lines and closeEvent see it
    // from then on.
    ending_ = true;
    if (programEnder_) programEnder_();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Escape leads back to the main menu from every screen; what a screen's widgets leave
    // unanswered comes here.
    // Not while an install started from the command line holds the menu.
    const bool menuFree = mainMenu() && mainMenu()->isEnabled();
    // Escape is taken only when a screen besides the menu is open; otherwise it goes to
    // QMainWindow like any other key.
    if (event->key() == Qt::Key_Escape && menuFree && (packager() || installedVeltros() || options())) {
        closeScreens();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!ending_) {
        // The screens close first, each with its own unload handling; then the assistant's window.
        if (packager_) packager_->close();
        if (installed_) installed_->close();
        if (options_) options_->close();
        closeMainMenu();
        // An exception from closing the assistant window is dropped, so the close event is still
        // accepted.
        try {
            services_.closeAssistantWindow();
        } catch (...) {
        }
    }
    event->accept();
}

} // namespace veltro::ui

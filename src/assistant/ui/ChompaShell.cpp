/*
 * Connects the assistant core to Qt widgets. The core calls the view methods to load, place and
 * drop its two windows, to switch timers and to show the message box used when the assistant is
 * off. The shell's 40 ms figure timer and 5 ms input box timer, together with the main window's
 * two timers, call back into the core's ticks. Each timer's wanted state is kept apart from
 * whether timers run at all, so tests can halt every timer without losing what the core asked for.
 * Windows are created when first loaded, released through deleteLater, and the input box runs in a
 * nested event loop.
 */
#include "assistant/ui/ChompaShell.h"

#include "assistant/ui/AssistantGeometry.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace veltro::ui {

using assistant::AssistantTimer;

ChompaShell::ChompaShell(bool& assistantOn, const std::string& programFolder,
                         effects::SoundEffects* sound, QObject* parent)
    : QObject(parent), pictures_(programFolder), core_(*this, assistantOn, sound, programFolder) {
    // By default ending the program quits the application's event loop with code zero;
    // setProgramEnder replaces this.
    programEnder_ = [] { QCoreApplication::exit(0); };
    animationTimer_.setInterval(40);
    inputBoxTimer_.setInterval(5);
    animationTimer_.setTimerType(Qt::PreciseTimer);
    inputBoxTimer_.setTimerType(Qt::PreciseTimer);
    connect(&animationTimer_, &QTimer::timeout, this, &ChompaShell::animationTick);
    connect(&inputBoxTimer_, &QTimer::timeout, this, &ChompaShell::inputBoxTimerTick);
}

ChompaShell::~ChompaShell() {
    // A nested loop that is still running is told to quit before the windows it waits on are
    // deleted.
    if (modalLoop_) modalLoop_->quit();
    // data() is null for a window that is already gone, and deleting null does nothing.
    delete box_.data();
    delete helper_.data();
}

void ChompaShell::setMainWindowTimers(QTimer* timerBuffer, QTimer* msgTimer) {
    timerBuffer_ = timerBuffer;
    msgTimer_ = msgTimer;
    // Timers handed over late take the state the core already asked for, so a buffer timer
    // disabled before this call stays stopped.
    applyTimer(timerBuffer_, enabled_[static_cast<int>(AssistantTimer::Buffer)]);
    applyTimer(msgTimer_, enabled_[static_cast<int>(AssistantTimer::FirstHint)]);
}

void ChompaShell::setTimersRunning(bool running) {
    // Turning timers back on restarts each one whose wanted state is on; the figure timer follows
    // animationEnabled_, not enabled_.
    timersRunning_ = running;
    applyTimer(&animationTimer_, animationEnabled_);
    applyTimer(&inputBoxTimer_, enabled_[static_cast<int>(AssistantTimer::InputBox)]);
    applyTimer(timerBuffer_, enabled_[static_cast<int>(AssistantTimer::Buffer)]);
    applyTimer(msgTimer_, enabled_[static_cast<int>(AssistantTimer::FirstHint)]);
}

bool ChompaShell::timerEnabled(AssistantTimer timer) const { return enabled_[static_cast<int>(timer)]; }

void ChompaShell::applyTimer(QTimer* timer, bool enabled) {
    // A main-window timer not yet handed over, or already destroyed, is null here.
    if (!timer) return;
    if (enabled && timersRunning_) {
        // Switching a running timer on again starts its interval afresh, as re-enabling does.
        timer->start();
    } else {
        timer->stop();
    }
}

void ChompaShell::setTimerEnabled(AssistantTimer timer, bool enabled) {
    // The wanted state is recorded even when the timer is absent or timers are paused, so a later
    // setMainWindowTimers or setTimersRunning applies it.
    enabled_[static_cast<int>(timer)] = enabled;
    switch (timer) {
    case AssistantTimer::Buffer: applyTimer(timerBuffer_, enabled); break;
    case AssistantTimer::FirstHint: applyTimer(msgTimer_, enabled); break;
    case AssistantTimer::InputBox: applyTimer(&inputBoxTimer_, enabled); break;
    }
}

// ---------------------------------------------------------------------------------------------
// Geometry: twips relative to the screen's usable area.

QPoint ChompaShell::screenOrigin() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, positions are taken from (0,0).
    return screen ? screen->availableGeometry().topLeft() : QPoint();
}

assistant::TwipSize ChompaShell::screenSize() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen, 800 by 600 pixels are assumed, which is 12000 by 9000 twips.
    const QSize size = screen ? screen->availableGeometry().size() : QSize(800, 600);
    return {pixelsToTwips(size.width()), pixelsToTwips(size.height())};
}

assistant::TwipRect ChompaShell::mainWindowRect() const {
    if (!mainWindow_) {
        // No main window yet: one of the design size, centred.
        const assistant::TwipSize screen = screenSize();
        // With the 12000-twip fallback width this gives Left = (12000 - 9630) / 2 = 1185.
        return {(screen.Width - 9630) / 2, (screen.Height - 7500) / 2, 9630, 7500};
    }
    // The frame geometry includes the window manager's frame, so the core gets the outer rect to
    // place the assistant against.
    const QPoint topLeft = mainWindow_->frameGeometry().topLeft() - screenOrigin();
    const QSize size = mainWindow_->frameGeometry().size();
    return {pixelsToTwips(topLeft.x()), pixelsToTwips(topLeft.y()), pixelsToTwips(size.width()),
            pixelsToTwips(size.height())};
}

void ChompaShell::moveMainWindow(const assistant::TwipRect& rect) {
    if (mainWindow_) placeWindow(mainWindow_, rect);
}

// Rects are outer rects: the frame the window manager adds comes off the client size.
void ChompaShell::placeWindow(QWidget* window, const assistant::TwipRect& rect) {
    // For example, a helper 3510 twips wide is 234 pixels, and with an 8-pixel frame its client
    // area gets 226.
    const QSize frameExtra = window->frameGeometry().size() - window->geometry().size();
    const QPoint topLeft = screenOrigin() + QPoint(twipsToPixels(rect.Left), twipsToPixels(rect.Top));
    // Clamped to at least one pixel, so a rect smaller than the frame never yields an empty or
    // negative size.
    const QSize client(std::max(1, twipsToPixels(rect.Width) - frameExtra.width()),
                       std::max(1, twipsToPixels(rect.Height) - frameExtra.height()));
    if (window->frameGeometry().topLeft() != topLeft) window->move(topLeft);
    if (window->size() != client) {
        // The main window stays resizable by the user; the assistant windows get fixed sizes.
        if (window == mainWindow_)
            window->resize(client);
        else
            window->setFixedSize(client);
    }
}

// ---------------------------------------------------------------------------------------------
// frmChompa_Helper

void ChompaShell::loadHelperWindow() {
    // The window is created once and reused on later loads; its stop button and the user's close
    // are routed into the core.
    if (!helper_) {
        helper_ = new frmChompa_Helper(pictures_);
        helper_->connect(helper_->cmdStop_Talk(), &QPushButton::clicked, this, [this] { core_.StopTalkClick(); });
        helper_->onUserClose = [this] { core_.HelperWindowUnload(); };
    }
    // Loading always starts the figure timer, even when the window already existed.
    animationEnabled_ = true;
    applyTimer(&animationTimer_, true);
}

void ChompaShell::showHelperWindow() {
    if (!helper_) return;
    helper_->show();
}

void ChompaShell::unloadHelperWindow() {
    animationEnabled_ = false;
    applyTimer(&animationTimer_, false);
    if (!helper_) return;
    frmChompa_Helper* window = helper_;
    // helper_ is cleared and onUserClose dropped before closing, so this close does not call
    // HelperWindowUnload again when that handler started the unload.
    helper_ = nullptr;
    window->onUserClose = nullptr;
    window->closeQuietly();
    // Deletion is left to the event loop, since this can run inside one of the window's own
    // handlers.
    window->deleteLater();
}

void ChompaShell::showHelperState(const assistant::HelperWindowState& helper) {
    // State shown before the window is loaded or after it is unloaded is dropped.
    if (!helper_) return;
    placeWindow(helper_, helper.Rect);
    helper_->showState(helper);
}

// ---------------------------------------------------------------------------------------------
// frmChompa_InputBox

void ChompaShell::loadInputBox() {
    // A second load while a box exists keeps the existing box and its answer handler.
    if (box_) return;
    box_ = new frmChompa_InputBox(pictures_, mainWindow_);
    box_->onAnswer = [this](const std::string& answer) { core_.InputBoxAnswer(answer); };
}

void ChompaShell::showInputBoxState(const assistant::InputBoxState& box) {
    if (!box_) return;
    placeWindow(box_, box.Rect);
    const QColor mainColour = mainWindow_ ? mainWindow_->palette().color(QPalette::Window) : QColor(Qt::black);
    box_->showState(box, mainColour);
}

void ChompaShell::runInputBoxModal() {
    if (!box_) return;
    box_->show();
    box_->raise();
    box_->activateWindow();
    // Every timer keeps firing in here: the figure walks and talks, the pump delivers.
    QEventLoop loop;
    // modalLoop_ points at this local loop only while exec runs, so unloadInputBox and endProgram
    // can end it.
    modalLoop_ = &loop;
    QPointer<frmChompa_InputBox> box = box_;
    // If the box has already gone or is not visible, the loop is skipped and the call returns at
    // once.
    if (box && box->isVisible()) loop.exec();
    modalLoop_ = nullptr;
}

void ChompaShell::unloadInputBox() {
    // The input box timer stops whatever its wanted state in enabled_ says.
    applyTimer(&inputBoxTimer_, false);
    if (box_) {
        frmChompa_InputBox* box = box_;
        box_ = nullptr;
        box->onAnswer = nullptr;
        box->closeQuietly();
        box->deleteLater();
    }
    // Quitting the loop after the box is released lets runInputBoxModal return.
    if (modalLoop_) modalLoop_->quit();
}

// ---------------------------------------------------------------------------------------------

void ChompaShell::showMessageBox(const std::string& text, assistant::MessageIcon icon) {
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    switch (icon) {
    case assistant::MessageIcon::Information: boxIcon = QMessageBox::Information; break;
    case assistant::MessageIcon::Question: boxIcon = QMessageBox::Question; break;
    case assistant::MessageIcon::Exclamation: boxIcon = QMessageBox::Warning; break;
    case assistant::MessageIcon::Critical: boxIcon = QMessageBox::Critical; break;
    // With no icon, no box is shown at all.
    case assistant::MessageIcon::None: return;
    }
    QMessageBox box(boxIcon, QStringLiteral("Mod Installer"), QString::fromStdString(text), QMessageBox::Ok,
                    mainWindow_ && mainWindow_->isVisible() ? mainWindow_.data() : nullptr);
    box.setObjectName(QStringLiteral("ModInstallerMessage"));
    box.exec();
}

void ChompaShell::endProgram() {
    animationEnabled_ = false;
    // Every timer stops outright, leaving enabled_ unchanged, so nothing ticks into the core while
    // the program ends.
    for (QTimer* timer : {&animationTimer_, &inputBoxTimer_, timerBuffer_.data(), msgTimer_.data()})
        if (timer) timer->stop();
    if (box_) box_->closeQuietly();
    if (helper_) helper_->closeQuietly();
    // Any waiting runInputBoxModal is released before the program ender runs.
    if (modalLoop_) modalLoop_->quit();
    if (programEnder_) programEnder_();
}

} // namespace veltro::ui

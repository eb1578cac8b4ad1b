#pragma once

#include "assistant/ChompaHelper.h"
#include "assistant/ui/ChompaPictures.h"
#include "assistant/ui/frmChompa_Helper.h"
#include "assistant/ui/frmChompa_InputBox.h"

#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace veltro::ui {

// The assistant on the desktop: the core's view over frmChompa_Helper, frmChompa_InputBox and
// the off-path message box, with the figure's and the input box's timers wired to the core's
// ticks. The main window hands over its Timer_Buffer and Msg_Timer so the assistant can stop
// and restart them, and connects their timeouts to timerBufferTick() and msgTimerTick().
class ChompaShell : public QObject, public assistant::ChompaView {
    Q_OBJECT
public:
    // assistantOn is the program's AssistantOn flag; sound may be null (silent).
    ChompaShell(bool& assistantOn, const std::string& programFolder,
                effects::SoundEffects* sound = nullptr, QObject* parent = nullptr);
    ~ChompaShell() override;

    assistant::ChompaHelper& core() { return core_; }
    const assistant::ChompaState& state() const { return core_.state(); }

    void setMainWindow(QWidget* mainWindow) { mainWindow_ = mainWindow; }
    void setMainWindowTimers(QTimer* timerBuffer, QTimer* msgTimer);
    // How the program ends after the good-bye; QCoreApplication::exit(0) unless replaced.
    void setProgramEnder(std::function<void()> ender) { programEnder_ = std::move(ender); }
    // Tests drive every tick themselves: the timers keep their on/off state but never run.
    void setTimersRunning(bool running);

    // Timer handlers, also for the main window's timers.
    void timerBufferTick() { core_.TimerBufferTick(); }
    void msgTimerTick() { core_.MsgTimerTick(); }
    void animationTick() { core_.AnimationTick(); }
    void inputBoxTimerTick() { core_.InputBoxTimerTick(); }

    bool timerEnabled(assistant::AssistantTimer timer) const;
    QTimer& animationTimer() { return animationTimer_; }
    QTimer& inputBoxTimer() { return inputBoxTimer_; }

    frmChompa_Helper* helperWindow() const { return helper_; }
    frmChompa_InputBox* inputBox() const { return box_; }

    // ChompaView
    void loadHelperWindow() override;
    void showHelperWindow() override;
    void unloadHelperWindow() override;
    void showHelperState(const assistant::HelperWindowState& helper) override;
    assistant::TwipSize screenSize() const override;
    assistant::TwipRect mainWindowRect() const override;
    void moveMainWindow(const assistant::TwipRect& rect) override;
    void loadInputBox() override;
    void showInputBoxState(const assistant::InputBoxState& box) override;
    void runInputBoxModal() override;
    void unloadInputBox() override;
    void setTimerEnabled(assistant::AssistantTimer timer, bool enabled) override;
    void showMessageBox(const std::string& text, assistant::MessageIcon icon) override;
    void endProgram() override;

private:
    QPoint screenOrigin() const;
    void placeWindow(QWidget* window, const assistant::TwipRect& rect);
    void applyTimer(QTimer* timer, bool enabled);

    ChompaPictures pictures_;
    assistant::ChompaHelper core_;
    QPointer<QWidget> mainWindow_;
    QPointer<QTimer> timerBuffer_;
    QPointer<QTimer> msgTimer_;
    QTimer animationTimer_;
    QTimer inputBoxTimer_;
    bool timersRunning_ = true;
    bool enabled_[3] = {true, true, false};
    bool animationEnabled_ = false;
    std::function<void()> programEnder_;

    QPointer<frmChompa_Helper> helper_;
    QPointer<frmChompa_InputBox> box_;
    QEventLoop* modalLoop_ = nullptr;
};

} // namespace veltro::ui

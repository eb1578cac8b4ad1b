#pragma once

#include "assistant/ChompaState.h"
#include "assistant/ChompaView.h"
#include "assistant/MessageLog.h"
#include "effects/SoundEffects.h"

#include <string>

namespace veltro::assistant {

// Texts the assistant says on its own.
inline constexpr const char* kGoodbyeText = "Good-Bye and Have a nice day!";
inline constexpr const char* kGreetingText = "Hi, I'm Chompa! How can I help you?";
inline constexpr const char* kFirstHintText = "Click on the Make New Ship Plugin Button to Begin!!!";

// Window sizes in twips.
inline constexpr int kHelperWidth = 3510;
inline constexpr int kHelperLoadedHeight = 3555;
inline constexpr int kInputBoxWidth = 3495;
inline constexpr int kInputBoxHeight = 1815;
inline constexpr int kInputBoxExtra = 50;     // the gap added by loading and by ChompaAsk
inline constexpr float kWalkStep = 3.0f;
inline constexpr int kWalkStepsPerTick = 25;
inline constexpr float kWalkedOff = -999.0f;
inline constexpr int kInputBoxGrowth = 150;

// Where frmChompa_Helper goes when it loads: against the left edge of the centred main window,
// with the same top. On a screen too narrow for both, the assistant window stops at the screen's
// left edge and pushes the main window right, which narrows only as far as it must to stay on
// the screen. Twips throughout.
struct HelperPlacement {
    TwipRect Helper;
    TwipRect Main;
};
HelperPlacement placeHelperWindow(TwipSize screen, TwipRect main, TwipRect helper);

// Message-box icon, stop-button icon and talking frames of a message kind.
MessageIcon messageIconFor(const std::string& kind);
int stopIconFor(const std::string& kind);          // 0: the button keeps its icon
FrameSet talkFramesFor(const std::string& kind);   // None: the picture does not change

// The module Chompa_Helper with the figure control, the assistant window and the input box:
// every rule of the assistant, driven by ticks. The shell calls the tick and event functions
// from its timers and widgets and draws what the view is told.
class ChompaHelper {
public:
    // assistantOn is the program's AssistantOn flag; closing the assistant window clears it.
    // The click of the buttons plays through sound from the program folder's Sfx; without
    // sound the assistant is silent.
    ChompaHelper(ChompaView& view, bool& assistantOn, effects::SoundEffects* sound = nullptr,
                 std::string programFolder = {});

    ChompaState& state() { return state_; }
    const ChompaState& state() const { return state_; }

    // Where every message and question (with its answer) is kept as it is said; none when null.
    void setMessageLog(MessageLog* log) { log_ = log; }

    // Messages and questions.
    void ChompaSay(const std::string& message, const std::string& kind);
    std::string ChompaAsk(const std::string& question, const std::string& kind);
    void ChompaStart();
    void ChompaArmButtons();
    // The main menu's Exit with the assistant on: the good-bye goes behind whatever still waits,
    // and once it has been spoken the figure walks off and the program ends.
    void ChompaGoodbye();

    // frmMain's timers: Timer_Buffer (the message pump) and Msg_Timer (the first hint).
    void TimerBufferTick();
    void MsgTimerTick();
    // A run started to install a package gives no first hint: nothing there is for the user to
    // click.
    void CancelFirstHint();
    // Nothing is being said and nothing waits to be said: what the assistant was given has
    // reached the user.
    bool Quiet() const;

    // Chompa_Animation_Control: Chompa_Animation_Timer's tick and one walk step.
    void AnimationTick();
    void ChompaWalk();
    float stoppingPoint() const;

    // frmChompa_Helper.
    void ChompaHideBubble();
    void StopTalkClick();
    void HelperWindowUnload();
    // The window manager may give the assistant window another size than asked for; the
    // stopping point and the input box follow the window as it really is.
    void HelperWindowMoved(const TwipRect& actual);

    // frmChompa_InputBox: InputBox_Timer's tick and the answer buttons ("Yes", "No", "All").
    void InputBoxTimerTick();
    void InputBoxAnswer(const std::string& answer);

private:
    void say(const std::string& message, const std::string& kind, bool mustDeliver);
    void queueMessage(const std::string& message, const std::string& kind, bool mustDeliver);
    void handOverFirstWaiting();
    void shiftBuffer();
    void admitHeldMessages();
    void loadHelperWindow();
    void loadInputBox();
    void unloadInputBox();
    void setTimer(AssistantTimer timer, bool enabled);
    void resizeHelper(int heightChange);
    void refreshHelper() { view_.showHelperState(state_.Helper); }
    void refreshInputBox() { view_.showInputBoxState(state_.InputBox); }
    void playClick();

    ChompaView& view_;
    bool& assistantOn_;
    effects::SoundEffects* sound_;
    std::string programFolder_;
    ChompaState state_;
    bool pumpRunning_ = false;
    MessageLog* log_ = nullptr;
};

} // namespace veltro::assistant

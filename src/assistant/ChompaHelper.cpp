#include "assistant/ChompaHelper.h"

#include "effects/AssetPaths.h"
#include "effects/SoundFlags.h"
#include "platform/CodePage.h"

namespace veltro::assistant {
namespace {

bool turnsMad(const std::string& kind) { return kind == "Warning" || kind == "Critical"; }

// The bubble stays open for (characters + 10) ticks; characters count as the label holds them,
// in UTF-16 units.
int spokenLength(const std::string& text) {
    return static_cast<int>(codepage::utf8ToUtf16(text).size());
}

} // namespace

HelperPlacement placeHelperWindow(TwipSize screen, TwipRect main, TwipRect helper) {
    helper.Left = (screen.Width - main.Width) / 2 - helper.Width;
    helper.Top = (screen.Height - main.Height) / 2;
    // One twip at a time, so the main window is pushed exactly as far as the assistant needs and
    // narrowed only by what would otherwise leave the screen.
    while (helper.Left < 0) {
        ++helper.Left;
        if (helper.right() > main.Left) ++main.Left;
        if (main.right() > screen.Width) --main.Width;
    }
    return {helper, main};
}

MessageIcon messageIconFor(const std::string& kind) {
    if (kind == "Information") return MessageIcon::Information;
    if (kind == "Question") return MessageIcon::Question;
    if (kind == "Warning") return MessageIcon::Exclamation;
    if (kind == "Critical") return MessageIcon::Critical;
    return MessageIcon::None;
}

int stopIconFor(const std::string& kind) {
    if (kind == "Information") return 1;
    if (kind == "Question") return 2;
    if (kind == "Warning") return 3;
    if (kind == "Critical") return 4;
    return 0;
}

FrameSet talkFramesFor(const std::string& kind) {
    if (kind == "Information") return FrameSet::Talk;
    if (kind == "Question" || kind == "Warning") return FrameSet::Sad;
    if (kind == "Critical") return FrameSet::Critical;
    if (kind == "Mad") return FrameSet::Mad;
    return FrameSet::None;
}

ChompaHelper::ChompaHelper(ChompaView& view, bool& assistantOn, effects::SoundEffects* sound,
                           std::string programFolder)
    : view_(view), assistantOn_(assistantOn), sound_(sound), programFolder_(std::move(programFolder)) {}

// ---------------------------------------------------------------------------------------------
// Messages and questions

void ChompaHelper::ChompaSay(const std::string& message, const std::string& kind) {
    if (log_) log_->add(kind, message);
    say(message, kind, false);
}

void ChompaHelper::say(const std::string& message, const std::string& kind, bool mustDeliver) {
    ChompaState& s = state_;
    if (!assistantOn_) {
        const MessageIcon icon = messageIconFor(kind);
        if (icon != MessageIcon::None) view_.showMessageBox(message, icon);
        return;
    }

    if (s.ChompaX <= kWalkedOff || !s.Helper.Loaded) {
        // The assistant window was closed (or the figure left it, or a start with a package did
        // not open it): start over. A message that
        // was waiting becomes current together with its own kind and mark, and the buffer moves
        // up behind it, so nothing that waited is stranded. When the pump itself is handing
        // that message over, it is taken below and the pump moves the buffer.
        if (!pumpRunning_ && !s.MsgText[0].empty()) {
            handOverFirstWaiting();
        } else {
            s.CurrentMsg.clear();
            s.MsgKind[0] = kind;
            s.MsgAsk[0] = false;
        }
        ChompaStart();
        ChompaArmButtons();
    }

    if ((s.ChompaMode != "Talk" && s.ChompaMode != "Walk") || s.CurrentMsg.empty()) {
        s.CurrentMsg = message;
        s.MsgKind[0] = kind;
        // One step right of a standing figure, so the next tick's first step arrives and speaks.
        s.ChompaX += kWalkStep;
        s.ChompaMode = "Walk";
        s.MsgAsk[0] = s.AskPending;
        s.TalkTicks = 0;
        ChompaArmButtons();
        s.AskPending = false;
        return;
    }

    queueMessage(message, kind, mustDeliver);
}

void ChompaHelper::queueMessage(const std::string& message, const std::string& kind, bool mustDeliver) {
    ChompaState& s = state_;
    const bool keep = mustDeliver || s.AskPending;
    if (!keep && s.Helper.LabelText == message) return;
    if (s.HeldMessages.empty()) {
        for (int i = 0; i < kWaitingSlots; ++i) {
            if (!s.MsgText[i].empty()) continue;
            s.MsgText[i] = message;
            s.MsgKind[i + 1] = kind;
            s.MsgAsk[i + 1] = s.AskPending;
            s.AskPending = false;
            return;
        }
    }
    // Every slot is taken: it waits for the next free one. A message dropped here was a result
    // the player never learned of (the fate of a mod, a file that could not be written).
    s.HeldMessages.push_back({message, kind, s.AskPending});
    s.AskPending = false;
}

std::string ChompaHelper::ChompaAsk(const std::string& question, const std::string& kind) {
    ChompaState& s = state_;
    // Every question is asked, even one the bubble still shows: two files of one name in
    // different folders ask the same words, and an answer nobody gave must not count as no.
    s.ChompaAnswer.clear();
    if (assistantOn_) {
        s.AskPending = true;
        say(question, kind, false);
    }

    loadInputBox();
    s.InputBox.Rect.Height += kInputBoxExtra;
    s.InputBox.Question = question;
    s.InputBox.ThreeButtons = kind == "Warning";
    if (assistantOn_) resizeHelper(kInputBoxExtra);
    refreshInputBox();

    if (log_) log_->add("Question", question);
    view_.runInputBoxModal();
    if (log_) log_->add("Answer", s.ChompaAnswer.empty() ? std::string("(none)") : s.ChompaAnswer);
    return s.ChompaAnswer;
}

void ChompaHelper::ChompaStart() {
    ChompaState& s = state_;
    s.FrameNo = 0;
    s.TalkTicks = 0;
    if (!s.Helper.Loaded) loadHelperWindow();
    const float oneStepRight = static_cast<float>(s.Helper.Rect.Width) / 2.0f - 501.0f + kWalkStep;
    if (s.ChompaX != oneStepRight) s.ChompaX = static_cast<float>(s.Helper.Rect.Width);
    s.ChompaMode = "Walk";
    s.FrameMax = 8;
    s.Helper.Visible = true;
    view_.showHelperWindow();
    refreshHelper();
}

void ChompaHelper::ChompaArmButtons() {
    ChompaState& s = state_;
    if (!s.MsgAsk[0]) return;
    s.TimerBufferEnabled = false;
    setTimer(AssistantTimer::Buffer, false);
    loadInputBox();
    s.InputBox.ButtonsEnabled = true;
    refreshInputBox();
}

void ChompaHelper::ChompaGoodbye() {
    ChompaState& s = state_;
    if (!assistantOn_) return;
    if (!s.MsgText[0].empty() || !s.HeldMessages.empty()) {
        // Said last: the pump marks it when it hands it over.
        queueMessage(kGoodbyeText, "Information", true);
        return;
    }
    say(kGoodbyeText, "Information", true);
    if (s.MsgText[0].empty()) s.GoodbyePending = true;
}

// ---------------------------------------------------------------------------------------------
// frmMain's timers

void ChompaHelper::TimerBufferTick() {
    ChompaState& s = state_;
    if (!s.TimerBufferEnabled || s.ProgramEnded || pumpRunning_) return;
    if (s.MsgText[0].empty() || s.ChompaMode == "Talk") return;
    // The figure is still walking in with another message: leave the waiting one where it is.
    if (assistantOn_ && s.Helper.Loaded && s.ChompaMode == "Walk" && !s.CurrentMsg.empty() &&
        s.ChompaX > kWalkedOff)
        return;

    // With the assistant off the hand-over shows a modal box whose nested loop keeps this timer
    // firing; those ticks wait until this one has moved the buffer on.
    pumpRunning_ = true;
    const std::string text = s.MsgText[0];
    // With the assistant off a waiting question is already on screen in its input box; a
    // message box of the same words first would only stand in front of it.
    if (assistantOn_ || !s.MsgAsk[1]) say(text, s.MsgKind[1], false);
    if (text == kGoodbyeText) s.GoodbyePending = true;
    shiftBuffer();
    pumpRunning_ = false;
    ChompaArmButtons();
    // No figure is left to walk off after the good-bye: its message box was the last word.
    if (s.GoodbyePending && !assistantOn_ && !s.ProgramEnded) {
        s.ProgramEnded = true;
        view_.endProgram();
    }
}

void ChompaHelper::CancelFirstHint() {
    state_.MsgTimerEnabled = false;
    setTimer(AssistantTimer::FirstHint, false);
}

bool ChompaHelper::Quiet() const {
    const ChompaState& s = state_;
    if (!s.MsgText[0].empty() || !s.HeldMessages.empty() || s.AskPending) return false;
    if (!assistantOn_ || !s.Helper.Loaded || s.ChompaX <= kWalkedOff) return true;
    return s.ChompaMode.empty();
}

void ChompaHelper::MsgTimerTick() {
    ChompaState& s = state_;
    if (!s.MsgTimerEnabled) return;
    s.MsgTimerEnabled = false;
    setTimer(AssistantTimer::FirstHint, false);
    if (assistantOn_) ChompaSay(kFirstHintText, "Information");
}

void ChompaHelper::handOverFirstWaiting() {
    state_.CurrentMsg = state_.MsgText[0];
    shiftBuffer();
}

void ChompaHelper::shiftBuffer() {
    ChompaState& s = state_;
    for (int j = 0; j < kMsgSlots - 1; ++j) {
        s.MsgText[j] = s.MsgText[j + 1];
        s.MsgKind[j] = s.MsgKind[j + 1];
        s.MsgAsk[j] = s.MsgAsk[j + 1];
    }
    s.MsgText[kMsgSlots - 1].clear();
    s.MsgKind[kMsgSlots - 1].clear();
    s.MsgAsk[kMsgSlots - 1] = false;
    admitHeldMessages();
}

void ChompaHelper::admitHeldMessages() {
    ChompaState& s = state_;
    for (int i = 0; i < kWaitingSlots && !s.HeldMessages.empty(); ++i) {
        if (!s.MsgText[i].empty()) continue;
        const HeldMessage held = s.HeldMessages.front();
        s.HeldMessages.pop_front();
        s.MsgText[i] = held.Text;
        s.MsgKind[i + 1] = held.Kind;
        s.MsgAsk[i + 1] = held.Ask;
    }
}

// ---------------------------------------------------------------------------------------------
// The figure

float ChompaHelper::stoppingPoint() const {
    const int width = state_.Helper.Loaded ? state_.Helper.Rect.Width : kHelperWidth;
    return static_cast<float>(width) / 2.0f - 501.0f;
}

void ChompaHelper::AnimationTick() {
    ChompaState& s = state_;
    if (!s.Helper.Loaded || s.ProgramEnded) return;

    for (int i = 0; i < kWalkStepsPerTick; ++i) {
        if (s.ChompaMode == "Walk") ChompaWalk();
        if (s.ProgramEnded || !s.Helper.Loaded) return;
    }

    if (s.ChompaMode == "Walk") {
        s.Helper.Picture = {FrameSet::WalkL, s.FrameNo};
        if (s.Helper.BubbleVisible) ChompaHideBubble();
    }

    if (s.ChompaMode == "Talk") {
        if (s.TalkTicks >= spokenLength(s.Helper.LabelText) + 10) {
            s.FrameNo = 8;
            s.FrameMax = 8;
            s.ChompaMode.clear();
            s.TalkTicks = 0;
            // The bubble stays until the next message or a click on it: a player who looked away
            // (or reads slowly) still finds what was said.
            if (s.GoodbyePending) s.ChompaMode = "Walk";
        }
        const FrameSet set = talkFramesFor(s.MsgKind[0]);
        if (set != FrameSet::None) s.Helper.Picture = {set, s.FrameNo};
        ++s.TalkTicks;
    }

    if (turnsMad(s.MsgKind[0]) && s.ChompaMode.empty()) {
        // The same text stays up for a second period while the figure is angry.
        s.TalkTicks = 0;
        s.MsgKind[0] = "Mad";
        s.FrameMax = 7;
        s.ChompaMode = "Talk";
    }

    s.FrameNo = s.FrameNo >= s.FrameMax ? 0 : s.FrameNo + 1;
    refreshHelper();
}

void ChompaHelper::ChompaWalk() {
    ChompaState& s = state_;
    const float before = s.ChompaX;
    const float stop = stoppingPoint();
    s.ChompaMode = "Walk";
    s.ChompaX -= kWalkStep;
    // Arrival is the step that reaches or crosses the stopping point, so a window whose width
    // does not fit the step still stops the figure there instead of letting it walk through.
    const bool arrived = before > stop && s.ChompaX <= stop;
    if (arrived) s.ChompaX = stop;
    s.Helper.FigureLeft = s.ChompaX;

    if (arrived) {
        s.ChompaMode = "Talk";
        s.Helper.BubbleVisible = true;
        if (const int icon = stopIconFor(s.MsgKind[0]); icon != 0) s.Helper.StopIcon = icon;
        s.Helper.LabelText = s.CurrentMsg;
    }
    refreshHelper();

    if (s.ChompaX <= kWalkedOff) {
        if (s.GoodbyePending) {
            s.ProgramEnded = true;
            view_.endProgram();
        } else if (assistantOn_) {
            ChompaSay(kGreetingText, "Information");
        } else {
            HelperWindowUnload();
            s.ChompaMode.clear();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// frmChompa_Helper

void ChompaHelper::loadHelperWindow() {
    ChompaState& s = state_;
    view_.loadHelperWindow();
    s.Helper = HelperWindowState{};
    s.Helper.Loaded = true;
    const TwipRect main = view_.mainWindowRect();
    const HelperPlacement placed =
        placeHelperWindow(view_.screenSize(), main, TwipRect{0, 0, kHelperWidth, kHelperLoadedHeight});
    if (placed.Main != main) view_.moveMainWindow(placed.Main);
    s.Helper.Rect = placed.Helper;
    refreshHelper();
}

void ChompaHelper::ChompaHideBubble() {
    ChompaState& s = state_;
    if (s.MsgAsk[0]) return;
    s.Helper.BubbleVisible = false;
    refreshHelper();
}

void ChompaHelper::StopTalkClick() {
    ChompaState& s = state_;
    if (!s.Helper.Loaded || !s.Helper.BubbleVisible) return;   // the button is hidden with the bubble
    playClick();
    s.TalkTicks = 999;
    s.MsgAsk[0] = false;
    ChompaHideBubble();
    if (turnsMad(s.MsgKind[0])) s.MsgKind[0] = "Mad";
}

void ChompaHelper::HelperWindowUnload() {
    ChompaState& s = state_;
    if (!s.Helper.Loaded) return;
    s.ChompaX = kWalkedOff;
    // The figure went with its window: whatever it was saying is over, so the pump hands what
    // still waits to the message boxes instead of waiting for a talk that never ends.
    s.ChompaMode.clear();
    assistantOn_ = false;
    s.Helper = HelperWindowState{};
    view_.unloadHelperWindow();
    // After Exit the main window is already hidden: closing the assistant then must not leave
    // a program running with no window at all.
    if (s.GoodbyePending && !s.ProgramEnded) {
        s.ProgramEnded = true;
        view_.endProgram();
    }
}

void ChompaHelper::HelperWindowMoved(const TwipRect& actual) {
    if (state_.Helper.Loaded) state_.Helper.Rect = actual;
}

void ChompaHelper::resizeHelper(int heightChange) {
    if (!state_.Helper.Loaded) return;
    state_.Helper.Rect.Height += heightChange;
    refreshHelper();
}

// ---------------------------------------------------------------------------------------------
// frmChompa_InputBox

void ChompaHelper::loadInputBox() {
    ChompaState& s = state_;
    if (s.InputBox.Loaded) return;
    view_.loadInputBox();
    InputBoxState& box = s.InputBox;
    box = InputBoxState{};
    box.Loaded = true;
    box.Rect = TwipRect{0, 0, kInputBoxWidth, kInputBoxHeight};
    if (assistantOn_) {
        // Hangs under the assistant window, which grows to hold it.
        box.Rect.Left = s.Helper.Rect.Left + 50;
        box.Rect.Top = s.Helper.Rect.bottom();
        resizeHelper(box.Rect.Height + kInputBoxExtra);
    } else {
        // Centred on the main window, where the player looks, as a message box would be.
        const TwipRect main = view_.mainWindowRect();
        box.Rect.Top = main.Top + (main.Height - box.Rect.Height) / 2;
        box.Rect.Left = main.Left + (main.Width - box.Rect.Width) / 2;
        box.PlainButtons = true;
        box.ButtonsEnabled = true;
    }
    // Opens from nothing to the right.
    box.TargetWidth = static_cast<float>(box.Rect.Width - 70);
    box.Rect.Width = 0;
    box.TimerEnabled = true;
    setTimer(AssistantTimer::InputBox, true);
    refreshInputBox();
}

void ChompaHelper::InputBoxTimerTick() {
    InputBoxState& box = state_.InputBox;
    if (!box.Loaded || !box.TimerEnabled) return;
    if (static_cast<float>(box.Rect.Width) < box.TargetWidth) {
        box.Rect.Width += kInputBoxGrowth;
    } else {
        box.TimerEnabled = false;
        setTimer(AssistantTimer::InputBox, false);
    }
    refreshInputBox();
}

void ChompaHelper::InputBoxAnswer(const std::string& answer) {
    const InputBoxState& box = state_.InputBox;
    if (!box.Loaded || !box.ButtonsEnabled) return;
    if (answer != "Yes" && answer != "No" && !(answer == "All" && box.ThreeButtons)) return;
    playClick();
    state_.ChompaAnswer = answer;
    unloadInputBox();
}

void ChompaHelper::unloadInputBox() {
    ChompaState& s = state_;
    if (assistantOn_) resizeHelper(-(s.InputBox.Rect.Height + kInputBoxExtra));
    s.TimerBufferEnabled = true;
    setTimer(AssistantTimer::Buffer, true);
    s.MsgAsk[0] = false;
    ChompaHideBubble();
    // Ends the question's speaking at the next tick; a message already walking in after it keeps
    // its full time.
    if (s.ChompaMode == "Talk") s.TalkTicks = 999;
    if (s.InputBox.TimerEnabled) setTimer(AssistantTimer::InputBox, false);
    s.InputBox = InputBoxState{};
    view_.unloadInputBox();
}

void ChompaHelper::setTimer(AssistantTimer timer, bool enabled) { view_.setTimerEnabled(timer, enabled); }

void ChompaHelper::playClick() {
    if (sound_)
        sound_->PlaySfx(programFolder_ + std::string(assets::kClick), nullptr,
                        effects::SND_ASYNC | effects::SND_NOSTOP | effects::SND_FILENAME);
}

} // namespace veltro::assistant

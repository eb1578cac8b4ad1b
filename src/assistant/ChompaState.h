#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>

// The assistant's whole shared state. Every message and question of the program passes
// through it, so it keeps the names the rest of the program uses for it.
namespace veltro::assistant {

// Geometry is kept in twips (15 to the pixel at 96 dpi), relative to the screen.
struct TwipRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    int right() const { return Left + Width; }
    int bottom() const { return Top + Height; }
    bool operator==(const TwipRect&) const = default;
};

struct TwipSize {
    int Width = 0;
    int Height = 0;
    bool operator==(const TwipSize&) const = default;
};

// The figure's frame sets; None means the control shows no picture yet.
enum class FrameSet { None, WalkL, Talk, Sad, Critical, Mad };

struct FigurePicture {
    FrameSet Set = FrameSet::None;
    int Frame = 0;
    bool operator==(const FigurePicture&) const = default;
};

// Message-box icons, valued as the Windows message-box styles they stand for.
enum class MessageIcon : int { None = 0, Critical = 16, Question = 32, Exclamation = 48, Information = 64 };

inline constexpr int kMsgSlots = 11;       // MsgText[0..10]; slot 10 only feeds the shift
inline constexpr int kWaitingSlots = 10;   // slots 0..9 take messages

// A message that must not be lost (a question, the good-bye) and found every slot taken. It
// enters the buffer as soon as the pump frees a slot.
struct HeldMessage {
    std::string Text;
    std::string Kind;
    bool Ask = false;
    bool operator==(const HeldMessage&) const = default;
};

// What frmChompa_Helper shows.
struct HelperWindowState {
    bool Loaded = false;
    bool Visible = false;
    TwipRect Rect;
    bool BubbleVisible = false;   // Shape1, Shape2(0..3), cmdStop_Talk and lblChompa_Label
    std::string LabelText;        // lblChompa_Label: the last message the figure spoke
    int StopIcon = 0;             // index into ImageList_vbType, 0 = no picture yet
    FigurePicture Picture;        // the figure control's visible frame
    float FigureLeft = 1200.0f;   // Chompa_Helper's left edge
};

// What frmChompa_InputBox shows.
struct InputBoxState {
    bool Loaded = false;
    TwipRect Rect;
    float TargetWidth = 0.0f;
    bool TimerEnabled = false;    // InputBox_Timer
    bool ButtonsEnabled = false;
    bool ThreeButtons = false;    // kind "Warning" adds "Yes to &All"
    bool PlainButtons = false;    // assistant off: caption-only buttons on the main window's colour
    std::string Question;         // lblInput
};

struct ChompaState {
    std::string CurrentMsg;
    std::array<std::string, kMsgSlots> MsgText;
    std::array<std::string, kMsgSlots> MsgKind;   // [0] current message, [j+1] belongs to MsgText[j]
    std::array<bool, kMsgSlots> MsgAsk{};          // laid out like MsgKind
    std::string ChompaMode;                        // "Walk", "Talk" or ""
    float ChompaX = 0.0f;
    int FrameNo = 0;
    int FrameMax = 0;
    int TalkTicks = 0;
    bool AskPending = false;
    bool GoodbyePending = false;
    std::string ChompaAnswer;

    std::deque<HeldMessage> HeldMessages;

    // frmMain's two assistant timers.
    bool TimerBufferEnabled = true;
    bool MsgTimerEnabled = true;

    HelperWindowState Helper;
    InputBoxState InputBox;

    bool ProgramEnded = false;
};

} // namespace veltro::assistant

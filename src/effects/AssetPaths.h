#pragma once

// Names of the program's own run-time files, relative to the program folder and written the
// way the program builds its paths (a leading backslash, backslash separators), so callers
// append them to the program folder and pass the result through nativePath().
//
// The generator in assets/ writes exactly these files, and the screens load them.

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

namespace veltro::assets {

// Skin bitmaps of the three screens.
inline constexpr std::string_view kBorderLeft = "\\Gfx\\BorderLeft.bmp";
inline constexpr std::string_view kBorderRight = "\\Gfx\\BorderRight.bmp";
inline constexpr std::string_view kButtonBlue = "\\Gfx\\ButtonBlue.bmp";
inline constexpr std::string_view kButtonBlueOver = "\\Gfx\\ButtonBlue_Over.bmp";
inline constexpr std::string_view kButtonMenu = "\\Gfx\\ButtonMenu.bmp";
inline constexpr std::string_view kButtonMenuOver = "\\Gfx\\ButtonMenu_Over.bmp";
inline constexpr std::string_view kCommands = "\\Gfx\\Commands.bmp";
inline constexpr std::string_view kLabelBlue = "\\Gfx\\LabelBlue.bmp";
inline constexpr std::string_view kLongLabel = "\\Gfx\\LongLabel.bmp";
inline constexpr std::string_view kMainMenu = "\\Gfx\\MainMenu.bmp";
inline constexpr std::string_view kMainScreen = "\\Gfx\\MainScreen.bmp";
inline constexpr std::string_view kTabBorder = "\\Gfx\\TabBorder.bmp";

// The logo of the main menu and the Help window (215 x 87), and the About window's picture.
inline constexpr std::string_view kLogo = "\\Gfx\\Logo.bmp";
inline constexpr std::string_view kAboutPicture = "\\Gfx\\About.bmp";

// The assistant's pictures. Figure frames have the assistant window's colour #800080 as
// background; the kind icons (33 x 34) and the input box's button pictures (80 x 50 and
// 88 x 50, 8-bit colour) use pure red #FF0000 as their transparent colour.
enum class FigureSet { WalkL, Talk, Sad, Critical, Mad };
inline constexpr std::array<FigureSet, 5> kFigureSets = {
    FigureSet::WalkL, FigureSet::Talk, FigureSet::Sad, FigureSet::Critical, FigureSet::Mad};
inline constexpr int kFigureFrames = 9;

inline constexpr std::string_view figureSetName(FigureSet set) {
  switch (set) {
    case FigureSet::WalkL: return "ChompaWalkL";
    case FigureSet::Talk: return "ChompaTalk";
    case FigureSet::Sad: return "ChompaSad";
    case FigureSet::Critical: return "ChompaCritical";
    case FigureSet::Mad: return "ChompaMad";
  }
  return "";
}

// "\Gfx\Chompa\ChompaTalk3.bmp" for frame 3 of the talking set; frames are 0 to 8.
inline std::string figureFrame(FigureSet set, int frame) {
  return "\\Gfx\\Chompa\\" + std::string(figureSetName(set)) + std::to_string(frame) + ".bmp";
}

// Kind icons in the image list's order: 1 Information, 2 Question, 3 Warning, 4 Critical.
inline constexpr std::array<std::string_view, 4> kKindIcons = {
    "\\Gfx\\Chompa\\IconInformation.bmp", "\\Gfx\\Chompa\\IconQuestion.bmp",
    "\\Gfx\\Chompa\\IconWarning.bmp", "\\Gfx\\Chompa\\IconCritical.bmp"};

inline constexpr std::string_view kInputYes = "\\Gfx\\Chompa\\InputYes.bmp";
inline constexpr std::string_view kInputNo = "\\Gfx\\Chompa\\InputNo.bmp";

// Frames of the three display panels: the digits are the frame number with leading zeros to
// the set's width.
struct PanelFrameSet {
  std::string_view prefix;
  int digits;
  int first;
  int last;
};
inline constexpr PanelFrameSet kMainPanel{"\\Gfx\\VideoFX\\LCARS_Main", 3, 0, 89};
inline constexpr PanelFrameSet kGraphPanel{"\\Gfx\\VideoFX\\LCARS_Graph", 2, 0, 79};
inline constexpr PanelFrameSet kOptionsPanel{"\\Gfx\\VideoFX\\LCARS_Options", 3, 90, 149};

inline std::string panelFrame(const PanelFrameSet& set, int frame) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%0*d", set.digits, frame);
  return std::string(set.prefix) + digits + ".jpg";
}

// Sound effects.
inline constexpr std::string_view kSystemsOnline = "\\Sfx\\SystemsOnline.wav";
inline constexpr std::string_view kCriticalError = "\\Sfx\\CriticalError.wav";
inline constexpr std::string_view kQuestion = "\\Sfx\\Question.wav";
inline constexpr std::string_view kClick = "\\Sfx\\Click.wav";
inline constexpr std::string_view kOverBeep = "\\Sfx\\OverBeep.wav";
inline constexpr std::string_view kExecute = "\\Sfx\\Execute.wav";
inline constexpr std::string_view kShutDown = "\\Sfx\\ShutDown.wav";
inline constexpr std::string_view kCommandBeep = "\\Sfx\\CommandBeep.wav";
inline constexpr std::string_view kScroll = "\\Sfx\\Scroll.wav";
inline constexpr std::string_view kBackgroundBeep = "\\Sfx\\BackgroundBeep.wav";

// The plugin framework's copy: every folder inside it is copied into the game folder.
inline constexpr std::string_view kFoundation = "\\Foundation";

} // namespace veltro::assets

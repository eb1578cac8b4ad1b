#pragma once

// Names of the program's own run-time files, relative to the program folder and written the
// way the program builds its paths (a leading backslash, backslash separators), so callers
// append them to the program folder and pass the result through nativePath().
//
// The generator in assets/ writes exactly these files, and the screens load them.

#include <array>
#include <string>
#include <string_view>

namespace veltro::assets {

// The skin bitmaps are named in effects/Skins.h, the display panels' frames in
// effects/DisplayPanel.h.

// The logo of the main menu and the Help window (215 x 87), and the About window's picture.
inline constexpr std::string_view kLogo = "\\Gfx\\Logo.bmp";
inline constexpr std::string_view kAboutPicture = "\\Gfx\\About.bmp";
// The program's entry in the desktop's menus: a drawn 256 x 256 icon with transparency (the
// windows carry programIcon() below).
inline constexpr std::string_view kMenuIcon = "\\Gfx\\VeltroInstaller.png";
// The same picture as a Windows icon file: what Explorer shows for a package.
inline constexpr std::string_view kTypeIcon = "\\Gfx\\VeltroInstaller.ico";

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

// The program's icon, on its main window and the assistant's: the assistant at rest.
inline std::string programIcon() { return figureFrame(FigureSet::Talk, 8); }

// Kind icons in the image list's order: 1 Information, 2 Question, 3 Warning, 4 Critical.
inline constexpr std::array<std::string_view, 4> kKindIcons = {
    "\\Gfx\\Chompa\\IconInformation.bmp", "\\Gfx\\Chompa\\IconQuestion.bmp",
    "\\Gfx\\Chompa\\IconWarning.bmp", "\\Gfx\\Chompa\\IconCritical.bmp"};

inline constexpr std::string_view kInputYes = "\\Gfx\\Chompa\\InputYes.bmp";
inline constexpr std::string_view kInputNo = "\\Gfx\\Chompa\\InputNo.bmp";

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

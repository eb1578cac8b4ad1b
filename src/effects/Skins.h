#pragma once

#include <span>
#include <string>
#include <string_view>

namespace veltro::effects {

// Skin bitmaps in the program folder's Gfx folder.
inline constexpr std::string_view kButtonMenu = "ButtonMenu.bmp";
inline constexpr std::string_view kButtonMenuOver = "ButtonMenu_Over.bmp";
// The main menu's entry that lies in the main panel's right column, a block of that column.
inline constexpr std::string_view kButtonColumn = "ButtonColumn.bmp";
inline constexpr std::string_view kButtonColumnOver = "ButtonColumn_Over.bmp";
inline constexpr std::string_view kButtonBlue = "ButtonBlue.bmp";
inline constexpr std::string_view kButtonBlueOver = "ButtonBlue_Over.bmp";

// program folder + "\Gfx\" + file
std::string skinPath(std::string_view programFolder, std::string_view file);

// One picture assignment of a skin loader: the control (and its index within a control array,
// -1 for a single control), the file, and whether the control stretches the picture to its own
// size instead of taking the picture's size.
struct SkinAssignment {
    std::string_view control;
    int index;
    std::string_view file;
    bool stretched;
};

std::span<const SkinAssignment> mainMenuSkin();
std::span<const SkinAssignment> optionsSkin();
std::span<const SkinAssignment> packagerSkin();
std::span<const SkinAssignment> installedVeltrosSkin();

// Where a screen takes its pictures. loadPicture may raise anything (a missing file, a control
// index the screen does not have); the loader ignores that and goes on with the next picture.
class SkinTarget {
public:
    virtual ~SkinTarget() = default;
    virtual void loadPicture(std::string_view control, int index, const std::string& path,
                             bool stretched) = 0;
};

// Applies every assignment in order; returns how many pictures were loaded.
int loadSkin(std::span<const SkinAssignment> skin, std::string_view programFolder,
             SkinTarget& target);

} // namespace veltro::effects

/*
 * Holds each screen's skin as a static table of picture assignments. A table is applied by
 * building each file's path under the program folder and handing it to a SkinTarget. The spans the
 * four accessor functions return view those tables, which live for the whole program, so callers
 * may keep them. loadSkin goes through a table in order, counts the loads that return and swallows
 * any exception, so one bad entry never stops the rest.
 */
#include "effects/Skins.h"

namespace veltro::effects {

std::string skinPath(std::string_view programFolder, std::string_view file) {
    // Joins with backslashes on every platform: folder "P" and "ButtonBlue.bmp" give
    // "P\Gfx\ButtonBlue.bmp". The folder is used as given, so a trailing separator would double.
    std::string path(programFolder);
    path += "\\Gfx\\";
    path += file;
    return path;
}

namespace {

// The loaders try indices some screens do not have (the main menu has buttons 2 to 5 only);
// those assignments simply fail and are skipped.
constexpr SkinAssignment kMainMenu[] = {
    {"imgButton", 0, kButtonMenu, false},    {"imgButton", 1, kButtonMenu, false},
    {"imgButton", 2, kButtonMenu, false},    {"imgButton", 3, kButtonMenu, false},
    {"imgButton", 4, kButtonMenu, false},    {"imgButton", 5, kButtonMenu, false},
    {"imgButton", 6, kButtonColumn, false},
    {"imgLCARS", -1, "MainScreen.bmp", false}, {"imgMenuBorders", -1, "MainMenu.bmp", false},
};

// The two command buttons take the plain blue face, unstretched; the borders and long label
// stretch to their controls.
constexpr SkinAssignment kOptions[] = {
    {"imgBoxL", 0, "BorderLeft.bmp", true},   {"imgBoxR", 0, "BorderRight.bmp", true},
    {"imgBoxL", 1, "BorderLeft.bmp", true},   {"imgBoxR", 1, "BorderRight.bmp", true},
    {"imgCommand", 0, kButtonBlue, false},    {"imgCommand", 1, kButtonBlue, false},
    {"imgBorder", 0, "TabBorder.bmp", true},  {"imgBorder", 1, "TabBorder.bmp", true},
    {"imgBorder", 2, "TabBorder.bmp", true},  {"imgCommandBorder", -1, "Commands.bmp", true},
    {"imgLongLabel", -1, "LongLabel.bmp", true},
};

constexpr SkinAssignment kPackager[] = {
    {"imgBoxL", 0, "BorderLeft.bmp", true},   {"imgBoxR", 0, "BorderRight.bmp", true},
    {"imgBoxL", 1, "BorderLeft.bmp", true},   {"imgBoxR", 1, "BorderRight.bmp", true},
    {"imgBoxL", 2, "BorderLeft.bmp", true},   {"imgBoxR", 2, "BorderRight.bmp", true},
    {"imgBoxL", 3, "BorderLeft.bmp", true},   {"imgBoxR", 3, "BorderRight.bmp", true},
    {"imgCommand", 0, kButtonBlue, false},    {"imgCommand", 1, kButtonBlue, false},
    {"imgCommandBorder", 0, "Commands.bmp", true}, {"imgCommandBorder", 1, "Commands.bmp", false},
    {"imgLongLabel", 0, "LongLabel.bmp", true}, {"imgLongLabel", 1, "LongLabel.bmp", true},
    {"imgLabel", 0, "LabelBlue.bmp", false},
};

// The installed-packages screen: its package list (box 0), file list (box 1), ship list (box 2).
constexpr SkinAssignment kInstalledVeltros[] = {
    {"imgBoxL", 0, "BorderLeft.bmp", true},   {"imgBoxR", 0, "BorderRight.bmp", true},
    {"imgBoxL", 1, "BorderLeft.bmp", true},   {"imgBoxR", 1, "BorderRight.bmp", true},
    {"imgBoxL", 2, "BorderLeft.bmp", true},   {"imgBoxR", 2, "BorderRight.bmp", true},
    {"imgCommand", 0, kButtonBlue, false},    {"imgCommand", 1, kButtonBlue, false},
    {"imgCommandBorder", 0, "Commands.bmp", true},
    {"imgLongLabel", 0, "LongLabel.bmp", true}, {"imgLongLabel", 1, "LongLabel.bmp", true},
    {"imgLabel", 0, "LabelBlue.bmp", false},  {"imgLabel", 1, "LabelBlue.bmp", false},
};

} // namespace

// Each span covers its whole table, so its size is the number of entries listed above.
std::span<const SkinAssignment> installedVeltrosSkin() { return kInstalledVeltros; }
std::span<const SkinAssignment> mainMenuSkin() { return kMainMenu; }
std::span<const SkinAssignment> optionsSkin() { return kOptions; }
std::span<const SkinAssignment> packagerSkin() { return kPackager; }

int loadSkin(std::span<const SkinAssignment> skin, std::string_view programFolder,
             SkinTarget& target) {
    int loaded = 0;
    for (const auto& a : skin) {
        try {
            target.loadPicture(a.control, a.index, skinPath(programFolder, a.file), a.stretched);
            // Counts only when loadPicture returns; if it throws, the increment is skipped.
            ++loaded;
        } catch (...) {
            // A missing skin file leaves the control as it was; the screen still works.
        }
    }
    // Ranges from 0 to skin.size(): if two of the main menu's nine entries throw, the result is 7.
    return loaded;
}

} // namespace veltro::effects

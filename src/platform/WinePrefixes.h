#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

// Where players keep the game on Linux: the Wine prefixes they made by hand and those the common
// Wine front-ends make.
namespace veltro::win32 {

enum class WineFrontEnd { Wine, Lutris, Bottles, PlayOnLinux, Proton, Heroic };
std::string_view frontEndName(WineFrontEnd frontEnd);

struct WinePrefixPlace {
    WineFrontEnd frontEnd;
    std::filesystem::path prefix;
};

// On Linux winePrefix() first, whatever it holds (HKEY_LOCAL_MACHINE is read from it), then every
// other folder holding a system.reg among: ~/.wine; Lutris's ~/Games/*; Bottles'
// ~/.local/share/bottles/bottles/* and its Flatpak's ~/.var/app/com.usebottles.bottles/data/bottles/bottles/*;
// PlayOnLinux's ~/.PlayOnLinux/wineprefix/*; Proton's steamapps/compatdata/*/pfx under ~/.steam/steam
// and ~/.local/share/Steam; Heroic's prefixes below ~/Games/Heroic/Prefixes. Names in a folder
// in byte order; a prefix reached twice (a link, Steam's two homes) is listed once, first where
// met. On Windows there are none.
std::vector<WinePrefixPlace> winePrefixPlaces();

} // namespace veltro::win32

#pragma once

#include <filesystem>

// The per-user base folders of the XDG base-directory rules: the variable when it holds an
// absolute path (a relative one is ignored, as the rules require), else the default under $HOME.
namespace veltro {

std::filesystem::path homeFolder();          // $HOME, else "/"
std::filesystem::path xdgConfigHome();       // $XDG_CONFIG_HOME, else ~/.config
std::filesystem::path xdgDataHome();         // $XDG_DATA_HOME, else ~/.local/share

} // namespace veltro

#pragma once

#include <filesystem>
#include <string_view>

namespace veltro {

// The program builds game paths the way the game's own tools do, by gluing texts with
// backslashes (GamePath + "\scripts\Custom\Ships\X.py"). This turns such a text (UTF-8) into
// the path the file system wants, just before the file system is touched:
//   - backslashes become separators and doubled separators are harmless;
//   - on a case-sensitive file system each component that already exists is matched without
//     regard to case, so "\Scripts\custom" lands in an existing "scripts/Custom" as it would
//     on Windows or under Wine; components that do not exist keep the case they were given.
std::filesystem::path nativePath(std::string_view windowsStylePath);

} // namespace veltro

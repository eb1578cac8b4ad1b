#pragma once

// The program's version, as the project names it (CMakeLists.txt): "1.3". Its label, "BETA v1.3",
// is what the window's title, the messages about tables and upgrades and the command's --version
// carry.
namespace veltro {

inline constexpr const char* kVersionNumber = VELTRO_VERSION;
inline constexpr const char* kVersionLabel = "BETA v" VELTRO_VERSION;

} // namespace veltro

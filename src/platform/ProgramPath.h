#pragma once

#include <filesystem>

namespace veltro {

// The file this program runs from, with links resolved: what the desktop must start to run it
// again. Empty when the system cannot tell.
std::filesystem::path currentExecutablePath();

} // namespace veltro

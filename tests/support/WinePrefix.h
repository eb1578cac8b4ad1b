#pragma once

#include <filesystem>
#include <string>

namespace veltro::test {

// The sandboxed Wine prefix ($WINEPREFIX of the test run).
std::filesystem::path winePrefix();

// Writes the prefix's system.reg as Wine does: its header, then `body` (keys and values in
// Wine's text form, e.g. "[Software\\\\Wow6432Node\\\\Activision] 1700000000\n\"X\"=\"y\"\n").
void writeSystemReg(const std::string& body);

} // namespace veltro::test

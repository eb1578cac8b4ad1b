#pragma once

#include <filesystem>
#include <string>

namespace veltro::test {

// The temporary folder this test program owns; HOME, XDG_*, WINEPREFIX and TMPDIR point
// inside it for the whole run. Removed when the program ends.
const std::filesystem::path& sandboxRoot();

// A fresh, empty folder inside the sandbox for one test.
std::filesystem::path makeTempDir(const std::string& hint = "t");

void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);

} // namespace veltro::test

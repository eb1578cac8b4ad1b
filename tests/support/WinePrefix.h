#pragma once

#include "support/TestEnvironment.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace veltro::test {

// The sandboxed Wine prefix ($WINEPREFIX of the test run).
std::filesystem::path winePrefix();

// Writes the prefix's system.reg as Wine does: its header, then `body` (keys and values in
// Wine's text form, e.g. "[Software\\\\Wow6432Node\\\\Activision] 1700000000\n\"X\"=\"y\"\n").
void writeSystemReg(const std::string& body);
void writeSystemReg(const std::filesystem::path& prefix, const std::string& body);

// One key in that text form: `path` as the registry names it ("Software\Wow6432Node\X"), then
// `values`, each a line as regString() makes it.
std::string regKey(std::string_view path, const std::string& values);
// "name"="text", escaped as Wine writes it.
std::string regString(std::string_view name, std::string_view text);

// The game's entries as its installers leave them, in the 32-bit view of a 64-bit prefix
// (`wow64`) or the plain one, naming a Windows folder ("C:\Games\BC"):
// the publisher's V1.0 or V1.1 key ("V1.0", "V1.1") and the GOG release's key of `gogGame`.
std::string publisherEntry(std::string_view version, std::string_view windowsFolder, bool wow64 = true);
std::string gogEntry(std::string_view gogGame, std::string_view windowsFolder, bool wow64 = true);

// A player's home of one test's own: HOME points at a fresh folder and WINEPREFIX is unset, so
// the prefix is ~/.wine, as most players have it. Both come back when it ends.
class ScopedHome {
public:
    ScopedHome();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    ScopedEnv home_;
    ScopedEnv prefix_;
};

// Puts a game (an stbc.exe) into the prefix's C: folder `folder` ("Games/BC"); its native path.
std::filesystem::path installGame(const std::filesystem::path& prefix, const std::string& folder = "Games/BC");

} // namespace veltro::test

/*
 * Builds registry text and folders in a Wine prefix for tests. regString and regKey produce lines
 * in Wine's system.reg text form, publisherEntry and gogEntry compose them into the game's
 * installer keys, and writeSystemReg puts the header in front and writes the file. ScopedHome
 * gives a test its own HOME.
 */
#include "support/WinePrefix.h"

#include "support/TestEnvironment.h"

#include <cstdlib>

namespace veltro::test {
namespace {

std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        // A backslash or quote gets a backslash before it, so C:\Games becomes C:\\Games inside
        // the quotes.
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

std::string softwareKey(bool wow64, std::string_view rest) {
    // The 32-bit view of a 64-bit prefix keeps these keys under Wow6432Node.
    return std::string(wow64 ? "Software\\Wow6432Node\\" : "Software\\") + std::string(rest);
}

} // namespace

std::filesystem::path winePrefix() { return std::getenv("WINEPREFIX"); }

// path_ is declared first, so the folder exists before HOME is pointed at it; members end in
// reverse order, so WINEPREFIX is restored before HOME.
ScopedHome::ScopedHome()
    : path_(makeTempDir("home")), home_("HOME", path_.string()), prefix_("WINEPREFIX", "") {}

std::filesystem::path installGame(const std::filesystem::path& prefix, const std::string& folder) {
    const std::filesystem::path game = prefix / "drive_c" / folder;
    writeFile(game / "stbc.exe", "MZ");
    return game;
}

void writeSystemReg(const std::string& body) { writeSystemReg(winePrefix(), body); }

void writeSystemReg(const std::filesystem::path& prefix, const std::string& body) {
    writeFile(prefix / "system.reg",
              "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n" + body);
}

std::string regKey(std::string_view path, const std::string& values) {
    std::string key = "[";
    // Key paths double each backslash as well, so Software\X is written as [Software\\X].
    for (char c : path) key += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return key + "] 1700000000\n" + values + "\n\n";
}

std::string regString(std::string_view name, std::string_view text) {
    return "\"" + escaped(name) + "\"=\"" + escaped(text) + "\"";
}

std::string publisherEntry(std::string_view version, std::string_view windowsFolder, bool wow64) {
    return regKey(softwareKey(wow64, "Activision\\Star Trek: Bridge Commander\\" + std::string(version)),
                  regString("INSTALLPATH", windowsFolder));
}

std::string gogEntry(std::string_view gogGame, std::string_view windowsFolder, bool wow64) {
    return regKey(softwareKey(wow64, "GOG.com\\Games\\" + std::string(gogGame)),
                  regString("gameName", "Star Trek: Bridge Commander") + "\n" + regString("path", windowsFolder) +
                      "\n" + regString("exe", std::string(windowsFolder) + "\\stbc.exe"));
}

} // namespace veltro::test

// The package type in the Windows registry, read back as other programs see it. (Elsewhere the
// registry is the program's own file and the desktop's XDG entries: tests/desktop.)

#ifdef _WIN32

#include "helpers/FileTypeAssociation.h"
#include "platform/NativePath.h"

#include "support/RunCommand.h"
#include "support/TestEnvironment.h"
#include "support/TestRegistry.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace veltro;

namespace {

// Records each command the registration would run and reports exit status 0 without running
// anything.
class NoRunner final : public ProcessRunner {
public:
    int run(const std::vector<std::string>& arguments) override {
        calls.push_back(arguments);
        return 0;
    }
    std::vector<std::vector<std::string>> calls;
};

// Every value under a key and its subkeys, as reg.exe lists them: "<subkey>|<name>" -> "<type> <data>",
// the subkey relative to `key` and "(Default)" for the unnamed value.
std::map<std::string, std::string> regQuery(const std::string& key) {
    // A non-zero status is recorded as a failure, but whatever output came back is still parsed.
    const test::CommandResult result = test::runCommand("reg query " + test::shellQuoted(key) + " /s");
    EXPECT_EQ(result.status, 0) << result.output;
    std::map<std::string, std::string> values;
    std::istringstream lines(result.output);
    std::string line, subKey;
    while (std::getline(lines, line)) {
        // reg.exe ends its lines with CR LF, and getline leaves the CR on the line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A line that starts with the key opens a key section. The subkey is the rest of the line
        // without its leading backslash: for a key ending "\Veltro", the line
        // "…\Veltro\DefaultIcon" gives "DefaultIcon", and the key's own line gives an empty
        // subkey.
        if (line.rfind(key, 0) == 0) {
            subKey = line.substr(key.size());
            if (!subKey.empty() && subKey.front() == '\\') subKey.erase(0, 1);
            continue;
        }
        // "    <name>    <type>    <data>"
        if (line.rfind("    ", 0) != 0) continue;
        // Columns are split on four spaces. For example, "    (Default)    REG_SZ    Veltro" gives
        // name "(Default)", type "REG_SZ" and data "Veltro", stored as "|(Default)" → "REG_SZ
        // Veltro".
        const std::size_t nameEnd = line.find("    ", 4);
        if (nameEnd == std::string::npos) continue;
        const std::size_t typeEnd = line.find("    ", nameEnd + 4);
        const std::string name = line.substr(4, nameEnd - 4);
        const std::string type = line.substr(nameEnd + 4, typeEnd == std::string::npos ? std::string::npos : typeEnd - nameEnd - 4);
        // A value printed without a data column gets empty data.
        const std::string data = typeEnd == std::string::npos ? "" : line.substr(typeEnd + 4);
        values[subKey + "|" + name] = type + " " + data;
    }
    return values;
}

// A program folder as the zip unpacks it: the executable with its pictures beside it.
fs::path unpackedProgram(const std::string& folderName, bool withIcon) {
    const fs::path folder = test::makeTempDir(folderName);
    // With withIcon, the Gfx icon file is written. Without it, only an Sfx folder is made, so no
    // icon file exists beside the executable.
    if (withIcon) test::writeFile(folder / "Gfx" / "VeltroInstaller.ico", std::string("\0\0\1\0\1\0", 6));
    else fs::create_directories(folder / "Sfx");
    test::writeFile(folder / "veltro-installer.exe", "MZ");
    return folder / "veltro-installer.exe";
}

// The per-user classes root under the registry key that this test program uses for its user.
std::string classes() { return test::userRegistryKeyName() + "\\Software\\Classes"; }

} // namespace

TEST(FileTypeAssociation, AStartWritesTheTypeUnderTheUsersClassesForOtherProgramsToRead) {
    const fs::path program = unpackedProgram("Star Trek Mods", true);
    NoRunner runner;
    RegisterPackageFileType(program, runner);

    const std::string exe = utf8PathText(program);
    const std::string icon = utf8PathText(program.parent_path() / "Gfx" / "VeltroInstaller.ico");
    EXPECT_EQ(regQuery(classes() + "\\.Veltro"), (std::map<std::string, std::string>{
                                                     {"|(Default)", "REG_SZ Veltro"},
                                                     {"|Content Type", "REG_SZ Veltro File"},
                                                 }));
    EXPECT_EQ(regQuery(classes() + "\\Veltro"), (std::map<std::string, std::string>{
                                                    {"|(Default)", "REG_SZ Veltro Package"},
                                                    {"DefaultIcon|(Default)", "REG_SZ " + icon},
                                                    {"Shell\\Open\\Command|(Default)",
                                                     "REG_SZ \"" + exe + "\" \"%1\""},
                                                }));
    // The runner must not have been called.
    EXPECT_TRUE(runner.calls.empty()) << "Windows has no desktop caches to refresh";
}

TEST(FileTypeAssociation, AMovedProgramIsWrittenAtItsNewPlaceAndKeepsTheUsersOwnValues) {
    NoRunner runner;
    // The first registration is made at "old place". Then a command of the user's own is added
    // under the same type.
    RegisterPackageFileType(unpackedProgram("old place", true), runner);
    ASSERT_EQ(test::runCommand("reg add " + test::shellQuoted(classes() + "\\Veltro\\Shell\\Edit\\Command") +
                               " /ve /d notepad /f")
                  .status,
              0);

    // Moved to a folder without the icon file: the earlier icon stays, it is not ours to remove.
    const fs::path moved = unpackedProgram("new place", false);
    // The program is registered again at a new place that has no icon file.
    RegisterPackageFileType(moved, runner);

    const auto values = regQuery(classes() + "\\Veltro");
    EXPECT_EQ(values.at("Shell\\Open\\Command|(Default)"), "REG_SZ \"" + utf8PathText(moved) + "\" \"%1\"");
    EXPECT_EQ(values.at("Shell\\Edit\\Command|(Default)"), "REG_SZ notepad");
    // The earlier icon value still names the old folder.
    EXPECT_NE(values.at("DefaultIcon|(Default)").find("old place"), std::string::npos);
}

TEST(FileTypeAssociation, WhereTheUserMayNotWriteNothingIsWrittenAndNothingRaised) {
    const test::ScopedUnwritableUserRegistry unwritable;
    NoRunner runner;
    // Under an unwritable user registry, neither a real program nor an empty path may throw.
    EXPECT_NO_THROW(RegisterPackageFileType(unpackedProgram("program", true), runner));
    EXPECT_NO_THROW(RegisterPackageFileType(fs::path(), runner));
}

#endif

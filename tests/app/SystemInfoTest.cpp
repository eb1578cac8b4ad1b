// The System Information tool found through the machine's own registry. (On Linux the same
// lookups read the Wine prefix's registry: tests/gui_app.)

#ifdef _WIN32

#include "app/SystemInfo.h"
#include "helpers/FileChecks.h"
#include "platform/NativePath.h"

#include "support/TestEnvironment.h"
#include "support/TestRegistry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace veltro;
using veltro::test::MachineKeys;

namespace {

constexpr const char* kMsinfoKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
constexpr const char* kLocationKey = "SOFTWARE\\Microsoft\\Shared Tools Location";

} // namespace

TEST(SystemInfo, TheToolIsFoundWhereTheMachinesRegistrySaysInItsOrder) {
    // Both the skip check and every write below go through the 32-bit view of the machine keys.
    MachineKeys machine(MachineKeys::View::Bits32);
    // Skipping when either key already exists keeps the test from overwriting real entries or
    // depending on them.
    if (machine.exists(kMsinfoKey) || machine.exists(kLocationKey))
        GTEST_SKIP() << "this machine has the tool's own entries; the test leaves them alone";
    const fs::path tools = test::makeTempDir("Shared Tools");
    test::writeFile(tools / "MSINFO32.EXE", "MZ");
    // Nothing is created at this path, yet the expected list below still ends with it once the
    // first key's PATH value names it.
    const std::string direct = utf8PathText(test::makeTempDir("direct") / "msinfo32.exe");

    std::vector<std::string> started;
    app::SystemInfoLookup lookup;
    lookup.readMachineText = app::readMachineText;
    lookup.fileExists = [](const std::string& path) { return CheckFile(path) == kFileOk; };
    // Records each path instead of starting anything and reports success, so the list below shows
    // which entry each call used.
    lookup.startProgram = [&](const std::string& path) {
        started.push_back(path);
        return true;
    };

    // With neither key present, nothing is started and the result is false.
    EXPECT_FALSE(app::StartSysInfo(lookup)) << "neither entry";
    if (const std::int32_t code = machine.set(kLocationKey, "MSINFO", utf8PathText(tools)); code != 0)
        GTEST_SKIP() << "HKEY_LOCAL_MACHINE cannot be written here (" << code << "); an administrator can";
    EXPECT_TRUE(app::StartSysInfo(lookup));
    // The first place's key without its value is no entry.
    ASSERT_EQ(machine.set(kMsinfoKey, "Other", direct), 0);
    EXPECT_TRUE(app::StartSysInfo(lookup));
    ASSERT_EQ(machine.set(kMsinfoKey, "PATH", direct), 0);
    EXPECT_TRUE(app::StartSysInfo(lookup));
    // The Location value joined by a backslash to the upper-case name written above.
    const std::string fromLocation = utf8PathText(tools) + "\\MSINFO32.EXE";
    EXPECT_EQ(started, (std::vector<std::string>{fromLocation, fromLocation, direct}));
    // An absent value reads back as no value at all, not as an empty string.
    EXPECT_EQ(app::readMachineText(kMsinfoKey, "NoSuchValue"), std::nullopt);
}

#endif

#include "platform/NativePath.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using veltro::nativePath;

TEST(NativePath, MatchesExistingComponentsWithoutRegardToCase) {
    const fs::path game = veltro::test::makeTempDir("game");
    fs::create_directories(game / "scripts" / "Custom" / "Ships");
    veltro::test::writeFile(game / "stbc.exe", "");

    struct Case { std::string relative; fs::path expected; };
    const Case cases[] = {
        {"\\Scripts\\custom\\ships\\X.py", game / "scripts" / "Custom" / "Ships" / "X.py"},
        {"\\STBC.EXE", game / "stbc.exe"},
        {"\\\\scripts\\\\Custom", game / "scripts" / "Custom"},
        {"\\NewFolder\\Sub\\File.txt", game / "NewFolder" / "Sub" / "File.txt"},
        {"/scripts/CUSTOM", game / "scripts" / "Custom"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nativePath(game.string() + c.relative), c.expected) << c.relative;
    }
}

TEST(NativePath, PrefersTheExactNameWhenTwoDifferOnlyInCase) {
    const fs::path dir = veltro::test::makeTempDir("dup");
    fs::create_directories(dir / "Data");
    fs::create_directories(dir / "data");
    EXPECT_EQ(nativePath(dir.string() + "\\data"), dir / "data");
    EXPECT_EQ(nativePath(dir.string() + "\\Data"), dir / "Data");
}

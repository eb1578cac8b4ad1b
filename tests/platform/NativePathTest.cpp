/*
 * Tests nativePath on game-relative paths written with backslashes or slashes. Existing components
 * should take their on-disk spelling whatever the case asked for, while components that do not
 * exist keep the spelling they were given. On Windows the result is only compared with case
 * folded, plus whether it exists. When two entries differ only in case, an exact match wins.
 */
#include "platform/NativePath.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cwctype>

namespace fs = std::filesystem;
using veltro::nativePath;

#ifdef _WIN32
namespace {
// Folds each wide character with towlower so that two Windows paths that differ only in case
// compare equal.
std::wstring lowerCase(const fs::path& path) {
    std::wstring text = path.wstring();
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}
} // namespace
#endif

TEST(NativePath, MatchesExistingComponentsWithoutRegardToCase) {
    const fs::path game = veltro::test::makeTempDir("game");
    fs::create_directories(game / "scripts" / "Custom" / "Ships");
    veltro::test::writeFile(game / "stbc.exe", "");

    struct Case { std::string relative; fs::path expected; };
    // The cases cover doubled backslashes that collapse, a new folder chain kept exactly as
    // written, and forward slashes treated as separators.
    const Case cases[] = {
        {"\\Scripts\\custom\\ships\\X.py", game / "scripts" / "Custom" / "Ships" / "X.py"},
        {"\\STBC.EXE", game / "stbc.exe"},
        {"\\\\scripts\\\\Custom", game / "scripts" / "Custom"},
        {"\\NewFolder\\Sub\\File.txt", game / "NewFolder" / "Sub" / "File.txt"},
        {"/scripts/CUSTOM", game / "scripts" / "Custom"},
    };
    for (const auto& c : cases) {
        const fs::path resolved = nativePath(game.string() + c.relative);
#ifdef _WIN32
        // Windows matches names without regard to case itself: the path keeps the letters it
        // was given and reaches the same entry.
        EXPECT_EQ(lowerCase(resolved), lowerCase(c.expected)) << c.relative;
        EXPECT_EQ(fs::exists(resolved), fs::exists(c.expected)) << c.relative;
#else
        EXPECT_EQ(resolved, c.expected) << c.relative;
#endif
    }
}

TEST(NativePath, PrefersTheExactNameWhenTwoDifferOnlyInCase) {
    const fs::path dir = veltro::test::makeTempDir("dup");
    fs::create_directories(dir / "Data");
    fs::create_directories(dir / "data");
    // Both "Data" and "data" exist, so a case-blind match is ambiguous; each spelling asked for
    // must resolve to itself.
    EXPECT_EQ(nativePath(dir.string() + "\\data"), dir / "data");
    EXPECT_EQ(nativePath(dir.string() + "\\Data"), dir / "Data");
}

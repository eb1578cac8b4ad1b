/*
 * Checks winePrefixPlaces under a scoped home folder. The tests show that a folder counts as a
 * prefix when it holds a system.reg file. Places are grouped by front-end, with paths in name
 * order within a group. $WINEPREFIX is put first and is not listed twice. Heroic's prefixes are
 * searched only a few folders deep.
 */
#include "platform/WinePrefixes.h"

#include "support/TestEnvironment.h"
#include "support/WinePrefix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace win32 = veltro::win32;

namespace {

// Turns each place into "front-end prefix-path" so a whole result compares as one string list.
std::vector<std::string> listed() {
    std::vector<std::string> places;
    for (const auto& place : win32::winePrefixPlaces())
        places.push_back(std::string(win32::frontEndName(place.frontEnd)) + " " + place.prefix.string());
    return places;
}

} // namespace

TEST(WinePrefixes, EachPrefixIsListedOnceInTheLookupsOrder) {
#ifdef _WIN32
    EXPECT_EQ(listed(), std::vector<std::string>{});
#endif
    VELTRO_LINUX_ONLY("Wine prefixes are where Linux keeps the game; Windows has none to list");
    const veltro::test::ScopedHome home;
    const fs::path h = home.path();
    // Written out of order, with Games/b before Games/a, so the expected order must come from the
    // lookup, not from creation order.
    for (const char* prefix : {"Games/b", "Games/a", ".wine", ".local/share/Steam/steamapps/compatdata/20/pfx",
                               ".PlayOnLinux/wineprefix/x", "Games/Heroic/Prefixes/default/Game",
                               ".var/app/com.usebottles.bottles/data/bottles/bottles/f",
                               ".local/share/bottles/bottles/n"})
        veltro::test::writeSystemReg(h / prefix, "");
    // Not prefixes: no system.reg, or a system.reg that is not a file.
    fs::create_directories(h / "Games/c/drive_c");
    // A folder named system.reg, which must not count as a prefix.
    fs::create_directories(h / "Games/d/system.reg");
    // Steam's two homes are often one folder.
    fs::create_directories(h / ".steam");
    // The symlink makes the compatdata prefix reachable through two paths, yet it is listed once,
    // under the .steam/steam path.
    fs::create_directory_symlink(h / ".local/share/Steam", h / ".steam/steam");

    const std::string s = h.string();
    // Games/c and Games/d are absent, and each front-end group appears in a fixed order regardless
    // of name.
    EXPECT_EQ(listed(), (std::vector<std::string>{
                            "Wine " + s + "/.wine",
                            "Lutris " + s + "/Games/a",
                            "Lutris " + s + "/Games/b",
                            "Bottles " + s + "/.local/share/bottles/bottles/n",
                            "Bottles " + s + "/.var/app/com.usebottles.bottles/data/bottles/bottles/f",
                            "PlayOnLinux " + s + "/.PlayOnLinux/wineprefix/x",
                            "Proton " + s + "/.steam/steam/steamapps/compatdata/20/pfx",
                            "Heroic " + s + "/Games/Heroic/Prefixes/default/Game",
                        }));

    // $WINEPREFIX comes first, also before it holds anything, and is not listed again where a
    // front-end made it.
    {
        const veltro::test::ScopedEnv prefix("WINEPREFIX", (h / "Games/b").string());
        const std::vector<std::string> places = listed();
        // Still eight entries: Games/b is both $WINEPREFIX and a front-end's prefix, and it is
        // listed only as the former.
        ASSERT_EQ(places.size(), 8u);
        EXPECT_EQ(places[0], "Wine " + s + "/Games/b");
        EXPECT_EQ(places[1], "Wine " + s + "/.wine");
        EXPECT_EQ(places[2], "Lutris " + s + "/Games/a");
        // With Games/b moved to the front, the Lutris group holds only Games/a.
        EXPECT_EQ(places[3], "Bottles " + s + "/.local/share/bottles/bottles/n");
    }
    // The folder "new" does not exist, yet $WINEPREFIX is still listed first.
    const veltro::test::ScopedEnv prefix("WINEPREFIX", (h / "new").string());
    EXPECT_EQ(listed().front(), "Wine " + s + "/new");
}

TEST(WinePrefixes, HeroicsPrefixesAreLookedForOnlyAFewFoldersDeep) {
    VELTRO_LINUX_ONLY("Heroic's Wine prefixes are Linux's; Windows has none to look through");
    const veltro::test::ScopedHome home;
    const fs::path prefixes = home.path() / "Games/Heroic/Prefixes";
    // Prefixes at depths one to four below Prefixes; "four", at depth four, is absent from the
    // result.
    for (const char* prefix : {"one", "a/two", "a/b/three", "a/b/c/four"}) veltro::test::writeSystemReg(prefixes / prefix, "");
    // Nothing below a prefix is looked at: its drive_c holds whole games.
    veltro::test::writeSystemReg(prefixes / "one/drive_c/inner", "");

    const std::string s = prefixes.string();
    const std::string wine = "Wine " + (home.path() / ".wine").string();
    // ~/.wine is listed even though no system.reg was written there; the Heroic entries come in
    // path order.
    EXPECT_EQ(listed(), (std::vector<std::string>{wine, "Heroic " + s + "/a/b/three", "Heroic " + s + "/a/two",
                                                  "Heroic " + s + "/one"}));
}

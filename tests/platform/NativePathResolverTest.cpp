/*
 * Checks that NativePathResolver::resolve returns what nativePath returns for the same backslash
 * paths under a temp game folder. It then shows that on Linux the resolver caches folder listings.
 * A folder created on disk later is kept with the caller's case until remember() reports it, and
 * then matches without regard to case.
 */
#include "platform/NativePath.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(NativePathResolver, ResolvesAsNativePathDoesAndLearnsWhatTheCallerCreates) {
    const fs::path game = veltro::test::makeTempDir("game");
    fs::create_directories(game / "scripts" / "Custom");
    veltro::test::writeFile(game / "scripts" / "Custom" / "Old.py", "");

    veltro::NativePathResolver resolver;
    // The cases cover a wrong-case existing file, a new file in an existing folder, a missing top
    // folder and a ".." component.
    for (const char* relative : {"\\SCRIPTS\\custom\\old.PY", "\\scripts\\Custom\\New.py", "\\Data\\x", "\\scripts\\..\\x"}) {
        EXPECT_EQ(resolver.resolve(game.string() + relative), veltro::nativePath(game.string() + relative)) << relative;
    }
    VELTRO_LINUX_ONLY("Windows matches names without regard to case itself, so nothing is listed or cached");
    // The listing of scripts/Custom is cached: a folder made behind the resolver's back stays
    // unknown until the caller reports it.
    fs::create_directories(game / "scripts" / "Custom" / "Ships");
    // The cached listing of Custom lacks "Ships", so "SHIPS" is kept as given.
    EXPECT_EQ(resolver.resolve(game.string() + "\\scripts\\Custom\\SHIPS\\a.py"), game / "scripts" / "Custom" / "SHIPS" / "a.py");
    resolver.remember(game / "scripts" / "Custom" / "Ships");
    // After remember() the new folder is known, and "SHIPS" resolves to its on-disk spelling.
    EXPECT_EQ(resolver.resolve(game.string() + "\\scripts\\Custom\\SHIPS\\a.py"), game / "scripts" / "Custom" / "Ships" / "a.py");
}

#include "platform/ProgramPath.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;
using veltro::folderTakesWrites;
using veltro::locateProgramFolders;
using veltro::ProgramFolders;
using veltro::userProgramFolder;
using veltro::test::makeTempDir;

namespace {

bool always(const fs::path&) { return true; }
bool never(const fs::path&) { return false; }

std::string userFolder() { return (fs::path(std::getenv("XDG_DATA_HOME")) / "veltro-installer").string(); }

} // namespace

TEST(ProgramFolders, TheUsersOwnFolderLiesInTheDataHome) {
    EXPECT_EQ(userProgramFolder().string(), userFolder());
}

TEST(ProgramFolders, DataBesideTheProgramIsReadThereAndWrittenThereUnlessTheFolderIsReadOnly) {
    for (const char* own : {"Gfx", "Sfx", "Foundation", "ShipTGLs"}) {
        const fs::path prefix = makeTempDir("beside");
        const fs::path folder = prefix / "bin";
        fs::create_directories(folder / own);
        // Even with an installed data folder next to it: what lies beside the program wins.
        fs::create_directories(prefix / "share" / "veltro-installer");
        EXPECT_EQ(locateProgramFolders(folder, always), ProgramFolders(folder.string())) << own;
        EXPECT_EQ(locateProgramFolders(folder, never), ProgramFolders(folder.string(), userFolder())) << own;
    }
}

TEST(ProgramFolders, TheShipTablesFolderDecidesWhereAProgramBesideItsDataWrites) {
    const fs::path folder = makeTempDir("beside");
    fs::create_directories(folder / "Gfx");
    fs::path asked;
    locateProgramFolders(folder, [&](const fs::path& p) { asked = p; return true; });
    EXPECT_EQ(asked, folder);
    fs::create_directories(folder / "ShipTGLs");
    locateProgramFolders(folder, [&](const fs::path& p) { asked = p; return true; });
    EXPECT_EQ(asked, folder / "ShipTGLs");
}

TEST(ProgramFolders, AnInstalledCopyReadsItsShareFolderAndAlwaysWritesTheUsersOwn) {
    const fs::path prefix = makeTempDir("prefix");
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "veltro-installer" / "Gfx");
    const ProgramFolders expected((prefix / "share" / "veltro-installer").string(), userFolder());
    // A shared folder that the package manager owns is not written even when it could be.
    EXPECT_EQ(locateProgramFolders(prefix / "bin", always), expected);
    EXPECT_EQ(locateProgramFolders(prefix / "bin", never), expected);
}

TEST(ProgramFolders, WithoutDataAnywhereTheProgramsOwnFolderIsNamed) {
    const fs::path folder = makeTempDir("bare") / "bin";
    fs::create_directories(folder);
    EXPECT_EQ(locateProgramFolders(folder, always), ProgramFolders(folder.string()));
}

TEST(ProgramFolders, AFolderWithoutWritePermissionTakesNoWritesEvenForRoot) {
    const fs::path folder = makeTempDir("writable");
    EXPECT_TRUE(folderTakesWrites(folder));
    fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_FALSE(folderTakesWrites(folder));
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_FALSE(folderTakesWrites(folder / "missing"));
    veltro::test::writeFile(folder / "file", "not a folder");
    EXPECT_FALSE(folderTakesWrites(folder / "file"));
}

/*
 * Tests where the program reads its data and where it writes: userProgramFolder,
 * locateProgramFolders and folderTakesWrites. locateProgramFolders takes the program's folder and
 * a predicate that decides whether a folder takes writes. It returns ProgramFolders with a data
 * folder and a writable folder. Results are compared against ProgramFolders built from one folder
 * when the program writes beside its data, or from the data folder and the user's folder
 * otherwise. The expected user folder is rebuilt from LOCALAPPDATA or XDG_DATA_HOME.
 */
#include "platform/ProgramPath.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <iterator>

namespace fs = std::filesystem;
using veltro::folderTakesWrites;
using veltro::locateProgramFolders;
using veltro::ProgramFolders;
using veltro::userProgramFolder;
using veltro::test::makeTempDir;

namespace veltro {
// Lets gtest print ProgramFolders in failure messages. It lives in namespace veltro so
// argument-dependent lookup finds it.
void PrintTo(const ProgramFolders& folders, std::ostream* out) {
    *out << "{data " << folders.data << ", writable " << folders.writable << "}";
}
} // namespace veltro

namespace {

// Fixed answers that stand in for folderTakesWrites, so each branch can be reached whatever the
// real permissions are.
bool always(const fs::path&) { return true; }
bool never(const fs::path&) { return false; }

// The player's own folder: Windows keeps it among the local application data.
std::string userFolder() {
#ifdef _WIN32
    return (fs::path(std::getenv("LOCALAPPDATA")) / "Veltro Installer").string();
#else
    return (fs::path(std::getenv("XDG_DATA_HOME")) / "veltro-installer").string();
#endif
}

} // namespace

TEST(ProgramFolders, TheUsersOwnFolderLiesInTheDataHome) {
    EXPECT_EQ(userProgramFolder().string(), userFolder());
}

TEST(ProgramFolders, DataBesideTheProgramIsReadThereAndWrittenThereUnlessTheFolderIsReadOnly) {
    // Each of these subfolders on its own is enough for the program's folder to count as holding
    // the data.
    for (const char* own : {"Gfx", "Sfx", "Foundation", "ShipTGLs"}) {
        const fs::path prefix = makeTempDir("beside");
        const fs::path folder = prefix / "bin";
        fs::create_directories(folder / own);
        // Even with an installed data folder next to it: what lies beside the program wins.
        fs::create_directories(prefix / "share" / "veltro-installer");
        // If the folder takes writes, data and writes both stay beside the program. If it does
        // not, writes go to the user's folder while data is still read beside the program.
        EXPECT_EQ(locateProgramFolders(folder, always), ProgramFolders(folder.string())) << own;
        EXPECT_EQ(locateProgramFolders(folder, never), ProgramFolders(folder.string(), userFolder())) << own;
    }
}

TEST(ProgramFolders, TheShipTablesFolderDecidesWhereAProgramBesideItsDataWrites) {
    const fs::path folder = makeTempDir("beside");
    fs::create_directories(folder / "Gfx");
    fs::path asked;
    // The predicate records the folder it is asked about. Without ShipTGLs, the program's folder
    // itself is asked.
    locateProgramFolders(folder, [&](const fs::path& p) { asked = p; return true; });
    EXPECT_EQ(asked, folder);
    fs::create_directories(folder / "ShipTGLs");
    // Once ShipTGLs exists, it is asked instead of the program's folder.
    locateProgramFolders(folder, [&](const fs::path& p) { asked = p; return true; });
    EXPECT_EQ(asked, folder / "ShipTGLs");
}

TEST(ProgramFolders, AnInstalledCopyReadsItsShareFolderAndAlwaysWritesTheUsersOwn) {
    VELTRO_LINUX_ONLY("the installed layout's share folder; Windows installs the data beside the program");
    const fs::path prefix = makeTempDir("prefix");
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "veltro-installer" / "Gfx");
    // With only bin and share/veltro-installer/Gfx, the data comes from the share folder and
    // writes go to the user's folder.
    const ProgramFolders expected((prefix / "share" / "veltro-installer").string(), userFolder());
    // A shared folder that the package manager owns is not written even when it could be.
    EXPECT_EQ(locateProgramFolders(prefix / "bin", always), expected);
    EXPECT_EQ(locateProgramFolders(prefix / "bin", never), expected);
}

TEST(ProgramFolders, WithoutDataAnywhereTheProgramsOwnFolderIsNamed) {
    const fs::path folder = makeTempDir("bare") / "bin";
    fs::create_directories(folder);
#ifdef _WIN32
    // Windows installs the data beside the program: a copy without any is an installed one, which
    // reads its own folder and writes the player's.
    EXPECT_EQ(locateProgramFolders(folder, always), ProgramFolders(folder.string(), userFolder()));
#else
    // On Linux an empty bin folder still names itself as the data folder, and writes go there too
    // when allowed.
    EXPECT_EQ(locateProgramFolders(folder, always), ProgramFolders(folder.string()));
#endif
}

TEST(ProgramFolders, AFolderWithoutWritePermissionTakesNoWritesEvenForRoot) {
    const fs::path folder = makeTempDir("writable");
    // An existing writable folder takes writes. A missing path or a plain file does not.
    EXPECT_TRUE(folderTakesWrites(folder));
    EXPECT_FALSE(folderTakesWrites(folder / "missing"));
    veltro::test::writeFile(folder / "file", "not a folder");
    // Checking a plain file must not change it.
    EXPECT_FALSE(folderTakesWrites(folder / "file"));
    EXPECT_EQ(veltro::test::readFile(folder / "file"), "not a folder");
    // The temp folder must hold only "file", so no trace of the write check remains.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "no probe is left";

    VELTRO_LINUX_ONLY("a folder's write permission bits");
    // With every write bit removed, the folder is expected to refuse writes even when the test
    // runs as root, who could still create files there.
    fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_FALSE(folderTakesWrites(folder));
    // Restores the owner's write bit so the temp folder can be cleaned up.
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
}

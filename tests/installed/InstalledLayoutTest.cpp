// The program as a package manager lays it out: `cmake --install` into a prefix of its own, run
// from there with the build tree nowhere on its way.

#include "install/InstallerTestSupport.h"
#include "support/RunCommand.h"
#include "support/TestEnvironment.h"
#include "support/TglTables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;
using testing::HasSubstr;
using veltro::test::filesBelow;
using veltro::test::makePackage;
using veltro::test::makeTempDir;
using veltro::test::readFile;
using veltro::test::runCommand;
using veltro::test::shellQuoted;
using veltro::test::shipTableBytes;
using veltro::test::tglTableRows;
using veltro::test::TglRow;
using veltro::test::writeFile;
using veltro::test::writeTglTable;

namespace {

constexpr fs::perms kWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

// Adds or removes every write bit on root and on everything below it. The test that installs a
// ship uses it to make the whole prefix read-only, and TearDown restores the bits whatever that
// test did.
void setWritable(const fs::path& root, bool writable) {
    const auto options = writable ? fs::perm_options::add : fs::perm_options::remove;
    fs::permissions(root, kWrite, options);
    // fs::permissions follows symbolic links by default, so symlinks are skipped. Changing a link
    // would otherwise change its target, which may lie outside the prefix.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_symlink()) fs::permissions(entry.path(), kWrite, options);
    }
}

class InstalledLayoutTest : public testing::Test {
protected:
    // Each test gets fresh temporary folders. The prefix receives the install. The other folder is
    // the working directory for the programs and holds the test's game folder and package.
    fs::path prefix = makeTempDir("prefix");
    fs::path elsewhere = makeTempDir("elsewhere");

    void SetUp() override {
        // Installs the already built tree with cmake --install. Stderr is merged into the captured
        // output so that a failure shows its message. A fatal assertion in SetUp stops gtest from
        // running the test body.
        const veltro::test::CommandResult install = runCommand(
            shellQuoted(VELTRO_CMAKE_COMMAND) + " --install " + shellQuoted(VELTRO_BUILD_DIR) + " --prefix " +
            shellQuoted(prefix.string()) + " 2>&1");
        ASSERT_EQ(install.status, 0) << install.output;
    }
    // Restores the write bits on the prefix, which the read-only test leaves removed.
    void TearDown() override { setWritable(prefix, true); }

    // Runs an installed program from a folder outside the build tree.
    veltro::test::CommandResult run(const std::string& program, const std::string& arguments) {
        // Changing into the other folder first keeps the build tree out of the working directory.
        // Stdin from /dev/null makes any prompt read end of file instead of waiting, and stderr
        // joins the captured output.
        return runCommand("cd " + shellQuoted(elsewhere.string()) + " && " + shellQuoted((prefix / "bin" / program).string()) +
                          " " + arguments + " </dev/null 2>&1");
    }
};

} // namespace

TEST_F(InstalledLayoutTest, LaysOutTheProgramsAndTheirDataForAPackageManager) {
    // filesBelow has to give paths relative to the prefix with forward slashes, because the
    // expected entries below are written that way.
    const std::vector<std::string> files = filesBelow(prefix);
    for (const char* expected : {"bin/veltro", "bin/veltro-installer", "share/veltro-installer/Gfx/VideoFX/LCARS_Main000.jpg",
                                 "share/veltro-installer/Sfx/SystemsOnline.wav",
                                 "share/veltro-installer/Foundation/scripts/Custom/FoundationConfig.py",
                                 "share/applications/veltro-installer.desktop", "share/mime/packages/veltro-installer.xml",
                                 "share/icons/hicolor/256x256/apps/veltro-installer.png"}) {
        EXPECT_THAT(files, testing::Contains(expected));
    }
    // Nothing the program writes is part of what is installed.
    EXPECT_FALSE(fs::exists(prefix / "share" / "veltro-installer" / "ShipTGLs"));
    const std::string entry = readFile(prefix / "share" / "applications" / "veltro-installer.desktop");
    // Each key is matched with the newlines around it, so it must stand as a whole line of the
    // desktop entry. The MIME type has to agree with the package type installed under share/mime.
    EXPECT_THAT(entry, HasSubstr("\nExec=veltro-installer %f\n"));
    EXPECT_THAT(entry, HasSubstr("\nIcon=veltro-installer\n"));
    EXPECT_THAT(entry, HasSubstr("\nMimeType=application/x-veltro-package;\n"));
}

// Builds a small game folder whose two tables already hold Galaxy rows, plus a package carrying a
// script and a ship table. It then makes the prefix read-only before installing, so any write
// there would fail.
TEST_F(InstalledLayoutTest, AReadOnlyInstallRegistersAShipWithItsTableInThePlayersOwnFolder) {
    const fs::path game = elsewhere / "game";
    writeFile(game / "stbc.exe", "");
    writeTglTable(game / "data" / "TGL" / "Ships.TGL", {{"Galaxy", "Galaxy", "g.wav"}, {"Galaxy Description", "Explorer", "gd.wav"}});
    writeTglTable(game / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL", {{"Galaxy", "Galaxy", "q.wav"}});
    const std::string table = shipTableBytes("Scout", "v1");
    // Package entry names use backslashes rooted at the package. As the checks below show, the
    // ShipTGLs entry lands in the player's folder and the scripts entry lands in the game folder.
    writeFile(elsewhere / "Scout.Veltro",
              makePackage({{"\\scripts\\ships\\Scout.py", "ship"}, {"\\ShipTGLs\\Scout.TGL", table}}));
    // This is where the table would land in the program folder of the build tree. It must stay
    // absent, so the installed program wrote nothing back there.
    const fs::path builtShipTable = fs::path(VELTRO_PROGRAM_DIR) / "ShipTGLs" / "Scout.TGL";
    setWritable(prefix, false);
    // The listing is taken after the prefix turns read-only. Comparing it after the install shows
    // that nothing was added or removed there.
    const std::vector<std::string> installed = filesBelow(prefix);

    const veltro::test::CommandResult install =
        run("veltro", "install --game-path " + shellQuoted(game.string()) + " --overwrite all Scout.Veltro");

    // The player's own folder is XDG_DATA_HOME/veltro-installer, so the test environment must set
    // that variable.
    const fs::path user = fs::path(std::getenv("XDG_DATA_HOME")) / "veltro-installer";
    EXPECT_EQ(install.status, 0) << install.output;
    EXPECT_THAT(install.output, HasSubstr("ships registered: 1"));
    EXPECT_THAT(install.output, HasSubstr("Ship tables are in " + (user / "ShipTGLs").string() + "\n"));
    // Both written files end with an added CRLF that the package bytes lack: "ship" becomes
    // "ship\r\n".
    EXPECT_EQ(readFile(user / "ShipTGLs" / "Scout.TGL"), table + "\r\n");
    EXPECT_EQ(readFile(game / "scripts" / "ships" / "Scout.py"), "ship\r\n");
    // The existing rows stay first and in order. The ship's name row and description row are
    // appended after them, and QuickBattle.TGL gains only the name row.
    EXPECT_EQ(tglTableRows(game / "data" / "TGL" / "Ships.TGL"),
              (std::vector<TglRow>{{"Galaxy", "Galaxy", "g.wav"}, {"Galaxy Description", "Explorer", "gd.wav"},
                                   {"Scout", "Scout v1", "Scout.wav"}, {"Scout Description", "About Scout v1", "ScoutD.wav"}}));
    EXPECT_EQ(tglTableRows(game / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL"),
              (std::vector<TglRow>{{"Galaxy", "Galaxy", "q.wav"}, {"Scout", "QB Scout v1", "QBScout.wav"}}));
    EXPECT_EQ(filesBelow(prefix), installed);
    EXPECT_FALSE(fs::exists(builtShipTable));

    // The program says where it reads and writes, and taking the package out finds the table.
    const veltro::test::CommandResult where = run("veltro", "game");
    EXPECT_THAT(where.output, HasSubstr("Program data: " + (prefix / "share" / "veltro-installer").string() + "\n"));
    EXPECT_THAT(where.output, HasSubstr("Ship tables: " + (user / "ShipTGLs").string() + "\n"));
    // Uninstalling by ship name with the same game path has to find the table in the player's
    // folder and delete it.
    const veltro::test::CommandResult uninstall = run("veltro", "uninstall Scout --game-path " + shellQuoted(game.string()));
    EXPECT_EQ(uninstall.status, 0) << uninstall.output;
    EXPECT_FALSE(fs::exists(user / "ShipTGLs" / "Scout.TGL"));
}

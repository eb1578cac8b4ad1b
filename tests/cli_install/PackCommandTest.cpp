/*
 * Tests the pack and unpack commands and how the packages they make install. A seeded random
 * folder is packed, then installed or unpacked, and the result is compared file by file with what
 * was written. randomFolder and filesIn both return maps from slash-separated relative path to
 * bytes, so two folders compare with == in one step. PackCommandTest adds a source folder and an
 * output package path to CliGameTest, and its pack helper runs the command with -o. The last test
 * checks the refusals and warnings pack gives for single files before it writes anything.
 */
#include "cli_install/CliGameTest.h"
#include "install/InstallerTestSupport.h"
#include "platform/NativePath.h"
#include "support/TglTables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <random>

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;
using veltro::test::filesBelow;
using veltro::test::ProgramRun;
using veltro::test::readFile;
using veltro::test::runVeltro;
using veltro::test::shipTableBytes;
using veltro::test::writeFile;
using veltro::test::writeTglTable;

namespace {

using Files = std::map<std::string, std::string>;  // relative path -> bytes

// A folder as an author would have it: files of random bytes (0 to 255, so CR, LF and NUL stand
// inside them too) ending in CR LF, in folders of the game's kind, and ships' tables.
Files randomFolder(const fs::path& folder, unsigned seed) {
    // The engine is seeded, so the same seed gives the same 40 files on every run. Sizes run from
    // 1 to 4000 bytes.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255), size(1, 4000);
    // The empty last entry puts every fifth file at the folder's root. One folder name holds bytes
    // above 127, written through pathFromUtf8.
    const char* folders[] = {"scripts/Custom/Ships", "scripts/Custom/Ships/Hardpoints", "data/Models/Ships/Caf\xC3\xA9", "sfx", ""};
    Files files;
    for (int i = 0; i < 40; ++i) {
        std::string bytes;
        do {
            bytes.clear();
            for (int n = size(random); n > 0; --n) bytes += static_cast<char>(byte(random));
        } while (bytes.find("===Next File===") != std::string::npos);
        // Files take the folders in turn by i % 5 and get .bin when i is a multiple of 3. So i = 0
        // gives scripts/Custom/Ships/File 0.bin, and i = 4 gives File 4.py at the root.
        const std::string name = std::string(folders[i % 5]) + (i % 5 == 4 ? "" : "/") + "File " + std::to_string(i) + (i % 3 ? ".py" : ".bin");
        // Ending every file in CR LF keeps pack from warning, so its standard error stays empty.
        files[name] = bytes + "\r\n";
    }
    // Three ship tables beside the 40 files make the 43 files the install writes.
    for (const char* id : {"Galaxy", "Akira", "Sovereign"}) files[std::string("ShipTGLs/") + id + ".TGL"] = shipTableBytes(id, "v1") + "\r\n";
    for (const auto& [name, bytes] : files) writeFile(folder / veltro::pathFromUtf8(name), bytes);
    return files;
}

Files filesIn(const fs::path& folder, const std::string& below = "") {
    Files files;
    // Keys are relative to folder, with below in front when it is given, so they match
    // randomFolder's keys such as ShipTGLs/Galaxy.TGL.
    for (const std::string& name : filesBelow(folder / below)) files[below.empty() ? name : below + "/" + name] = readFile(folder / below / veltro::pathFromUtf8(name));
    return files;
}

class PackCommandTest : public veltro::test::CliGameTest {
protected:
    fs::path folder = root / "folder";
    fs::path output = packages / "Fleet.Veltro";

    ProgramRun pack(const fs::path& from, const fs::path& to) { return runVeltro({"pack", from.string(), "-o", to.string()}); }
};

} // namespace

TEST_F(PackCommandTest, PackThenInstallGivesTheFolderInTheGameByteForByte) {
    const Files files = randomFolder(folder, 1);
    writeTglTable(game / "data" / "TGL" / "Ships.TGL", {{"Akira", "Akira", "a.wav"}});
    writeTglTable(game / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL", {{"Akira", "Akira", ""}});
    ProgramRun run = pack(folder, output);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The byte count in the sum is the package's size on disk.
    EXPECT_EQ(run.out, "Packed 40 files and 3 ship tables into " + output.string() + " (" + std::to_string(fs::file_size(output)) + " bytes).\n");

    // Before the install a check finds everything new; after it, everything in place.
    run = onGame({"check", output.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("\\scripts\\Custom\\Ships\\File 0.bin  (")) << run.out;
    EXPECT_THAT(run.out, Not(HasSubstr("identical")));

    run = install({output.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Files written: 43, skipped: 0, failed: 0, ships registered: 3"));
    Files installed = filesIn(game);
    // The game's own files, the seeded tables and the install record are removed before comparing,
    // so only the packed files remain.
    for (const char* own : {"stbc.exe", "data/TGL/Ships.TGL", "data/TGL/QuickBattle/QuickBattle.TGL", "Veltro/installed/Fleet.json"}) {
        EXPECT_EQ(installed.erase(own), 1u) << own;
    }
    Files expectedGame = files, expectedShips;
    // Ship tables go to the program folder's ShipTGLs rather than into the game, so they are moved
    // out of the expected game files.
    for (const char* id : {"Galaxy", "Akira", "Sovereign"}) {
        const std::string table = std::string("ShipTGLs/") + id + ".TGL";
        expectedShips[table] = expectedGame[table];
        expectedGame.erase(table);
    }
    EXPECT_TRUE(installed == expectedGame);
    EXPECT_TRUE(filesIn(program, "ShipTGLs") == expectedShips);

    run = onGame({"check", output.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    // After the install no target is reported as new, and the ships count as registered.
    EXPECT_THAT(run.out, Not(HasSubstr("  new")));
    EXPECT_THAT(run.out, HasSubstr("[ship table Galaxy]"));
    EXPECT_THAT(run.out, HasSubstr("ship already registered"));
}

TEST_F(PackCommandTest, PackThenUnpackGivesTheFolderBackAndPacksToTheSameBytes) {
    const Files files = randomFolder(folder, 2);
    ASSERT_EQ(pack(folder, output).status, 0);
    const fs::path unpacked = root / "unpacked";
    const ProgramRun run = runVeltro({"unpack", output.string(), unpacked.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Unpacked 40 files and 3 ship tables into " + unpacked.string() + ".\n");
    EXPECT_TRUE(filesIn(unpacked) == files);

    const fs::path again = root / "again.Veltro";
    ASSERT_EQ(pack(unpacked, again).status, 0);
    // Packing the unpacked folder gives identical bytes, so packing the same files is
    // deterministic.
    EXPECT_TRUE(readFile(again) == readFile(output));
    // Nothing registered, nothing written into the game or the program folder.
    EXPECT_EQ(filesBelow(game), (std::vector<std::string>{"stbc.exe"}));
    EXPECT_TRUE(filesBelow(program).empty());
}

TEST_F(PackCommandTest, RefusalsNameEachFileAndWriteNothing) {
    writeFile(folder / "scripts" / "empty.py", "");
    writeFile(folder / "scripts" / "marker.py", "===Next File===\r\n");
    writeFile(folder / "scripts" / "open.py", "no line end");
    ProgramRun run = pack(folder, output);
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("veltro: scripts\\empty.py: it is empty"));
    EXPECT_THAT(run.err, HasSubstr("veltro: scripts\\marker.py: it holds the text \"===Next File===\""));
    EXPECT_THAT(run.err, HasSubstr("veltro: Warning: scripts\\open.py: it does not end in CR LF; the installer adds one.\n"));
    // Only the empty file and the marker file count as problems. The missing CR LF is a warning,
    // and no package is written.
    EXPECT_THAT(run.err, HasSubstr("veltro: Nothing was written: 2 problems above.\n"));
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(output));

    fs::remove(folder / "scripts" / "empty.py");
    fs::remove(folder / "scripts" / "marker.py");
    run = runVeltro({"pack", folder.string(), "-o", output.string(), "--strict"});
    EXPECT_EQ(run.status, 1);
    // --strict turns the CR LF warning into an error.
    EXPECT_THAT(run.err, HasSubstr("veltro: scripts\\open.py: it does not end in CR LF (the installer would add one).\n"));

    // Without --header the package names the tool that made it.
    run = pack(folder, output);
    EXPECT_EQ(run.status, 0) << run.err;
    // The default header names the tool and its version, then an empty line, both ended by CR LF.
    EXPECT_TRUE(readFile(output).starts_with(std::string("Made with veltro ") + VELTRO_VERSION + " (Veltro Installer BETA v1.3)\r\n\r\n"));
}

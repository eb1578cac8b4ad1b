#include "cli_install/CliGameTest.h"
#include "install/InstallerTestSupport.h"
#include "support/ArchiveWriter.h"
#include "support/TglTables.h"
#ifdef VELTRO_WITH_LIBARCHIVE
#include "support/ArchiveWriter.h"
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;
using veltro::test::makePackage;
using veltro::test::ProgramRun;
using veltro::test::readFile;
using veltro::test::runCommand;
using veltro::test::runVeltro;
using veltro::test::shellQuoted;
using veltro::test::shipTableBytes;
using veltro::test::treeOf;
using veltro::test::writeFile;

namespace {

// A game folder on a small file system of its own (a tmpfs), so that the disk can be filled.
class FullDiskTest : public testing::Test {
protected:
    fs::path root = veltro::test::makeTempDir("disk");
    fs::path disk = root / "disk";
    fs::path game = disk / "game";
    fs::path program = root / "program";
    fs::path packages = root / "packages";
    fs::path filler = disk / "filler";
    bool mounted = false;

    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "Windows has no tmpfs to fill: the full disk is tried on Linux";
#else
        fs::create_directories(disk);
        const auto mount = runCommand("mount -t tmpfs -o size=2m tmpfs " + shellQuoted(disk) + " 2>&1");
        if (mount.status != 0) GTEST_SKIP() << "a small tmpfs cannot be mounted here (it takes root): " << mount.output;
        mounted = true;
#endif
        writeFile(game / "stbc.exe", "");
        writeFile(game / "scripts" / "shared.py", "original");
        // A table far larger than the room left, so that writing it fails.
        std::vector<veltro::test::TglRow> rows;
        for (int i = 0; i < 3000; ++i) rows.emplace_back("Ship" + std::to_string(i), std::string(60, 'x'), "s.wav");
        veltro::test::writeTglTable(game / "data" / "TGL" / "Ships.TGL", rows);
        veltro::test::writeTglTable(game / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL", {{"Akira", "QB", "q.wav"}});
        fs::create_directories(program / "ShipTGLs");
        fs::create_directories(packages);
    }

    void TearDown() override {
        if (mounted) runCommand("umount " + shellQuoted(disk));
    }

    // Fills the disk, then gives back `room` bytes.
    void fill(std::uintmax_t room) {
        {
            std::ofstream out(filler, std::ios::binary);
            const std::string block(4096, 'f');
            while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
            }
        }
        fs::resize_file(filler, fs::file_size(filler) > room ? fs::file_size(filler) - room : 0);
    }

    ProgramRun veltro(std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--game-path", game.string()});
        if (arguments[0] != "list") arguments.insert(arguments.end(), {"--program-dir", program.string()});
        return runVeltro(arguments);
    }
};

} // namespace

// An install whose record cannot be written says so and where; an uninstall that the full disk
// stops half way says what was left and that the next command finishes it, and it does.
TEST_F(FullDiskTest, WhatTheFullDiskStopsIsSaidAndTheNextCommandFinishes) {
    const auto before = treeOf(game);
    writeFile(packages / "Galaxy.Veltro", makePackage({{"\\scripts\\shared.py", "galaxy's"}, {"\\scripts\\Galaxy\\g.py", "g"},
                                                       {"\\ShipTGLs\\Galaxy.TGL", shipTableBytes("Galaxy", "1")}}));
    ProgramRun run = veltro({"install", (packages / "Galaxy.Veltro").string(), "--overwrite", "all"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto installed = treeOf(game);

    fill(0);
    writeFile(packages / "Other.Veltro", makePackage({{"\\scripts\\other.py", "other"}}));
    run = veltro({"install", (packages / "Other.Veltro").string(), "--overwrite", "none"});
    EXPECT_NE(run.status, 0);
    EXPECT_THAT(run.err, HasSubstr("The install record " + (game / "Veltro" / "installed" / "Other.json").string() +
                                   " could not be written.  Reason: "));
    EXPECT_THAT(run.err, Not(HasSubstr("An Error Occured")));
    EXPECT_EQ(treeOf(game), installed);

    fs::remove(filler);
    fill(64 * 1024);
    run = veltro({"uninstall", "Galaxy"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("veltro: Critical: The game's string tables could not be written.  Reason: "));
    EXPECT_THAT(run.err, HasSubstr("veltro: Critical: The removal of Veltro \"Galaxy\" could not be finished; what is named "
                                   "above was left as it is, and the next veltro command on this game finishes it.\n"));
    EXPECT_THAT(run.err, Not(HasSubstr("--force")));
    EXPECT_EQ(run.out, "");

    fs::remove(filler);
    run = veltro({"list"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "veltro: Warning: The removal of Veltro \"Galaxy\" was cut short; it has now been finished.\n");
    EXPECT_EQ(treeOf(game), before);
}

#ifdef VELTRO_WITH_LIBARCHIVE
// An archive or a mod's folder that runs out of room half way is taken back before the command
// returns: the game is as it was (its own main.py too, which the mod replaced first), and the
// failure is said in a few lines, not one per file. The disk fills by bytes: every small file
// takes a whole page of the tmpfs, so 400 files of 100 bytes need 1.6 MB where the free space
// check counts 40 KB.
TEST_F(FullDiskTest, AModThatRunsOutOfRoomHalfWayIsTakenBackBeforeTheCommandReturns) {
    writeFile(game / "scripts" / "main.py", "the game's own main");
    const auto before = treeOf(game);
    std::vector<veltro::test::ArchiveItem> items{{"Mod/scripts/main.py", "modded main"}};
    constexpr int kFiles = 400;
    for (int i = 0; i < kFiles; ++i) items.push_back({"Mod/data/Mod/f" + std::to_string(i) + ".txt", std::string(100, 'm')});
    for (const auto format : {veltro::test::ArchiveFormat::Zip, veltro::test::ArchiveFormat::Folder}) {
        const fs::path mod = packages / ("Mod" + veltro::test::archiveExtension(format));
        SCOPED_TRACE(mod.string());
        veltro::test::writeArchive(mod, format, items);
        // Room for the record (written before the first file) and for some of the files.
        fill(640 * 1024);

        const ProgramRun run = veltro({"install", mod.string(), "--overwrite", "all"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(treeOf(game), before);
        EXPECT_THAT(run.err, HasSubstr("!!!  This File is Corrupted or Missing!  Reason: "));
        EXPECT_THAT(run.err, HasSubstr(" was refused and nothing of it was installed: a file of it could not be written, and what it "
                                       "had written before was taken back.\n"));
        // Part of the files were written before the disk was full, and one line tells the rest.
        const std::size_t more = run.err.find("veltro: Critical: ... and ");
        ASSERT_NE(more, std::string::npos) << run.err;
        const int rest = std::stoi(run.err.substr(more + 26));
        EXPECT_GT(rest, 0);
        EXPECT_LT(rest, kFiles - 1);
        EXPECT_THAT(run.err, HasSubstr("... and " + std::to_string(rest) + " more files could not be written.\n"));
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 4) << run.err;  // "Installing ..." first

        fs::remove(filler);
        const ProgramRun list = veltro({"list"});
        EXPECT_EQ(list.status, 0) << list.err;
        EXPECT_EQ(list.err, "") << "nothing was left for a later command to take back";
        EXPECT_EQ(treeOf(game), before);
    }
}

// An archive whose files do not fit on the game's disk is refused by one rule, so the check says
// what the install says, and the install writes nothing.
TEST_F(FullDiskTest, AnArchiveLargerThanTheFreeSpaceIsRefusedByTheCheckAsByTheInstall) {
    std::string noise(3 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    const fs::path archive = packages / "Big.zip";
    veltro::test::writeArchive(archive, veltro::test::ArchiveFormat::ZipStored, {{"Big/scripts/big.py", "b"}, {"Big/data/big.tga", noise}});
    const auto before = treeOf(game);
    const std::string refused = "The archive " + archive.string() + " was refused and nothing of it was installed: its files unpack to " +
                                std::to_string(noise.size() + 1) + " bytes, more than the ";

    const ProgramRun checked = veltro({"check", archive.string()});
    EXPECT_EQ(checked.status, 1) << checked.err;
    EXPECT_THAT(checked.err, HasSubstr(refused));
    EXPECT_THAT(checked.err, HasSubstr(" bytes free on the game's disk."));
    const ProgramRun installed = veltro({"install", archive.string(), "--overwrite", "all"});
    EXPECT_EQ(installed.status, 1) << installed.err;
    EXPECT_THAT(installed.err, HasSubstr(refused));
    EXPECT_THAT(installed.err, HasSubstr(" bytes free on the game's disk."));
    EXPECT_EQ(treeOf(game), before);
}
#endif

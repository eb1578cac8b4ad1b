#ifdef VELTRO_WITH_LIBARCHIVE

#include "cli_install/CliGameTest.h"
#include "install/InstallerTestSupport.h"
#include "support/ArchiveWriter.h"
#include "support/TglTables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <iostream>

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HasSubstr;
using veltro::test::ArchiveFormat;
using veltro::test::readFile;
using veltro::test::writeArchive;

namespace {

class ArchiveCommandTest : public veltro::test::CliGameTest {
protected:
    std::string archive(const std::string& name, ArchiveFormat format, const std::vector<veltro::test::ArchiveItem>& items) {
        const fs::path path = packages / (name + veltro::test::archiveExtension(format));
        writeArchive(path, format, items);
        return path.string();
    }
};

} // namespace

TEST_F(ArchiveCommandTest, VariantsStopTheInstallNamingBothUntilOneIsChosen) {
    const std::string pack = archive("Bridge Pack", ArchiveFormat::SevenZip,
                                     {{"Option A/scripts/Bridge.py", "A"}, {"Option B/scripts/Bridge.py", "B"}, {"About.txt", "hi"}});
    veltro::test::ProgramRun run = install({pack});
    EXPECT_NE(run.status, 0);
    EXPECT_THAT(run.err, HasSubstr("was refused and nothing of it was installed: it holds the mod in 2 variants, \"Option A\", "
                                   "\"Option B\", and none was chosen (on the command line: --variant NAME)"));
    EXPECT_FALSE(fs::exists(game / "scripts" / "Bridge.py"));

    run = install({pack, "--variant", "Option B"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(game / "scripts" / "Bridge.py"), "B");
    EXPECT_THAT(run.out, HasSubstr("Left out of " + pack + " (outside its game folders): Option A/scripts/Bridge.py; About.txt;"));
}

TEST_F(ArchiveCommandTest, CheckAndInstallTakePackagesAndArchivesInOneRun) {
    const std::string mod = archive("Refit", ArchiveFormat::TarGz, {{"Refit/readme.txt", "read me"}, {"Refit/Refit/sfx/refit.wav", "RIFF"}});
    const std::string veltro = package("Plain.Veltro", veltro::test::makePackage({{"\\scripts\\Plain.py", "print 1"}}));

    veltro::test::ProgramRun run = onGame({"check", "--json", mod, veltro});
    ASSERT_EQ(run.status, 0) << run.err;
    const json checked = json::parse(run.out);
    EXPECT_EQ(checked["packages"][0]["targets"],
              json::parse(R"([{"entry": "Refit/readme.txt", "bytes": 7, "state": "left out"},
                              {"entry": "Refit/Refit/sfx/refit.wav", "target": "\\sfx\\refit.wav", "bytes": 4, "state": "new"}])"));
    EXPECT_EQ(checked["packages"][1]["targets"][0]["state"], "new");

    run = install({"--json", mod, veltro});
    ASSERT_EQ(run.status, 0) << run.err;
    const json summary = json::parse(run.out);
    EXPECT_EQ(summary["packages"][0]["left out"], json::parse(R"(["Refit/readme.txt"])"));
    EXPECT_EQ(readFile(game / "sfx" / "refit.wav"), "RIFF");
    EXPECT_EQ(readFile(game / "scripts" / "Plain.py"), "print 1\r\n");

    run = onGame({"list"}, false);
    EXPECT_THAT(run.out, HasSubstr("Refit"));
    run = onGame({"uninstall", "Refit"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(game / "sfx"));
}

// The rules a package's targets and its name are held to hold for an archive as well, in the
// check and the install alike: the records' folder, a name its record cannot take, a name shown
// raw, and a way through a link out of the game.
TEST_F(ArchiveCommandTest, CheckAndInstallHoldAnArchiveToThePackagesRules) {
    const fs::path shared = root / "shared";
    fs::create_directories(shared);
    std::error_code linkError;
    fs::create_directory_symlink(shared, game / "scripts" / "link", linkError);
    const std::string lands = linkError ? std::string() : (fs::canonical(shared) / "sub" / "x.py").string();
    const std::string longName(240, 'n');
    const std::string records = "the folder \\Veltro\\ holds the installer's records";
    const std::string tooLong = "cannot name its install record: the record's file name, or its path, would be longer than the system allows.";
    const struct {
        const char* what;
        std::string name;
        std::vector<veltro::test::ArchiveItem> items;
        int status;
        std::string checkSays;  // on either output
        std::string installSays;
    } cases[] = {
        {"the records' folder below the game root", "Mod", {{"Mod/scripts/a.py", "a"}, {"Mod/Veltro/installed/q.json", "x"}}, 1,
         "The package's target \\Veltro\\installed\\q.json would be refused: " + records + ".",
         "The package's target \\Veltro\\installed\\q.json was refused and not installed: " + records + "."},
        {"a file in place of the records' folder", "Mod", {{"scripts/a.py", "a"}, {"Veltro", "x"}}, 1,
         "was refused and nothing of it was installed: the entry \"Veltro\" was refused: " + records + ".",
         "was refused and nothing of it was installed: the entry \"Veltro\" was refused: " + records + "."},
        {"a name too long for its record", longName, {{"scripts/a.py", "a"}}, 1, "The archive's name \"" + longName + "\" " + tooLong,
         "The archive's name \"" + longName + "\" " + tooLong},
        {"a device name", "CON", {{"scripts/a.py", "a"}}, 1,
         "The archive's name \"CON\" cannot name its install record: \"CON.json\" is a device name.",
         "The archive's name \"CON\" cannot name its install record: \"CON.json\" is a device name."},
        {"a raw name", "x\x1b[2J", {{"scripts/a.py", "a"}}, 1,
         "The archive's name \"x\\x1B[2J\" cannot name its install record: \"x\\x1B[2J.json\" holds a control character.",
         "The archive's name \"x\\x1B[2J\" cannot name its install record: \"x\\x1B[2J.json\" holds a control character."},
        {"a way through a link out of the game", "Linked", {{"scripts/link/sub/x.py", "x"}}, 0,
         "  \\scripts\\link\\sub\\x.py  (1 bytes)  new  written through the link \\scripts\\link to " + lands + "\n",
         "\\scripts\\link\\sub\\x.py: written through the link \\scripts\\link to " + lands + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
#ifdef _WIN32
        // No archive can be saved under such a name there, so none can come to be installed.
        if (c.name == "CON" || c.name.find('\x1b') != std::string::npos) {
            std::cout << "[ SKIPPED  ] " << c.what << ": Windows gives no file such a name\n";
            continue;
        }
#endif
        if (c.status == 0 && linkError) {
            std::cout << "[ SKIPPED  ] " << c.what << ": this system makes no symbolic links here: " << linkError.message() << "\n";
            continue;
        }
        const std::string path = archive(c.name, ArchiveFormat::Zip, c.items);
        const veltro::test::ProgramRun checked = onGame({"check", path});
        EXPECT_EQ(checked.status, c.status) << checked.err;
        EXPECT_THAT(checked.out + checked.err, HasSubstr(c.checkSays));
        const veltro::test::ProgramRun installed = install({path});
        EXPECT_EQ(installed.status, c.status) << installed.err;
        EXPECT_THAT(installed.out + installed.err, HasSubstr(c.installSays));
        for (const veltro::test::ProgramRun* run : {&checked, &installed}) {
            EXPECT_EQ((run->out + run->err).find('\x1b'), std::string::npos);
        }
        if (c.status != 0) {
            EXPECT_FALSE(fs::exists(game / "scripts" / "a.py"));
            EXPECT_FALSE(fs::is_regular_file(game / "Veltro"));
            continue;
        }
        EXPECT_EQ(readFile(lands), "x");
        EXPECT_EQ(onGame({"uninstall", c.name}).status, 0);
        EXPECT_FALSE(fs::exists(shared / "sub")) << "the undo goes the same way";
        EXPECT_TRUE(fs::is_symlink(game / "scripts" / "link"));
    }
}

// An archive that replaces one of the game's tables, then an archive whose ship is registered in
// that table, taken out in either order: each uninstall exits 0 and keeps nothing, and the game
// ends byte for byte as it was, both tables with it.
TEST_F(ArchiveCommandTest, AReplacedTableAndAShipRegisteredInItUninstallInEitherOrder) {
    const fs::path ships = game / "data" / "TGL" / "Ships.TGL";
    const fs::path quickBattle = game / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL";
    veltro::test::writeTglTable(root / "mod" / "Ships.TGL", {{"Akira", "Akira refit", "a2.wav"}, {"Mod", "Mod ship", "m.wav"}});
    veltro::test::writeTglTable(root / "mod" / "QuickBattle.TGL", {{"Mod", "QB Mod", "qm.wav"}});
    for (const char* table : {"Ships.TGL", "QuickBattle/QuickBattle.TGL"}) {  // below data/TGL
        for (const bool tableFirst : {true, false}) {
            SCOPED_TRACE(std::string(table) + (tableFirst ? ", the table's uninstalled first" : ", the ship's uninstalled first"));
            fs::remove_all(game);
            fs::remove_all(program);
            SetUp();
            veltro::test::writeTglTable(ships, {{"Akira", "Akira", "a.wav"}, {"Akira Description", "About Akira", "ad.wav"}});
            veltro::test::writeTglTable(quickBattle, {{"Akira", "QB Akira", "qa.wav"}});
            const auto gameBefore = veltro::test::treeOf(game);
            const auto programBefore = veltro::test::treeOf(program);

            const std::string modTable = readFile(root / "mod" / fs::path(table).filename());
            veltro::test::ProgramRun run =
                install({archive("Tables", ArchiveFormat::Zip, {{"Tables/data/TGL/" + std::string(table), modTable}}), "--overwrite", "all"});
            ASSERT_EQ(run.status, 0) << run.err;
            run = install({archive("Fleet", ArchiveFormat::SevenZip, {{"Fleet/ShipTGLs/Fleet.TGL", veltro::test::shipTableBytes("Fleet", "v1")},
                                                                      {"Fleet/scripts/Ships/Fleet.py", "fleet"}})});
            ASSERT_EQ(run.status, 0) << run.err;

            for (const char* name : tableFirst ? std::vector<const char*>{"Tables", "Fleet"} : std::vector<const char*>{"Fleet", "Tables"}) {
                run = onGame({"uninstall", name});
                EXPECT_EQ(run.status, 0) << name << ": " << run.err;
                EXPECT_EQ(run.err, "") << name;
                EXPECT_FALSE(fs::exists(game / "Veltro" / "kept")) << name;
                if (std::string(name) == "Tables" && tableFirst) {
                    EXPECT_THAT(testing::PrintToString(veltro::test::tglTableRows(ships)), HasSubstr("Fleet v1"));
                    EXPECT_THAT(testing::PrintToString(veltro::test::tglTableRows(quickBattle)), HasSubstr("QB Fleet v1"));
                }
            }
            EXPECT_EQ(readFile(ships), gameBefore.at("data/TGL/Ships.TGL"));
            EXPECT_EQ(readFile(quickBattle), gameBefore.at("data/TGL/QuickBattle/QuickBattle.TGL"));
            EXPECT_EQ(veltro::test::treeOf(game), gameBefore);
            EXPECT_EQ(veltro::test::treeOf(program), programBefore);
        }
    }
}

#endif

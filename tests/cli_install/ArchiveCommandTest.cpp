/*
 * Compiled only in builds with libarchive, this drives the program's install, check, list, show
 * and uninstall commands against a test game folder. Mods arrive as archives of several formats or
 * as plain folders; the fixture's helpers run the commands and hand back the status, stdout and
 * stderr. Most tests take a snapshot of the game tree first and compare it afterwards, so a
 * refused install, or an install followed by its uninstall, is shown to leave the game byte for
 * byte as it was. Table-driven tests tag each case with SCOPED_TRACE and reset the state they
 * touch between cases.
 */
#ifdef VELTRO_WITH_LIBARCHIVE

#include "cli_install/CliGameTest.h"
#include "install/InstallerTestSupport.h"
#include "install/plan/SafeTarget.h"
#include "support/ArchiveWriter.h"
#include "support/GameTree.h"
#include "support/TglTables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <iostream>
#include <random>

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HasSubstr;
using veltro::test::ArchiveFormat;
using veltro::test::readFile;
using veltro::test::snapshotTree;
using veltro::test::treeDifference;
using veltro::test::writeArchive;
using veltro::test::writeFile;

namespace {

// Test fixture built on the shared CLI game fixture. It adds a helper that writes archives into
// the fixture's packages folder.
class ArchiveCommandTest : public veltro::test::CliGameTest {
protected:
    // Writes the items in the given format under the name plus that format's extension, then
    // returns the path as a string ready for the command line. Calling it again with the same name
    // and format writes over the earlier archive.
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
    // Both top-level folders hold a scripts folder, so the mod comes in two variants. With none
    // chosen the whole archive is refused and both variants are named.
    veltro::test::ProgramRun run = install({pack});
    EXPECT_NE(run.status, 0);
    EXPECT_THAT(run.err, HasSubstr("was refused and nothing of it was installed: it holds the mod in 2 variants, \"Option A\", "
                                   "\"Option B\", and none was chosen (on the command line: --variant NAME)"));
    // A refusal writes nothing into the game.
    EXPECT_FALSE(fs::exists(game / "scripts" / "Bridge.py"));

    // Once a variant is picked, the other variant's files and About.txt are reported as left out
    // rather than installed.
    run = install({pack, "--variant", "Option B"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(game / "scripts" / "Bridge.py"), "B");
    EXPECT_THAT(run.out, HasSubstr("Left out of " + pack + " (outside its game folders): Option A/scripts/Bridge.py; About.txt;"));
    EXPECT_THAT(run.err, HasSubstr("Veltro \"Bridge Pack\" (variant \"Option B\") has been installed into your Game!"));

    // The record keeps which variant went in.
    run = onGame({"show", "--json", "Bridge Pack"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(json::parse(run.out)["variant"], "Option B");
    run = onGame({"show", "Bridge Pack"});
    EXPECT_THAT(run.out, HasSubstr(", variant \"Option B\")"));
}

TEST_F(ArchiveCommandTest, CheckAndInstallTakePackagesAndArchivesInOneRun) {
    // The mod's root lies one folder down (Refit/Refit), so sfx/refit.wav maps to \sfx\refit.wav,
    // while the readme beside it falls outside the game folders.
    const std::string mod = archive("Refit", ArchiveFormat::TarGz, {{"Refit/readme.txt", "read me"}, {"Refit/Refit/sfx/refit.wav", "RIFF"}});
    const std::string veltro = package("Plain.Veltro", veltro::test::makePackage({{"\\scripts\\Plain.py", "print 1"}}));

    veltro::test::ProgramRun run = onGame({"check", "--json", mod, veltro});
    ASSERT_EQ(run.status, 0) << run.err;
    const json checked = json::parse(run.out);
    // Check reports each entry with its byte count and state; an entry that is left out carries a
    // reason and no target.
    EXPECT_EQ(checked["packages"][0]["targets"],
              json::parse(R"([{"entry": "Refit/readme.txt", "bytes": 7, "state": "left out", "reason": "outside its game folders"},
                              {"entry": "Refit/Refit/sfx/refit.wav", "target": "\\sfx\\refit.wav", "bytes": 4, "state": "new"}])"));
    EXPECT_EQ(checked["packages"][1]["targets"][0]["state"], "new");

    run = install({"--json", mod, veltro});
    ASSERT_EQ(run.status, 0) << run.err;
    const json summary = json::parse(run.out);
    EXPECT_EQ(summary["packages"][0]["left out"], json::parse(R"(["Refit/readme.txt"])"));
    EXPECT_EQ(readFile(game / "sfx" / "refit.wav"), "RIFF");
    // The package's script, given without a line end, lands ending in CRLF, while the archive's
    // wav file keeps its exact bytes.
    EXPECT_EQ(readFile(game / "scripts" / "Plain.py"), "print 1\r\n");

    run = onGame({"list"}, false);
    EXPECT_THAT(run.out, HasSubstr("Refit"));
    run = onGame({"uninstall", "Refit"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Uninstall also removes the sfx folder that the install created.
    EXPECT_FALSE(fs::exists(game / "sfx"));
}

// A mod unpacked into a folder: check, install, list, show and uninstall take it by its path, as
// they take an archive; a folder and an archive that check cannot clear fail the run together.
TEST_F(ArchiveCommandTest, AModsFolderIsCheckedInstalledListedAndUninstalledByItsPath) {
    // The snapshot is taken before any source exists, so the final compare covers the whole round
    // trip.
    const auto before = snapshotTree(game);
    const std::string folder = archive("Fleet Mod", ArchiveFormat::Folder,
                                       {{"Fleet Mod/readme.txt", "read me"}, {"Fleet Mod/Fleet Mod/scripts/Fleet.py", "print 2\n"},
                                        {"Fleet Mod/Fleet Mod/data/fleet.bin", std::string("\0\1\r\n", 4)}});
    const std::string veltro = package("Plain.Veltro", veltro::test::makePackage({{"\\scripts\\Plain.py", "print 1"}}));
    const std::string empty = archive("Empty", ArchiveFormat::Folder, {{"notes/todo.txt", "-"}});

    // A trailing slash on the folder path is accepted.
    veltro::test::ProgramRun run = onGame({"check", "--json", folder + "/", veltro});
    ASSERT_EQ(run.status, 0) << run.err;
    json checked = json::parse(run.out);
    // A folder's files come in the order its disk lists them.
    std::sort(checked["packages"][0]["targets"].begin(), checked["packages"][0]["targets"].end(),
              [](const json& a, const json& b) { return a["entry"] < b["entry"]; });
    EXPECT_EQ(checked["packages"][0]["targets"],
              json::parse(R"([{"entry": "Fleet Mod/Fleet Mod/data/fleet.bin", "target": "\\data\\fleet.bin", "bytes": 4, "state": "new"},
                              {"entry": "Fleet Mod/Fleet Mod/scripts/Fleet.py", "target": "\\scripts\\Fleet.py", "bytes": 8, "state": "new"},
                              {"entry": "Fleet Mod/readme.txt", "bytes": 7, "state": "left out", "reason": "outside its game folders"}])"))
        << checked.dump(2);
    // One refused source among several makes the whole check exit 1.
    run = onGame({"check", folder, empty, veltro});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("The folder " + empty + " was refused and nothing of it was installed: no game folder was found in it"));
    // A file of neither kind is named as such by the check and the install alike.
    const std::string notes = package("notes.txt", "a note\nof no mod\n");
    const std::string neither = "The file " + notes + " is neither a Veltro package (a .Veltro file) nor a mod archive (zip, 7z, rar or tar).";
    run = onGame({"check", notes});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr(neither));
    run = install({notes});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr(neither));

    // The game's folder is no mod, nor anything in it, nor a folder around it.
    for (const auto& [source, reason] : {std::pair{game, "it is the game's own folder"},
                                         std::pair{game / "scripts", "it lies inside the game's folder"},
                                         std::pair{game.parent_path(), "it holds the game's folder"}}) {
        run = onGame({"check", source.string()});
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, HasSubstr("The folder " + source.string() + " was refused and nothing of it was installed: " + reason));
    }

    // Installing the folder copies the binary file exactly, keeping its CR and LF bytes.
    run = install({folder + "/"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(game / "scripts" / "Fleet.py"), "print 2\n");
    EXPECT_EQ(readFile(game / "data" / "fleet.bin"), std::string("\0\1\r\n", 4));
    EXPECT_THAT(run.err, HasSubstr("Veltro \"Fleet Mod\" has been installed into your Game!"));

    run = onGame({"list", "--json"}, false);
    ASSERT_EQ(run.status, 0) << run.err;
    // The record marks the mod's kind as "folder" and keeps the folder's path as its package path.
    EXPECT_EQ(json::parse(run.out)["installed"][0]["kind"], "folder");
    run = onGame({"show", "--json", "Fleet Mod"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(json::parse(run.out)["kind"], "folder");
    EXPECT_EQ(fs::path(json::parse(run.out)["package"]["path"].get<std::string>()), fs::path(folder));

    run = onGame({"uninstall", "Fleet Mod"});
    EXPECT_EQ(run.status, 0) << run.err;
    const auto after = snapshotTree(game);
    // After the uninstall the game tree matches the first snapshot exactly.
    EXPECT_EQ(after, before) << treeDifference(before, after);
}

// A target an archive or a mod's folder cannot write: check says it fails, and the install
// refuses the source before it writes anything (the game byte for byte as it was, no record, no
// backup).
TEST_F(ArchiveCommandTest, ATargetThatCannotBeWrittenRefusesTheArchiveBeforeAnythingIsWritten) {
    // Each case builds an obstacle in the game with its block function; the mod then tries to
    // write \data\b.txt through that obstacle.
    const struct {
        const char* what;
        std::function<void()> block;
        std::string target;
        std::string reason;
    } cases[] = {
        {"a folder where the file goes", [&] { fs::create_directories(game / "data" / "b.txt"); }, "\\data\\b.txt",
         "a folder stands where the file would go"},
        {"a file where a folder on its way goes", [&] { veltro::test::writeFile(game / "data", "not a folder"); },
         "\\data\\b.txt", "\"data\" on its way is a file, not a folder"},
    };
    // The same cases run for a zip and for a folder source.
    for (const auto format : {ArchiveFormat::Zip, ArchiveFormat::Folder}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what + veltro::test::archiveExtension(format));
            // Removing data first gives each case a clean start before its obstacle is made.
            fs::remove_all(game / "data");
            c.block();
            // main.py already exists, so even --overwrite all must not get a blocked target
            // through.
            veltro::test::writeFile(game / "scripts" / "main.py", "the game's own");
            const auto before = veltro::test::treeOf(game);
            const std::string mod =
                archive("Mod", format, {{"Mod/scripts/main.py", "modded"}, {"Mod/scripts/a.py", "a"}, {"Mod/data/b.txt", "b"}});

            const veltro::test::ProgramRun checked = onGame({"check", mod});
            EXPECT_EQ(checked.status, 1);
            // Check prints the failing target's line in the form "  target  (N bytes)  fails:
            // reason".
            EXPECT_THAT(checked.out, HasSubstr("  " + c.target + "  (1 bytes)  fails: " + c.reason + "\n"));

            const veltro::test::ProgramRun installed = install({mod, "--overwrite", "all"});
            EXPECT_EQ(installed.status, 1);
            // The install stops with one exact critical message, which names the source as a
            // folder or an archive to match its format.
            EXPECT_EQ(installed.err, "veltro: Installing " + mod + "\nveltro: Critical: An Error Occured while trying to extract!  Reason: " +
                                         (format == ArchiveFormat::Folder ? "The folder " : "The archive ") + mod +
                                         " was refused and nothing of it was installed: " + c.target + " cannot be written: " +
                                         c.reason + ".\n");
            EXPECT_EQ(veltro::test::treeOf(game), before);
            // The install writes no records folder either.
            EXPECT_FALSE(fs::exists(game / "Veltro"));
        }
    }
}

// An archive installed under the name of an installed one takes its place, and says so.
TEST_F(ArchiveCommandTest, ASecondArchiveOfTheSameNameSaysItReplacedTheEarlierInstall) {
    const std::string first = archive("Refit", ArchiveFormat::Zip, {{"Refit/scripts/refit.py", "1"}, {"Refit/scripts/old.py", "old"}});
    veltro::test::ProgramRun run = install({first});
    ASSERT_EQ(run.status, 0) << run.err;
    // A first install has nothing to replace, so it must not mention a replacement.
    EXPECT_THAT(run.out, testing::Not(HasSubstr("replaced")));

    // The second archive sits in another folder and uses another format, yet it counts as the same
    // mod because both share the name Refit.
    fs::create_directories(packages / "v2");
    const fs::path second = packages / "v2" / "Refit.7z";
    writeArchive(second, ArchiveFormat::SevenZip, {{"Refit/scripts/refit.py", "2"}});
    run = install({second.string(), "--overwrite", "all"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr(second.string() + " replaced the earlier install of \"Refit\"\n"));
    EXPECT_EQ(readFile(game / "scripts" / "refit.py"), "2");
    // old.py belonged only to the earlier install, so the replacement removes it.
    EXPECT_FALSE(fs::exists(game / "scripts" / "old.py"));

    // In JSON output the replaced mod's name is reported under "replaced".
    writeArchive(second, ArchiveFormat::SevenZip, {{"Refit/scripts/refit.py", "3"}});
    run = install({"--json", second.string(), "--overwrite", "all"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(json::parse(run.out)["packages"][0]["replaced"], "Refit");
}

// A damaged archive among several stops itself only: the others go in, and the run ends with
// how many did and why the damaged one did not.
TEST_F(ArchiveCommandTest, ADamagedArchiveAmongSeveralStopsOnlyItself) {
    const fs::path broken = packages / "Broken Mod.zip";
    // The file begins like a zip but holds no readable archive.
    writeFile(broken, "PK\x03\x04 not a zip after all");
    const std::string good = archive("Fleet Mod 1.2", ArchiveFormat::Zip, {{"Fleet/scripts/fleet.py", "fleet"}});

    // The broken archive comes first, and the good one after it is still installed.
    veltro::test::ProgramRun run = install({"--json", broken.string(), good, "--overwrite", "all"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(readFile(game / "scripts" / "fleet.py"), "fleet");
    const json out = json::parse(run.out);
    // Both sources were attempted, so none counts as not started.
    EXPECT_EQ(out["not started"], 0);
    EXPECT_THAT(out["packages"][0]["error"].get<std::string>(), HasSubstr("was refused and nothing of it was installed"));
    EXPECT_EQ(out["packages"][1]["complete"], true);
    EXPECT_THAT(run.err, HasSubstr("\nveltro: Critical: 1 of 2 Veltros were installed; \"Broken Mod.zip\": The archive " +
                                   broken.string() + " was refused and nothing of it was installed: "));
    // Uninstalling the good mod leaves the game as the next test expects.
    EXPECT_EQ(onGame({"uninstall", "Fleet Mod 1.2"}).status, 0);
}

// A new version installed over the old one writes over the old one's files unasked, even when
// told to keep existing files: kept, they would go with the old install's undo. What the player
// changed since is theirs, and stays.
TEST_F(ArchiveCommandTest, ANewVersionWritesOverTheOldOnesFilesButNotThePlayers) {
    // The game's own main.py exists before the mod writes over it.
    writeFile(game / "scripts" / "main.py", "the game's own");
    const std::string mod = archive("Refit", ArchiveFormat::Zip,
                                    {{"Refit/scripts/main.py", "modded 1"}, {"Refit/scripts/refit.py", "1"}, {"Refit/scripts/mine.py", "1"}});
    veltro::test::ProgramRun run = install({mod, "--overwrite", "all"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The player changes a file that the first install wrote.
    writeFile(game / "scripts" / "mine.py", "the player's");

    writeArchive(mod, ArchiveFormat::Zip,
                 {{"Refit/scripts/main.py", "modded 2"}, {"Refit/scripts/refit.py", "2"}, {"Refit/scripts/mine.py", "2"}});
    // Even with --overwrite none, the files the old install wrote are replaced; mine.py has
    // changed since, so it counts as the player's and is kept.
    run = install({mod, "--overwrite", "none"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("replaced the earlier install of \"Refit\""));
    EXPECT_EQ(readFile(game / "scripts" / "main.py"), "modded 2");
    EXPECT_EQ(readFile(game / "scripts" / "refit.py"), "2");
    EXPECT_EQ(readFile(game / "scripts" / "mine.py"), "the player's");

    run = onGame({"uninstall", "Refit"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Uninstalling brings back the game's own main.py and leaves the player's file alone.
    EXPECT_EQ(readFile(game / "scripts" / "main.py"), "the game's own");
    EXPECT_FALSE(fs::exists(game / "scripts" / "refit.py"));
    EXPECT_EQ(readFile(game / "scripts" / "mine.py"), "the player's");
}

// The rules a package's targets and its name are held to hold for an archive as well, in the
// check and the install alike: the records' folder, a name its record cannot take, a name shown
// raw, and a way through a link out of the game.
TEST_F(ArchiveCommandTest, CheckAndInstallHoldAnArchiveToThePackagesRules) {
    // The shared folder lies outside the game, reached through a directory link placed in scripts.
    const fs::path shared = root / "shared";
    fs::create_directories(shared);
    std::error_code linkError;
    // The error_code overload reports a failure instead of throwing; with no link, lands stays
    // empty and the link case is skipped below.
    fs::create_directory_symlink(shared, game / "scripts" / "link", linkError);
    const std::string lands = linkError ? std::string() : (fs::canonical(shared) / "sub" / "x.py").string();
    // A 240-character archive name is used to push the record's file name or path past the
    // system's limit.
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
    // Each case runs check and then install on the same zip; checkSays and installSays may appear
    // on either output stream.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
#ifdef _WIN32
        // No archive can be saved under such a name there, so none can come to be installed.
        if (c.name == "CON" || c.name.find('\x1b') != std::string::npos) {
            std::cout << "[ SKIPPED  ] " << c.what << ": Windows gives no file such a name\n";
            continue;
        }
#endif
        // Only the link case expects success, and it needs the link made above.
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
        // A name holding an escape character must appear escaped as \x1B, never as the raw byte,
        // on any output.
        for (const veltro::test::ProgramRun* run : {&checked, &installed}) {
            EXPECT_EQ((run->out + run->err).find('\x1b'), std::string::npos);
        }
        // In a refused case nothing of the mod is written, and no file takes the records folder's
        // name.
        if (c.status != 0) {
            EXPECT_FALSE(fs::exists(game / "scripts" / "a.py"));
            EXPECT_FALSE(fs::is_regular_file(game / "Veltro"));
            continue;
        }
        // The file lands in the shared folder through the link. Its uninstall removes the sub
        // folder there by the same route and leaves the link itself in place.
        EXPECT_EQ(readFile(lands), "x");
        EXPECT_EQ(onGame({"uninstall", c.name}).status, 0);
        EXPECT_FALSE(fs::exists(shared / "sub")) << "the undo goes the same way";
        EXPECT_TRUE(fs::is_symlink(game / "scripts" / "link"));
    }
}

namespace {

// Bytes no compression shrinks, the same in every run.
std::string noise(std::size_t size, unsigned seed = 7) {
    // A fixed seed gives the same bytes in every run; each byte is the low eight bits of one
    // generator output.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

// A damage done to an archive's bytes after it was written.
using Damage = std::function<void(std::string&)>;

// Flips the lowest bit of the byte at that fraction of the size; 0.5 on 1000 bytes flips byte 500
// and 0.0 flips the first byte. The share must stay below 1 so the index stays inside the string.
Damage flipAt(double share) {
    return [share](std::string& bytes) { bytes[static_cast<std::size_t>(static_cast<double>(bytes.size()) * share)] ^= 0x01; };
}
// Cuts the bytes to the given size; a size above the current length would pad with zero bytes
// instead.
Damage cutTo(std::size_t size) {
    return [size](std::string& bytes) { bytes.resize(size); };
}
// Flips the lowest bit of the last byte of the marker's first occurrence; the marker must be
// present in the bytes.
Damage flipAfter(std::string marker) {
    return [marker](std::string& bytes) { bytes[bytes.find(marker) + marker.size() - 1] ^= 0x01; };
}
// The little-endian 32-bit number at `at` set to `value`.
void setNumber(std::string& bytes, std::size_t at, std::uint32_t value) {
    // Writes the low byte first, so 0x01020304 at offset 10 puts 04, 03, 02, 01 into bytes 10 to
    // 13.
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

// The check reads an archive as the install does, through the same reading to its very end, so
// for every damaged, cut or mislabelled archive both give one verdict and one reason, and the
// install leaves the game byte for byte as it was. Whole archives next to them (a gzip file of
// two streams, one padded with zeros) install as ever.
TEST_F(ArchiveCommandTest, CheckAndInstallGiveOneVerdictOnDamagedCutAndMislabelledArchives) {
    // The script is padded so it fills a stretch of the archive.
    const std::string script = "# the mod's script\n" + std::string(200, '#') + "\n";
    // The 300000 noise bytes make the archive large, so a cut or a flip at a fraction of its size
    // lands inside the packed data.
    const std::vector<veltro::test::ArchiveItem> mod = {
        {"Mod/scripts/Fleet.py", script}, {"Mod/data/noise.tga", noise(300000)}, {"Mod/scripts/PAYLOAD.py", "PAYLOAD-2"}};
    const std::vector<veltro::test::ArchiveItem> twoFiles = {{"Mod/scripts/a.py", "a"}, {"Mod/scripts/b.py", "b"}};
    const std::string damaged = "the archive is damaged or cut short (";
    const struct {
        const char* what;
        ArchiveFormat format;
        std::vector<veltro::test::ArchiveItem> items;
        Damage damage;
        int status;
        std::string says;           // after "was refused and nothing of it was installed: ", for both
        // Cases that leave the name out get "Mod" from this default.
        std::string name = "Mod";   // the archive's file name, its extension given by the format unless it has one
    } cases[] = {
        {"a tar.gz whose trailer CRC fails", ArchiveFormat::TarGz, mod,
         [](std::string& bytes) { bytes[bytes.size() - 8] ^= 0x01; }, 1, damaged + "gzip: incorrect data check)."},
        {"a tar.gz whose trailer length fails", ArchiveFormat::TarGz, mod,
         [](std::string& bytes) { bytes[bytes.size() - 4] ^= 0x01; }, 1, damaged + "gzip: incorrect length check)."},
        {"a tar.gz with a flipped byte in its deflated data", ArchiveFormat::TarGz, mod, flipAt(0.5), 1,
         damaged + "gzip: incorrect data check)."},
        {"a tar.gz cut short", ArchiveFormat::TarGz, mod, [](std::string& bytes) { bytes.resize(bytes.size() / 2); }, 1,
         damaged + "gzip: the compressed data is cut short)."},
        {"a tar.gz cut before its first entry", ArchiveFormat::TarGz, mod, cutTo(30), 1,
         damaged + "gzip: the compressed data is cut short)."},
        {"a tar cut at an entry's end", ArchiveFormat::Tar, twoFiles, cutTo(1024), 1,
         damaged + "the tar data ends without its end mark)."},
        {"a tar cut inside an entry", ArchiveFormat::Tar, twoFiles, cutTo(1500), 1, damaged + "Truncated tar archive)."},
        // A RAR's last block marks its end; RAR 1.5 to 2.x left it out, and theirs install as ever.
        {"a rar cut at a block's end", ArchiveFormat::Rar4, twoFiles, [](std::string& bytes) { bytes.resize(bytes.size() - 7); }, 1,
         damaged + "the rar data ends without its end-of-archive block)."},
        {"a rar 5 cut at a header's end", ArchiveFormat::Rar5, twoFiles, [](std::string& bytes) { bytes.resize(bytes.size() - 8); },
         1, damaged + "the rar data ends without its end-of-archive block)."},
        {"a rar cut inside an entry", ArchiveFormat::Rar4, twoFiles, [](std::string& bytes) { bytes.resize(bytes.size() - 8); }, 1,
         damaged + "Truncated input file (needed 1 bytes, only 0 available))."},
        {"a whole rar", ArchiveFormat::Rar4, twoFiles, [](std::string&) {}, 0, ""},
        {"a whole rar 5", ArchiveFormat::Rar5, twoFiles, [](std::string&) {}, 0, ""},
        {"a rar of RAR 2.x, which has no end block", ArchiveFormat::Rar4Old, twoFiles, [](std::string&) {}, 0, ""},
        // bzip2 and xz check their own data: libarchive reads them.
        {"a tar.bz2 with a flipped byte", ArchiveFormat::TarBz2, mod, flipAt(0.5), 1, damaged + "bzip decompression failed)."},
        {"a tar.xz with a flipped byte", ArchiveFormat::TarXz, mod, flipAt(0.5), 1,
         damaged + "Truncated input file (needed 300032 bytes, only 0 available))."},
        {"a tar.xz cut short", ArchiveFormat::TarXz, mod, cutTo(40), 1, damaged + "Lzma library error:  No progress is possible)."},
        {"a zip whose stored data fails its CRC", ArchiveFormat::ZipStored, mod, flipAfter("PAYLOAD-2"), 1,
         damaged + "ZIP bad CRC: 0xaed91ffd should be 0xd9de2f6b)."},
        {"a zip with a flipped byte", ArchiveFormat::Zip, mod, flipAt(0.5), 1, damaged + "ZIP bad CRC: 0x2adc6748 should be 0xdf236404)."},
        {"a 7z with a flipped byte", ArchiveFormat::SevenZip, mod, flipAt(0.5), 1,
         damaged + "7-Zip bad CRC: 0x29f96546 should be 0xdf236404)."},
        {"a zip entry that holds more than it declares", ArchiveFormat::ZipStored, twoFiles,
         [](std::string& bytes) {
             // The local header's and the central directory's uncompressed size of the first entry.
             setNumber(bytes, 22, 0);
             setNumber(bytes, bytes.find("PK\x01\x02") + 24, 0);
         },
         1, damaged + "ZIP uncompressed data is wrong size (read 1, expected 0))."},
        {"a tar.gz whose first byte is damaged", ArchiveFormat::TarGz, mod, flipAt(0.0), 1,
         "it is not a tar.gz archive (or damaged): Unrecognized archive format."},
        {"a gzip of a text named .tgz", ArchiveFormat::TarGz, {},
         [](std::string& bytes) {
             // Every gzip stream ends in its CRC and length: this one's text is "hi\n".
             bytes = std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03\xcb\xc8\xe4\x02\0\x7a\x7a\x6f\xed\x03\0\0\0", 23);
         },
         1, "it is not a tar.gz archive (or damaged): Unrecognized archive format.", "Mod.tgz"},
        {"a text named .zip", ArchiveFormat::Zip, {}, [](std::string& bytes) { bytes = "Unpack it over the game.\r\n"; }, 1,
         "it is not a zip archive (or damaged): Unrecognized archive format."},
        {"random bytes named .7z", ArchiveFormat::SevenZip, {}, [](std::string& bytes) { bytes = noise(4000, 3); }, 1,
         "it is not a 7z archive (or damaged): Unrecognized archive format."},
        {"a picture named .rar", ArchiveFormat::Zip, {},
         [](std::string& bytes) { bytes = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + noise(500, 4); }, 1,
         "it is not a rar archive (or damaged): Unrecognized archive format.", "Mod.rar"},
        {"a tar.gz whose stream ends after its trailer", ArchiveFormat::TarGz, twoFiles,
         [](std::string& bytes) { bytes += std::string(1024, '\0'); }, 0, ""},
    };
    // The game and the program folder must both come out of every case unchanged.
    const auto gameBefore = snapshotTree(game);
    const auto programBefore = snapshotTree(program);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A name that carries its own extension keeps it, which lets a case give the file a
        // misleading label such as Mod.rar for a zip.
        const fs::path path = packages / (c.name.find('.') == std::string::npos ? c.name + veltro::test::archiveExtension(c.format) : c.name);
        // Cases with no items still write a real archive of two files, which their damage then
        // replaces or alters.
        writeArchive(path, c.format, c.items.empty() ? twoFiles : c.items);
        std::string bytes = readFile(path);
        // The damage is applied to the bytes read back, and the result is written over the
        // archive.
        c.damage(bytes);
        writeFile(path, bytes);

        const veltro::test::ProgramRun checked = onGame({"check", path.string()});
        // Check and install both run on the same damaged file and must give the same status and
        // the same reason.
        const veltro::test::ProgramRun installed = install({path.string()});
        EXPECT_EQ(checked.status, c.status) << checked.err;
        EXPECT_EQ(installed.status, c.status) << installed.err;
        // A whole archive installs and is uninstalled again, so the snapshot compare below still
        // holds.
        if (c.status == 0) {
            EXPECT_EQ(readFile(game / "scripts" / "b.py"), "b");
            EXPECT_EQ(onGame({"uninstall", "Mod"}).status, 0);
        } else {
            // A refusal must name the archive and carry the case's exact reason, from check and
            // install alike.
            const std::string refused = "The archive " + path.string() + " was refused and nothing of it was installed: " + c.says;
            EXPECT_THAT(checked.err, HasSubstr(refused));
            EXPECT_THAT(installed.err, HasSubstr(refused));
        }
        const auto gameAfter = snapshotTree(game);
        EXPECT_EQ(gameAfter, gameBefore) << treeDifference(gameBefore, gameAfter);
        EXPECT_EQ(snapshotTree(program), programBefore);
        // The file is removed so the next case cannot pick it up.
        fs::remove(path);
    }
}

// A name that is no UTF-8 text, in the archive or as the archive's own, is refused by the check and
// the install alike with a sentence that shows its bytes, and no output takes the raw byte.
TEST_F(ArchiveCommandTest, NamesThatAreNotUtf8TextAreRefusedShowingTheirBytes) {
    // The byte 0xFF never appears in valid UTF-8 text, so this entry name is not text.
    const std::vector<veltro::test::ArchiveItem> badEntry = {{"Mod/scripts/a.py", "a"}, {"Mod/scripts/\xff.py", "x"}};
    const struct {
        const char* what;
        std::string name;
        ArchiveFormat format;
        std::vector<veltro::test::ArchiveItem> items;
        std::string says;
    } cases[] = {
        {"an entry of a tar", "Mod", ArchiveFormat::Tar, badEntry, "the entry \"Mod/scripts/\\xFF.py\" has a name that is not UTF-8 text."},
        {"an entry of a zip", "Mod", ArchiveFormat::Zip, badEntry, "the entry \"Mod/scripts/\\xFF.py\" has a name that is not UTF-8 text."},
        {"an entry of a 7z", "Mod", ArchiveFormat::SevenZip, badEntry, "an entry has a name that is not UTF-8 text."},
        {"the archive's own", "\xff", ArchiveFormat::Zip, {{"Mod/scripts/a.py", "a"}},
         "The archive's name \"\\xFF\" cannot name its install record: \"\\xFF.json\" is not UTF-8 text."},
    };
    const auto gameBefore = snapshotTree(game);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
#ifdef _WIN32
        // Windows names files in UTF-16: a file name that is no Unicode text cannot be made there.
        // And libarchive there reads a tar's or zip's raw name in the system's code page, in which
        // every byte is a character ("\xff" is "ÿ"): such a name is text there, and installs.
        if (!veltro::install::isUtf8Text(c.name) || c.format != ArchiveFormat::SevenZip) continue;
#endif
        const std::string path = archive(c.name, c.format, c.items);
        // Check and install each run twice, once plain and once with --json.
        for (const std::vector<std::string>& run : {std::vector<std::string>{"check", path}, std::vector<std::string>{"install", path}}) {
            const veltro::test::ProgramRun plain = run[0] == "check" ? onGame(run) : install({path});
            EXPECT_EQ(plain.status, 1) << plain.err;
            EXPECT_THAT(plain.err, HasSubstr(c.says));
            const veltro::test::ProgramRun asJson = run[0] == "check" ? onGame({"check", "--json", path}) : install({"--json", path});
            EXPECT_EQ(asJson.status, 1) << asJson.err;
            // Even when a name is not text, the JSON output must still parse.
            EXPECT_TRUE(json::accept(asJson.out)) << asJson.out;
            for (const veltro::test::ProgramRun* output : {&plain, &asJson}) {
                // Neither output may carry the raw byte, and no JSON library exception text may
                // leak into stderr.
                EXPECT_EQ((output->out + output->err).find('\xff'), std::string::npos);
                EXPECT_THAT(output->err, testing::Not(HasSubstr("json.exception")));
            }
        }
        const auto gameAfter = snapshotTree(game);
        EXPECT_EQ(gameAfter, gameBefore) << treeDifference(gameBefore, gameAfter);
        fs::remove(path);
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
    // Each table is combined with each uninstall order, which gives four runs.
    for (const char* table : {"Ships.TGL", "QuickBattle/QuickBattle.TGL"}) {  // below data/TGL
        for (const bool tableFirst : {true, false}) {
            SCOPED_TRACE(std::string(table) + (tableFirst ? ", the table's uninstalled first" : ", the ship's uninstalled first"));
            // Each run starts from fresh folders: the game and program folders are removed and
            // SetUp is run again.
            fs::remove_all(game);
            fs::remove_all(program);
            SetUp();
            // These are the game's own tables, which both mods must leave exactly as they were
            // once uninstalled.
            veltro::test::writeTglTable(ships, {{"Akira", "Akira", "a.wav"}, {"Akira Description", "About Akira", "ad.wav"}});
            veltro::test::writeTglTable(quickBattle, {{"Akira", "QB Akira", "qa.wav"}});
            const auto gameBefore = veltro::test::treeOf(game);
            const auto programBefore = veltro::test::treeOf(program);

            // The mod's replacement for the table is read from the prepared copy under root/mod.
            const std::string modTable = readFile(root / "mod" / fs::path(table).filename());
            veltro::test::ProgramRun run =
                install({archive("Tables", ArchiveFormat::Zip, {{"Tables/data/TGL/" + std::string(table), modTable}}), "--overwrite", "all"});
            ASSERT_EQ(run.status, 0) << run.err;
            // The second archive carries a ship's table and script, and its install registers the
            // ship in the game's tables.
            run = install({archive("Fleet", ArchiveFormat::SevenZip, {{"Fleet/ShipTGLs/Fleet.TGL", veltro::test::shipTableBytes("Fleet", "v1")},
                                                                      {"Fleet/scripts/Ships/Fleet.py", "fleet"}})});
            ASSERT_EQ(run.status, 0) << run.err;

            for (const char* name : tableFirst ? std::vector<const char*>{"Tables", "Fleet"} : std::vector<const char*>{"Fleet", "Tables"}) {
                run = onGame({"uninstall", name});
                EXPECT_EQ(run.status, 0) << name << ": " << run.err;
                // Each uninstall must succeed with an empty stderr and leave no kept folder
                // behind.
                EXPECT_EQ(run.err, "") << name;
                EXPECT_FALSE(fs::exists(game / "Veltro" / "kept")) << name;
                // With the table's mod gone first, the restored tables must still list the ship,
                // because its mod is still installed.
                if (std::string(name) == "Tables" && tableFirst) {
                    EXPECT_THAT(testing::PrintToString(veltro::test::tglTableRows(ships)), HasSubstr("Fleet v1"));
                    EXPECT_THAT(testing::PrintToString(veltro::test::tglTableRows(quickBattle)), HasSubstr("QB Fleet v1"));
                }
            }
            // Once both mods are gone, both tables and the whole game tree match their state
            // before the installs.
            EXPECT_EQ(readFile(ships), gameBefore.at("data/TGL/Ships.TGL"));
            EXPECT_EQ(readFile(quickBattle), gameBefore.at("data/TGL/QuickBattle/QuickBattle.TGL"));
            EXPECT_EQ(veltro::test::treeOf(game), gameBefore);
            EXPECT_EQ(veltro::test::treeOf(program), programBefore);
        }
    }
}

#endif

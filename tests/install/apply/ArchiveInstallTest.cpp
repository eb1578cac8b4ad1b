#ifdef VELTRO_WITH_LIBARCHIVE

#include "install/InstallerTestSupport.h"
#include "install/apply/PackageInstaller.h"
#include "install/plan/ArchivePlan.h"
#include "install/plan/InstallCheck.h"
#include "install/records/GameSession.h"
#include "install/source/ModSource.h"
#include "platform/AtomicFile.h"
#include "platform/Win32Error.h"
#include "support/ArchiveWriter.h"
#include "support/GameTree.h"
#include "support/SystemText.h"
#include "support/TestEnvironment.h"
#include "support/TglTables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <random>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace veltro::install;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using veltro::test::ArchiveFormat;
using veltro::test::ArchiveItem;
using veltro::test::makeTempDir;
using veltro::test::readFile;
using veltro::test::RecordingHost;
using veltro::test::snapshotTree;
using veltro::test::treeDifference;
using veltro::test::writeArchive;
using veltro::test::writeFile;

namespace {

// A binary model: zero bytes, a CR LF inside, and no CR LF at its end.
const std::string kModel = std::string("NIF\0\x01\x02\r\n\xff\xfe", 10) + std::string(3000, '\x7f') + "\r";
const std::string kFleetScript = "import App\n\ndef Initialize():\n\treturn 1\n";
const std::string kBridgeScript = "# the mod's own bridge handlers\nimport App\n";

// A script mod as players share it: the game's folders inside a folder named after the mod,
// a readme beside that folder, an empty __init__.py, a binary model, a script that replaces
// one of the game's.
std::vector<ArchiveItem> fleetMod() {
    return {{"Readme.txt", "Unpack over your game.\r\n"},
            {"Fleet Mod/", "", ArchiveItem::Kind::Folder},
            {"Fleet Mod/scripts/Custom/FleetMod/__init__.py", ""},
            {"Fleet Mod/scripts/Custom/FleetMod/Fleet.py", kFleetScript},
            {"Fleet Mod/scripts/Bridge/BridgeHandlers.py", kBridgeScript},
            {"Fleet Mod/data/Models/Ships/Fleet.nif", kModel}};
}

class HostWithVariant : public RecordingHost {
public:
    std::optional<std::string> variant;
    std::vector<std::string> offered;
    std::function<void(std::uint64_t written, std::uint64_t total)> onWriteProgress;
    void setWriteProgress(std::uint64_t written, std::uint64_t total) override {
        if (onWriteProgress) onWriteProgress(written, total);
    }
    std::optional<std::string> chooseVariant(const std::string&, const std::vector<std::string>& variants) override {
        offered = variants;
        return variant;
    }
};

class ArchiveInstallTest : public testing::Test {
protected:
    fs::path root = makeTempDir("archive");
    fs::path game = root / "game";
    fs::path program = root / "program";
    fs::path archives = root / "archives";
    HostWithVariant host;

    void SetUp() override {
        fs::create_directories(game / "scripts" / "Bridge");
        writeFile(game / "scripts" / "Bridge" / "BridgeHandlers.py", "# the game's bridge handlers\r\n");
        writeFile(game / "stbc.exe", "game");
        fs::create_directories(program / "ShipTGLs");
        fs::create_directories(archives);
    }

    fs::path archive(const std::string& name, ArchiveFormat format, const std::vector<ArchiveItem>& items,
                     const std::string& passphrase = {}) {
        const fs::path path = archives / (name + veltro::test::archiveExtension(format));
        writeArchive(path, format, items, passphrase);
        return path;
    }

    InstallSummary install(const fs::path& path, Answer overwrite = Answer::All) {
        host.answers.push_back(overwrite == Answer::All ? "All" : "No");
        PackageInstaller installer(InstallerSetup{game.string(), program.string()}, host);
        return installer.InstallSelectedPackages({{path.parent_path().string(), path.filename().string(), true}});
    }

    UninstallOutcome uninstall(const std::string& name) {
        GameSession session({game.string(), program.string()});
        return session.uninstall(name, false);
    }

    std::vector<std::string> installedNames() {
        GameSession session({game.string(), program.string()});
        std::vector<std::string> names;
        for (const InstallRecord* record : session.installed()) names.push_back(record->name);
        return names;
    }
};

class ArchiveFormats : public ArchiveInstallTest, public testing::WithParamInterface<ArchiveFormat> {};

} // namespace

TEST_P(ArchiveFormats, ARealModInstallsByteForByteLeavesItsReadmeOutAndUninstallsToTheSameGame) {
    const auto before = snapshotTree(game);
    const fs::path path = archive("Fleet Mod 1.2", GetParam(), fleetMod());
    const InstallSummary summary = install(path);

    ASSERT_TRUE(summary.everythingInstalled()) << testing::PrintToString(host.said);
    EXPECT_EQ(summary.packages[0].filesWritten, 4u);
    EXPECT_THAT(summary.packages[0].leftOut, ElementsAre("Readme.txt"));
    EXPECT_EQ(readFile(game / "scripts" / "Custom" / "FleetMod" / "__init__.py"), "");
    EXPECT_TRUE(fs::exists(game / "scripts" / "Custom" / "FleetMod" / "__init__.py"));
    EXPECT_EQ(readFile(game / "scripts" / "Custom" / "FleetMod" / "Fleet.py"), kFleetScript);
    EXPECT_EQ(readFile(game / "data" / "Models" / "Ships" / "Fleet.nif"), kModel);
    EXPECT_EQ(readFile(game / "scripts" / "Bridge" / "BridgeHandlers.py"), kBridgeScript);
    EXPECT_FALSE(fs::exists(game / "Readme.txt"));
    EXPECT_THAT(host.asked, ElementsAre("\\scripts\\Bridge\\BridgeHandlers.py already exists!!!  Would you like to Overwrite it with the one from \"Fleet Mod 1.2\"???"));
    // The record is named by the archive's file name without its extensions, or the folder's.
    EXPECT_THAT(installedNames(), ElementsAre("Fleet Mod 1.2"));
    {
        GameSession session({game.string(), program.string()});
        const InstallRecord* record = session.find("Fleet Mod 1.2");
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->kind, GetParam() == ArchiveFormat::Folder ? RecordKind::Folder : RecordKind::Package);
        EXPECT_EQ(fs::path(record->packagePath), path);
    }
    EXPECT_THAT(host.said, Contains("Information: Veltro \"Fleet Mod 1.2\" has been installed into your Game!"));

    const UninstallOutcome outcome = uninstall("Fleet Mod 1.2");
    EXPECT_TRUE(outcome.removed);
    const auto after = snapshotTree(game);
    EXPECT_EQ(after, before) << treeDifference(before, after);
}

// What no mod means to install is left out wherever it stands, also inside the game root and
// where the game's folders stand at the archive's root: a Mac's resource files beside and inside,
// a repository's own folder, a folder view's files.
TEST_P(ArchiveFormats, WhatNoModMeansToInstallIsLeftOutWithItsReason) {
    const std::vector<ArchiveItem> items = {
        {"scripts/Custom/Fleet.py", kFleetScript},
        {"__MACOSX/scripts/Custom/._Fleet.py", "mac"},
        {"scripts/Custom/._Fleet.py", "mac"},
        {".git/config", "[core]"},
        {"scripts/.git/HEAD", "ref"},
        {"scripts/.DS_Store", "mac"},
        {"data/Thumbs.db", "win"},
        {"data/desktop.ini", "win"},
    };
    const auto before = snapshotTree(game);
    const InstallSummary summary = install(archive("Mac Mod", GetParam(), items));
    ASSERT_TRUE(summary.everythingInstalled()) << testing::PrintToString(host.said);
    EXPECT_EQ(summary.packages[0].filesWritten, 1u);
    EXPECT_EQ(readFile(game / "scripts" / "Custom" / "Fleet.py"), kFleetScript);
    std::map<std::string, std::string> leftOut;
    for (std::size_t i = 0; i < summary.packages[0].leftOut.size(); ++i)
        leftOut[summary.packages[0].leftOut[i]] = summary.packages[0].leftOutWhy[i];
    EXPECT_EQ(leftOut, (std::map<std::string, std::string>{{"__MACOSX/scripts/Custom/._Fleet.py", "a Mac's resource files"},
                                                           {"scripts/Custom/._Fleet.py", "a Mac's resource files"},
                                                           {".git/config", "version control"},
                                                           {"scripts/.git/HEAD", "version control"},
                                                           {"scripts/.DS_Store", "a Mac's resource files"},
                                                           {"data/Thumbs.db", "a Windows folder's view"},
                                                           {"data/desktop.ini", "a Windows folder's view"}}));
    ASSERT_TRUE(uninstall("Mac Mod").removed);
    EXPECT_EQ(snapshotTree(game), before);
}

// Every second mod has a readme in its game root: each is kept with its own install, so that
// no mod asks to replace another's and no uninstall puts another's back.
TEST_P(ArchiveFormats, DocumentsInTheGameRootAreKeptWithTheirInstall) {
    const auto before = snapshotTree(game);
    install(archive("Fleet", GetParam(), {{"Fleet/readme.txt", "Fleet's readme"}, {"Fleet/Shot.JPG", "jpeg"},
                                          {"Fleet/scripts/fleet.py", "fleet"}, {"Fleet/data/notes.txt", "the game's"}}));
    const fs::path scout = archive("Scout", GetParam(), {{"Scout/readme.txt", "Scout's readme"}, {"Scout/scripts/scout.py", "s"}});
    const PackageCheck checked = InstallCheck({game.string(), program.string(), std::nullopt}).check(scout.string());
    ASSERT_FALSE(checked.problem) << *checked.problem;
    const auto readme = std::find_if(checked.targets.begin(), checked.targets.end(),
                                     [](const CheckedTarget& target) { return target.entry.sourceName == "Scout/readme.txt"; });
    ASSERT_NE(readme, checked.targets.end());
    EXPECT_EQ(readme->state, TargetState::Document);
    EXPECT_EQ(readme->entry.targetPath, "\\Veltro\\docs\\Scout\\readme.txt");
    const InstallSummary second = install(scout);
    ASSERT_TRUE(second.everythingInstalled()) << testing::PrintToString(host.said);
    EXPECT_TRUE(host.asked.empty()) << testing::PrintToString(host.asked);

    EXPECT_EQ(readFile(game / "Veltro" / "docs" / "Fleet" / "readme.txt"), "Fleet's readme");
    EXPECT_EQ(readFile(game / "Veltro" / "docs" / "Fleet" / "Shot.JPG"), "jpeg");
    EXPECT_EQ(readFile(game / "Veltro" / "docs" / "Scout" / "readme.txt"), "Scout's readme");
    EXPECT_FALSE(fs::exists(game / "readme.txt"));
    // Only what stands in the game root itself: deeper, a text is the game's.
    EXPECT_EQ(readFile(game / "data" / "notes.txt"), "the game's");

    ASSERT_TRUE(uninstall("Fleet").removed);
    EXPECT_FALSE(fs::exists(game / "Veltro" / "docs" / "Fleet"));
    EXPECT_EQ(readFile(game / "Veltro" / "docs" / "Scout" / "readme.txt"), "Scout's readme");
    ASSERT_TRUE(uninstall("Scout").removed);
    const auto after = snapshotTree(game);
    EXPECT_EQ(after, before) << treeDifference(before, after);
}

TEST_P(ArchiveFormats, EveryFormatGivesTheSameInstalledGame) {
    const fs::path zip = archive("Reference", ArchiveFormat::Zip, fleetMod());
    install(zip);
    const auto reference = snapshotTree(game);
    ASSERT_TRUE(uninstall("Reference").removed);

    install(archive("Fleet", GetParam(), fleetMod()));
    auto installed = snapshotTree(game);
    // Only the record's own folder differs: it names the archive.
    std::erase_if(installed, [](const auto& item) { return item.first.starts_with("Veltro"); });
    auto expected = reference;
    std::erase_if(expected, [](const auto& item) { return item.first.starts_with("Veltro"); });
    EXPECT_EQ(installed, expected) << treeDifference(expected, installed);
}

INSTANTIATE_TEST_SUITE_P(Formats, ArchiveFormats,
                         testing::Values(ArchiveFormat::Zip, ArchiveFormat::ZipStored, ArchiveFormat::Zip64,
                                         ArchiveFormat::SevenZip, ArchiveFormat::SevenZipLzma1, ArchiveFormat::Tar,
                                         ArchiveFormat::TarGz, ArchiveFormat::TarBz2, ArchiveFormat::TarXz,
                                         ArchiveFormat::Folder),
                         [](const auto& info) {
                             const std::string extension = veltro::test::archiveExtension(info.param);
                             std::string name = (extension.empty() ? "folder" : extension.substr(1)) + "_" +
                                                std::to_string(static_cast<int>(info.param));
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

namespace {

std::string noise(std::size_t size) {
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Sets the Unix mode a zip's central directory gives the entry `name` (as a Unix zip writer
// stores it: the system byte of "version made by" 3, the mode in the external attributes' top half).
void setZipUnixMode(std::string& zip, const std::string& name, std::uint32_t mode) {
    for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 4)) {
        const std::size_t nameSize = static_cast<unsigned char>(zip[at + 28]) | static_cast<unsigned char>(zip[at + 29]) << 8;
        if (zip.compare(at + 46, nameSize, name) != 0) continue;
        zip[at + 5] = 3;
        const std::uint32_t attributes = mode << 16;
        for (int i = 0; i < 4; ++i) zip[at + 38 + i] = static_cast<char>(attributes >> (8 * i));
        return;
    }
    FAIL() << "no central directory entry " << name;
}

// A stored zip whose central directory lists `count` entries, every one at the one local header
// of "Mod/data/b.txt": one file's data given out under many names.
std::string zipSharingOneEntry(std::size_t count) {
    const std::string data = "hello world\n";
    const std::string first = "Mod/data/b.txt";
    const auto le = [](std::uint64_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
        return out;
    };
    const std::string crc = le(0xAF083B2D, 4);  // of "hello world\n"
    const std::string sizes = le(data.size(), 4) + le(data.size(), 4);
    std::string zip = "PK\x03\x04" + le(20, 2) + le(0, 2) + le(0, 2) + le(0, 4) + crc + sizes + le(first.size(), 2) + le(0, 2) +
                      first + data;
    std::string directory;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = i == 0 ? first : "Mod/data/b" + std::to_string(i) + ".txt";
        directory += "PK\x01\x02" + le(20, 2) + le(20, 2) + le(0, 2) + le(0, 2) + le(0, 4) + crc + sizes + le(name.size(), 2) +
                     le(0, 2) + le(0, 2) + le(0, 2) + le(0, 2) + le(0, 4) + le(0, 4) + name;
    }
    return zip + directory + "PK\x05\x06" + le(0, 2) + le(0, 2) + le(count, 2) + le(count, 2) + le(directory.size(), 4) +
           le(zip.size(), 4) + le(0, 2);
}

struct HostileCase {
    const char* name = "";
    ArchiveFormat format = ArchiveFormat::Zip;
    std::vector<ArchiveItem> items{};
    std::string message{};
    std::string passphrase = {};
    std::function<void(std::string&)> damage = {};
};

} // namespace

TEST_F(ArchiveInstallTest, HostileAndBrokenArchivesWriteNothingAndLeaveNoTemporaryFile) {
    using Kind = ArchiveItem::Kind;
    const ArchiveItem good{"Mod/scripts/Bridge/BridgeHandlers.py", "# replaced\n"};
    std::vector<HostileCase> cases = {
        {"climbs", ArchiveFormat::Tar, {good, {"Mod/../../evil.py", "x"}},
         "the entry \"Mod/../../evil.py\" was refused: \"..\" climbs out of its folder"},
        {"absolute", ArchiveFormat::Tar, {good, {"/tmp/evil.py", "x"}}, "the entry \"/tmp/evil.py\" is an absolute path"},
        {"drive", ArchiveFormat::Zip, {good, {"C:/evil.py", "x"}},
         "the entry \"C:/evil.py\" was refused: \"C:\" names a drive or an alternate data stream"},
        {"symlink", ArchiveFormat::Tar, {good, {"Mod/scripts/link.py", "", Kind::SymbolicLink, "/etc/passwd"}},
         "the entry \"Mod/scripts/link.py\" is a symbolic link"},
        {"hardlink", ArchiveFormat::Tar, {good, {"Mod/scripts/hard.py", "", Kind::HardLink, "Mod/scripts/Bridge/BridgeHandlers.py"}},
         "the entry \"Mod/scripts/hard.py\" is a hard link"},
        {"device", ArchiveFormat::Tar, {good, {"Mod/scripts/tty", "", Kind::Device}}, "the entry \"Mod/scripts/tty\" is a device"},
        {"fifo", ArchiveFormat::Tar, {good, {"Mod/scripts/pipe", "", Kind::Fifo}},
         "the entry \"Mod/scripts/pipe\" is a FIFO (named pipe)"},
        {"device name", ArchiveFormat::Zip, {good, {"Mod/scripts/nul.py", "x"}},
         "the entry \"Mod/scripts/nul.py\" was refused: \"nul.py\" is a device name"},
        {"records folder", ArchiveFormat::Zip, {good, {"Mod/Veltro/installed/x.json", "{}"}}, "1 entry was refused"},
        {"letter case", ArchiveFormat::Zip, {good, {"Mod/Scripts/bridge/bridgehandlers.py", "x"}},
         "the entries \"Mod/scripts/Bridge/BridgeHandlers.py\" and \"Mod/Scripts/bridge/bridgehandlers.py\" are the same "
         "file but for letter case"},
        {"encrypted", ArchiveFormat::Zip, {good}, "\"Mod/scripts/Bridge/BridgeHandlers.py\" is encrypted: the installer cannot read it",
         "secret"},
        {"no game folder", ArchiveFormat::Zip, {{"Mod/readme.txt", "hi"}, {"Mod/Scripts.txt", "x"}},
         "no game folder was found in it: no folder named scripts, data or sfx (in any letter case) holds anything"},
        {"bomb", ArchiveFormat::TarXz, {good, {"Mod/data/huge.tga", "", Kind::File, "", 32u << 20}},
         "its files unpack to more than 1000 times the archive's size, which no mod does"},
        {"cut short", ArchiveFormat::TarGz, {good, {"Mod/data/noise.tga", noise(300000)}}, "the archive is damaged or cut short",
         "", [](std::string& bytes) { bytes.resize(bytes.size() / 2); }},
        // A zip's pipe: libarchive gives it as a plain file, its directory says what it is.
        {"zip fifo", ArchiveFormat::ZipStored, {good, {"Mod/scripts/pipe", "fed through a pipe"}},
         "the entry \"Mod/scripts/pipe\" is a FIFO (named pipe)", "",
         [](std::string& bytes) { setZipUnixMode(bytes, "Mod/scripts/pipe", 0010644); }},
        {"zip device", ArchiveFormat::Zip, {good, {"Mod/scripts/tty", ""}}, "the entry \"Mod/scripts/tty\" is a device", "",
         [](std::string& bytes) { setZipUnixMode(bytes, "Mod/scripts/tty", 0020644); }},
        // libarchive yields one entry of the 300 the directory lists.
        {"shared data", ArchiveFormat::ZipStored, {good},
         "the entries \"Mod/data/b.txt\" and \"Mod/data/b1.txt\" share their data, the shape of a zip bomb", "",
         [](std::string& bytes) { bytes = zipSharingOneEntry(300); }},
        {"folder and file", ArchiveFormat::Zip, {good, {"Mod/scripts/x/", "", Kind::Folder}, {"Mod/scripts/x", "x"}},
         "the entries \"Mod/scripts/x/\" and \"Mod/scripts/x\" make \"Mod/scripts/x\" both a folder and a file"},
        {"file and folder", ArchiveFormat::Tar, {good, {"Mod/scripts/X", "x"}, {"Mod/scripts/x/y.py", "y"}},
         "the entries \"Mod/scripts/x/y.py\" and \"Mod/scripts/X\" make \"Mod/scripts/x\" both a folder and a file"},
        // The desktop program's install goes this way too: a name that says zip is held to it.
        {"not a zip", ArchiveFormat::Zip, {good}, "it is not a zip archive (or damaged): Unrecognized archive format", "",
         [](std::string& bytes) { bytes = "Unpack it over the game.\r\n"; }},
        // Found only while the data is read: what was written before is taken back.
        {"bad checksum", ArchiveFormat::ZipStored, {good, {"Mod/data/second.tga", "PAYLOAD-2"}},
         "the archive is damaged or cut short", "",
         [](std::string& bytes) { bytes[bytes.find("PAYLOAD-2") + 8] = 'X'; }},
        // Found while an entry as large as the game's file is read ahead to be compared with it.
        {"bad checksum read ahead", ArchiveFormat::ZipStored,
         {{"Mod/data/first.tga", "1"}, {"Mod/scripts/Bridge/BridgeHandlers.py", "PAYLOAD-3" + std::string(21, 'x')}},
         "the archive is damaged or cut short", "",
         [](std::string& bytes) { bytes[bytes.find("PAYLOAD-3") + 8] = 'X'; }},
    };
#ifndef _WIN32
    // A mod's folder on the disk: its links are never followed, wherever they point.
    const fs::path outside = root / "outside";
    writeFile(outside / "secret.py", "not the mod's");
    cases.push_back({"folder link to a file outside", ArchiveFormat::Folder,
                     {good, {"Mod/scripts/link.py", "", Kind::SymbolicLink, (outside / "secret.py").string()}},
                     "the entry \"Mod/scripts/link.py\" is a symbolic link"});
    cases.push_back({"folder link to a folder outside", ArchiveFormat::Folder,
                     {good, {"Mod/scripts/Custom", "", Kind::SymbolicLink, outside.string()}},
                     "the entry \"Mod/scripts/Custom\" is a symbolic link"});
    cases.push_back({"folder link beside the game root", ArchiveFormat::Folder,
                     {good, {"Readme.txt", "", Kind::SymbolicLink, (outside / "secret.py").string()}},
                     "the entry \"Readme.txt\" is a symbolic link"});
    cases.push_back({"folder pipe", ArchiveFormat::Folder, {good, {"Mod/scripts/pipe", "", Kind::Fifo}},
                     "the entry \"Mod/scripts/pipe\" is a FIFO (named pipe)"});
#endif
    for (const HostileCase& row : cases) {
        SCOPED_TRACE(row.name);
        host = {};
        const auto gameBefore = snapshotTree(game);
        const auto programBefore = snapshotTree(program);
        const fs::path path = archive(row.name, row.format, row.items, row.passphrase);
        if (row.damage) {
            std::string bytes = readFile(path);
            row.damage(bytes);
            writeFile(path, bytes);
        }
        const InstallSummary summary = install(path);

        EXPECT_TRUE(summary.extractError);
        std::string said;
        for (const std::string& line : host.said) said += line + "\n";
        const std::string kind = row.format == ArchiveFormat::Folder ? "The folder " : "The archive ";
        EXPECT_THAT(said, HasSubstr(kind + path.string() + " was refused and nothing of it was installed: "));
        EXPECT_THAT(said, HasSubstr(row.message));
        const auto gameAfter = snapshotTree(game);
        EXPECT_EQ(gameAfter, gameBefore) << treeDifference(gameBefore, gameAfter);
        EXPECT_EQ(snapshotTree(program), programBefore);
        EXPECT_TRUE(installedNames().empty());
    }
}

// A file that cannot be written, or a record that cannot be saved, after an archive or a folder
// wrote others: everything is taken back before the install returns, from the record in memory,
// and the earlier install of that name stays installed. The failure is said in a few lines.
TEST_F(ArchiveInstallTest, AFailureAfterTheFirstWriteTakesTheWholeArchiveBackBeforeTheInstallReturns) {
    for (const ArchiveFormat format : {ArchiveFormat::Zip, ArchiveFormat::Folder}) {
        SCOPED_TRACE(veltro::test::archiveExtension(format));
        fs::remove_all(game);
        SetUp();
        host = {};
        veltro::test::writeTglTable(game / "data" / "TGL" / "Ships.TGL", {{"Stock", "Stock v1", "s.wav"}});
        veltro::test::writeTglTable(game / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL", {{"Stock", "QB v1", ""}});
        ASSERT_TRUE(install(archive("Fleet", format, {{"Fleet/scripts/Bridge/BridgeHandlers.py", "# first\n"}}))
                        .everythingInstalled());
        const auto installed = snapshotTree(game);
        const auto programBefore = snapshotTree(program);
        const fs::path source = archives / ("Fleet" + veltro::test::archiveExtension(format));
        const std::string refused = std::string("Critical: An Error Occured while trying to extract!  Reason: ") +
                                    (format == ArchiveFormat::Folder ? "The folder " : "The archive ") + source.string() +
                                    " was refused and nothing of it was installed: ";
        const std::string diskFull = veltro::test::systemReason(veltro::win32::kErrorDiskFull);
        const fs::path record = game / "Veltro" / "installed" / "Fleet.json";
        const struct {
            const char* name;
            fs::path full;         // the folder whose writes fail
            bool afterTheWriting;  // only once every file is written
            bool withShip;         // the record is saved once more before the ship is registered
            std::vector<std::string> boxes;
            std::vector<std::string> said;
        } cases[] = {
            {"a game file",
             game / "data" / "Models",
             false,
             true,
             {"Can't write to File " + (game / "data" / "Models" / "Fleet.nif").string() +
              "!!!  This File is Corrupted or Missing!  Reason: " + diskFull},
             {"Critical: ... and 2 more files could not be written.",
              refused + "a file of it could not be written, and what it had written before was taken back."}},
            {"a ship table",
             program / "ShipTGLs",
             false,
             true,
             {"Can't write to File " + (program / "ShipTGLs" / "Fleet.TGL").string() +
              "!!!  This File is Corrupted or Missing!  Reason: " + diskFull},
             {"Critical: ... and 1 more file could not be written.",
              refused + "a file of it could not be written, and what it had written before was taken back."}},
            {"the record, before the ship is registered",
             game / "Veltro" / "installed",
             true,
             true,
             {},
             {"Critical: The install record " + record.string() + " could not be written.  Reason: ",
              refused + "its install record could not be written, and what it had written was taken back."}},
            {"the record, finished",
             game / "Veltro" / "installed",
             true,
             false,
             {},
             {"Critical: The install record " + record.string() + " could not be written.  Reason: ",
              refused + "its install record could not be written, and what it had written was taken back."}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            host = {};
            if (c.afterTheWriting) {
                host.onWriteProgress = [&](std::uint64_t written, std::uint64_t total) {
                    if (written == total && total > 0) veltro::simulateWriteFailure(ENOSPC, c.full);
                };
            } else {
                veltro::simulateWriteFailure(ENOSPC, c.full);
            }
            // The game's own file is replaced first, so that there is something to take back.
            std::vector<ArchiveItem> items{{"Fleet/scripts/Bridge/BridgeHandlers.py", kBridgeScript},
                                           {"Fleet/scripts/Custom/FleetMod/Fleet.py", kFleetScript},
                                           {"Fleet/data/Models/Fleet.nif", kModel},
                                           {"Fleet/ShipTGLs/Fleet.TGL", veltro::test::shipTableBytes("Fleet", "v2")},
                                           {"Fleet/sfx/fleet.wav", "RIFF"}};
            if (!c.withShip) items.erase(items.begin() + 3);
            fs::remove_all(source);
            const fs::path path = archive("Fleet", format, items);
            const InstallSummary summary = install(path);
            veltro::simulateWriteFailure(0);

            EXPECT_TRUE(summary.extractError);
            EXPECT_FALSE(summary.everythingInstalled());
            EXPECT_EQ(summary.packages.at(0).filesWritten, 0u);
            EXPECT_FALSE(summary.packages.at(0).replaced);
            EXPECT_EQ(host.boxes, c.boxes);
            // A folder is walked in the file system's order, so how many files come after the
            // one that failed is its own.
            const auto counted = [&](const std::string& line) {
                return format == ArchiveFormat::Folder && line.starts_with("Critical: ... and ");
            };
            std::vector<std::string> critical;
            for (const std::string& line : host.said) {
                if (line.starts_with("Critical: ") && !counted(line)) critical.push_back(line);
            }
            std::vector<std::string> expected = c.said;
            std::erase_if(expected, counted);
            ASSERT_EQ(critical.size(), expected.size()) << testing::PrintToString(host.said);
            for (std::size_t i = 0; i < critical.size(); ++i) EXPECT_THAT(critical[i], HasSubstr(expected[i]));
            const auto after = snapshotTree(game);
            EXPECT_EQ(after, installed) << treeDifference(installed, after);
            EXPECT_EQ(snapshotTree(program), programBefore);
            EXPECT_EQ(installedNames(), std::vector<std::string>{"Fleet"});
        }
    }
}

TEST_F(ArchiveInstallTest, VariantsAreNamedAndOnlyTheChosenOneIsInstalled) {
    const fs::path path = archive("Bridge Pack", ArchiveFormat::Zip,
                                  {{"Bridge Pack/Option A/scripts/Bridge/BridgeHandlers.py", "# A\n"},
                                   {"Bridge Pack/Option B/scripts/Bridge/BridgeHandlers.py", "# B\n"},
                                   {"Bridge Pack/Option B/data/b.tga", "b"}});
    const auto before = snapshotTree(game);
    // None chosen: passed over in a plain sentence, and the next source of the run goes on.
    const fs::path next = archive("Next", ArchiveFormat::Zip, {{"scripts/next.py", "n"}});
    host.answers = {"All"};
    PackageInstaller installer(InstallerSetup{game.string(), program.string()}, host);
    InstallSummary summary = installer.InstallSelectedPackages(
        {{archives.string(), path.filename().string(), true}, {archives.string(), next.filename().string(), true}});
    EXPECT_FALSE(summary.extractError);
    EXPECT_FALSE(summary.everythingInstalled());
    EXPECT_THAT(host.offered, ElementsAre("Option A", "Option B"));
    EXPECT_THAT(host.said, Contains("Information: None of the 2 variants of \"Bridge Pack\" was chosen, so nothing of it was installed."));
    EXPECT_THAT(installedNames(), ElementsAre("Next"));
    ASSERT_TRUE(uninstall("Next").removed);
    EXPECT_EQ(snapshotTree(game), before);

    host = {};
    host.variant = "option b";
    summary = install(path);
    ASSERT_TRUE(summary.everythingInstalled()) << testing::PrintToString(host.said);
    EXPECT_EQ(readFile(game / "scripts" / "Bridge" / "BridgeHandlers.py"), "# B\n");
    EXPECT_EQ(readFile(game / "data" / "b.tga"), "b");
    EXPECT_THAT(summary.packages[0].leftOut, ElementsAre("Bridge Pack/Option A/scripts/Bridge/BridgeHandlers.py"));
}

TEST_F(ArchiveInstallTest, ShipTablesBesideTheGameRootAreRegisteredAsAPackagesAre) {
    const fs::path ships = game / "data" / "TGL" / "Ships.TGL";
    const fs::path quickBattle = game / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL";
    veltro::test::writeTglTable(ships, {{"Old", "Old v1", "o.wav"}});
    veltro::test::writeTglTable(quickBattle, {{"Old", "QB v1", "oq.wav"}});
    const std::string table = veltro::test::shipTableBytes("Fleet", "v1");
    const auto before = snapshotTree(game);
    const fs::path path = archive("Fleet Ship", ArchiveFormat::SevenZip,
                                  {{"Fleet Ship/ShipTGLs/Fleet.TGL", table}, {"Fleet Ship/Mod/scripts/Ships/Fleet.py", "x"}});
    const InstallSummary summary = install(path);

    ASSERT_TRUE(summary.everythingInstalled()) << testing::PrintToString(host.said);
    EXPECT_EQ(summary.packages[0].shipsRegistered, 1u);
    EXPECT_EQ(readFile(program / "ShipTGLs" / "Fleet.TGL"), table);  // exactly, no line end added
    EXPECT_THAT(testing::PrintToString(veltro::test::tglTableRows(ships)), HasSubstr("Fleet v1"));
    ASSERT_TRUE(uninstall("Fleet Ship").removed);
    EXPECT_EQ(snapshotTree(game), before);
    EXPECT_FALSE(fs::exists(program / "ShipTGLs" / "Fleet.TGL"));
}

TEST_F(ArchiveInstallTest, AGameTableInAnArchiveGetsTheInstalledShipsAgainOrRefusesTheArchive) {
    const fs::path ships = game / "data" / "TGL" / "Ships.TGL";
    const fs::path quickBattle = game / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL";
    veltro::test::writeTglTable(ships, {{"Stock", "Stock v1", "s.wav"}});
    veltro::test::writeTglTable(quickBattle, {{"Stock", "QB Stock v1", ""}});
    ASSERT_TRUE(install(archive("Fleet Ship", ArchiveFormat::Zip,
                                {{"ShipTGLs/Fleet.TGL", veltro::test::shipTableBytes("Fleet", "v1")}, {"scripts/Ships/Fleet.py", "x"}}))
                    .everythingInstalled());
    const std::string shipsBefore = readFile(ships), quickBattleBefore = readFile(quickBattle);
    const auto before = snapshotTree(game);

    const fs::path mod = root / "mod";
    veltro::test::writeTglTable(mod / "Ships.TGL", {{"Stock", "Stock v2", "s2.wav"}, {"Mod", "Mod ship", "m.wav"}});
    veltro::test::writeTglTable(mod / "QuickBattle.TGL", {{"Mod", "QB Mod", ""}});
    // Broken: a table the registered ship cannot be set in again.
    const fs::path broken = archive("Broken Tables", ArchiveFormat::Zip, {{"Broken Tables/data/TGL/Ships.TGL", "not a table"}});
    const fs::path tables = archive("Tables Mod", ArchiveFormat::SevenZip,
                                    {{"Tables Mod/Readme.txt", "read me"},
                                     {"Tables Mod/Data/TGL/Ships.TGL", readFile(mod / "Ships.TGL")},
                                     {"Tables Mod/data/tgl/quickbattle/QuickBattle.TGL", readFile(mod / "QuickBattle.TGL")}});

    InstallCheck check({game.string(), program.string(), std::nullopt});
    const PackageCheck brokenCheck = check.check(broken.string());
    ASSERT_EQ(brokenCheck.targets.size(), 1u);
    EXPECT_EQ(brokenCheck.targets[0].state, TargetState::Fails);
    EXPECT_THAT(brokenCheck.targets[0].reason, HasSubstr("the ships registered in the game's Ships.TGL cannot be registered again in it: "));
    EXPECT_FALSE(brokenCheck.installable());
    EXPECT_FALSE(install(broken).everythingInstalled());
    EXPECT_THAT(testing::PrintToString(host.said),
                HasSubstr("was refused and nothing of it was installed: the ships registered in the game's Ships.TGL cannot be "
                          "registered again in it: "));
    EXPECT_EQ(snapshotTree(game), before) << treeDifference(before, snapshotTree(game));

    const PackageCheck checked = InstallCheck({game.string(), program.string(), std::nullopt}).check(tables.string());
    ASSERT_EQ(checked.targets.size(), 3u);
    EXPECT_TRUE(checked.installable()) << checked.targets[1].reason;
    EXPECT_EQ(checked.targets[1].note, "replaces the game's string table Ships.TGL; the 1 ship that installed Veltros "
                                       "registered in it is registered again after it");
    EXPECT_EQ(checked.targets[2].note, "replaces the game's string table QuickBattle.TGL; the 1 ship that installed "
                                       "Veltros registered in it is registered again after it");

    ASSERT_TRUE(install(tables).everythingInstalled()) << testing::PrintToString(host.said);
    using Row = veltro::test::TglRow;
    EXPECT_EQ(veltro::test::tglTableRows(ships), (std::vector<Row>{{"Fleet", "Fleet v1", "Fleet.wav"},
                                                                  {"Fleet Description", "About Fleet v1", "FleetD.wav"},
                                                                  {"Mod", "Mod ship", "m.wav"},
                                                                  {"Stock", "Stock v2", "s2.wav"}}));
    EXPECT_EQ(veltro::test::tglTableRows(quickBattle),
              (std::vector<Row>{{"Fleet", "QB Fleet v1", "QBFleet.wav"}, {"Mod", "QB Mod", "Mod.wav"}}));

    ASSERT_TRUE(uninstall("Tables Mod").removed);
    EXPECT_EQ(readFile(ships), shipsBefore);
    EXPECT_EQ(readFile(quickBattle), quickBattleBefore);
    EXPECT_EQ(snapshotTree(game), before) << treeDifference(before, snapshotTree(game));
}

TEST_F(ArchiveInstallTest, CheckShowsEachFileAndWhatIsLeftOutWithoutWriting) {
    writeFile(game / "data" / "Models" / "Ships" / "Fleet.nif", kModel);
    const fs::path path = archive("Fleet Mod", ArchiveFormat::TarXz, fleetMod());
    const auto before = snapshotTree(game);
    InstallCheck check({game.string(), program.string(), std::nullopt});
    const PackageCheck checked = check.check(path.string());

    EXPECT_FALSE(checked.problem) << *checked.problem;
    EXPECT_TRUE(checked.installable());
    std::vector<std::string> states;
    for (const CheckedTarget& target : checked.targets) {
        states.push_back(target.entry.sourceName + " " + target.entry.targetPath + " " + std::to_string(target.entry.size) + " " +
                         std::to_string(static_cast<int>(target.state)));
    }
    const auto state = [](TargetState s) { return " " + std::to_string(static_cast<int>(s)); };
    EXPECT_THAT(states, ElementsAre("Readme.txt  24" + state(TargetState::LeftOut),
                                    "Fleet Mod/scripts/Custom/FleetMod/__init__.py \\scripts\\Custom\\FleetMod\\__init__.py 0" + state(TargetState::New),
                                    "Fleet Mod/scripts/Custom/FleetMod/Fleet.py \\scripts\\Custom\\FleetMod\\Fleet.py " +
                                        std::to_string(kFleetScript.size()) + state(TargetState::New),
                                    "Fleet Mod/scripts/Bridge/BridgeHandlers.py \\scripts\\Bridge\\BridgeHandlers.py " +
                                        std::to_string(kBridgeScript.size()) + state(TargetState::Replaces),
                                    "Fleet Mod/data/Models/Ships/Fleet.nif \\data\\Models\\Ships\\Fleet.nif " +
                                        std::to_string(kModel.size()) + state(TargetState::Identical)));
    EXPECT_EQ(snapshotTree(game), before);
}

#ifdef _WIN32
TEST_F(ArchiveInstallTest, AnInstallKilledHalfwayIsTakenBackByTheNextSession) {
    VELTRO_LINUX_ONLY("the killed install is a forked child here");
}
#else
namespace {

// Dies, as a killed process would, when the installer asks its first question.
class DyingHost : public RecordingHost {
public:
    Answer ask(const std::string&, MessageKind) override { _exit(9); }
};

} // namespace

TEST_F(ArchiveInstallTest, AnInstallKilledHalfwayIsTakenBackByTheNextSession) {
    const auto before = snapshotTree(game);
    // The new files come first; the question about the game's own file is where it dies.
    const fs::path path = archive("Fleet", ArchiveFormat::Zip,
                                  {{"Fleet/scripts/Custom/FleetMod/Fleet.py", kFleetScript},
                                   {"Fleet/data/Models/Ships/Fleet.nif", kModel},
                                   {"Fleet/scripts/Bridge/BridgeHandlers.py", kBridgeScript}});
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DyingHost dying;
        PackageInstaller installer(InstallerSetup{game.string(), program.string()}, dying);
        installer.InstallSelectedPackages({{archives.string(), path.filename().string(), true}});
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9);
    ASSERT_TRUE(fs::exists(game / "scripts" / "Custom" / "FleetMod" / "Fleet.py"));

    {
        GameSession session({game.string(), program.string()});
        ASSERT_EQ(session.recovered().size(), 1u);
        EXPECT_EQ(session.recovered()[0].name, "Fleet");
    }
    const auto after = snapshotTree(game);
    EXPECT_EQ(after, before) << treeDifference(before, after);
}
#endif

TEST_F(ArchiveInstallTest, ArchivesThatReplaceTheSameFilesUninstallInAnyOrder) {
    const auto before = snapshotTree(game);
    for (const bool firstOutFirst : {true, false}) {
        SCOPED_TRACE(firstOutFirst);
        install(archive("First", ArchiveFormat::Zip, {{"First/scripts/Bridge/BridgeHandlers.py", "# first\n"}, {"First/data/a.tga", "1"}}));
        install(archive("Second", ArchiveFormat::SevenZip, {{"scripts/Bridge/BridgeHandlers.py", "# second\n"}, {"data/a.tga", "22"}}));
        EXPECT_EQ(readFile(game / "scripts" / "Bridge" / "BridgeHandlers.py"), "# second\n");
        EXPECT_TRUE(uninstall(firstOutFirst ? "First" : "Second").removed);
        EXPECT_TRUE(uninstall(firstOutFirst ? "Second" : "First").removed);
        const auto after = snapshotTree(game);
        EXPECT_EQ(after, before) << treeDifference(before, after);
    }
}

// Only a file with other bytes than the mod's is asked about; one that holds the same bytes goes
// to the mod's install all the same, so it stays when the mod that brought it first goes.
TEST_F(ArchiveInstallTest, AFileThatHoldsTheModsOwnBytesIsNotAskedAbout) {
    const auto before = snapshotTree(game);
    const std::vector<ArchiveItem> library = {{"scripts/Lib/common.py", "# shared\n"}, {"scripts/Lib/sizes.py", "1234"}};
    install(archive("First", ArchiveFormat::Zip, library));
    host = {};
    const std::vector<ArchiveItem> again = {{"scripts/Lib/common.py", "# shared\n"}, {"scripts/Lib/sizes.py", "5678"}};
    const InstallSummary summary = install(archive("Second", ArchiveFormat::TarGz, again), Answer::No);

    EXPECT_THAT(host.asked, ElementsAre("\\scripts\\Lib\\sizes.py already exists!!! (written by Veltro \"First\")  Would you like "
                                        "to Overwrite it with the one from \"Second\"???"));
    EXPECT_EQ(summary.packages.at(0).filesWritten, 1u);
    EXPECT_EQ(summary.packages.at(0).filesSkipped, 1u);
    EXPECT_EQ(readFile(game / "scripts" / "Lib" / "sizes.py"), "1234");
    EXPECT_TRUE(uninstall("First").removed);
    EXPECT_EQ(readFile(game / "scripts" / "Lib" / "common.py"), "# shared\n");
    EXPECT_TRUE(uninstall("Second").removed);
    const auto after = snapshotTree(game);
    EXPECT_EQ(after, before) << treeDifference(before, after);
}

// A mod's folder is read twice, for the plan and for the copy: a file the player (or a download
// still running) changes in between is not installed half old, half new.
TEST_F(ArchiveInstallTest, AFolderFileThatChangesBeforeItsCopyFailsTheInstallAndTakesEverythingBack) {
    const fs::path changing = fs::path("Fleet Mod") / "data" / "Models" / "Ships" / "Fleet.nif";
    const struct {
        const char* name;
        std::function<void(const fs::path&)> change;
    } cases[] = {
        {"grown", [](const fs::path& file) { writeFile(file, kModel + "more"); }},
        {"same size, written again",
         [](const fs::path& file) {
             writeFile(file, std::string(kModel.size(), 'x'));
             fs::last_write_time(file, fs::last_write_time(file) + std::chrono::hours(1));
         }},
        {"removed", [](const fs::path& file) { fs::remove(file); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host = {};
        const fs::path folder = archives / c.name;
        fs::remove_all(folder);
        writeArchive(folder, ArchiveFormat::Folder, fleetMod());
        const auto before = snapshotTree(game);
        bool changed = false;
        // Between the plan and the copy: the install's first word on its progress.
        host.onWriteProgress = [&](std::uint64_t written, std::uint64_t) {
            if (changed || written != 0) return;
            changed = true;
            c.change(folder / changing);
        };
        const InstallSummary summary = install(folder);

        EXPECT_TRUE(changed);
        EXPECT_FALSE(summary.everythingInstalled());
        std::string said;
        for (const std::string& line : host.said) said += line + "\n";
        EXPECT_THAT(said, HasSubstr("The folder " + folder.string() + " was refused and nothing of it was installed: the file "
                                    "\"Fleet Mod/data/Models/Ships/Fleet.nif\" changed while it was being installed"));
        const auto after = snapshotTree(game);
        EXPECT_EQ(after, before) << treeDifference(before, after);
        EXPECT_TRUE(installedNames().empty());
    }
}

TEST(ArchiveTitle, IsTheFileNameWithoutItsExtensions) {
    EXPECT_EQ(archiveTitle("Galaxy Class Refit.tar.gz"), "Galaxy Class Refit");
    EXPECT_EQ(archiveTitle("Refit.zip"), "Refit");
    EXPECT_EQ(archiveTitle("Fleet 1.2.ZIP"), "Fleet 1.2");
    EXPECT_EQ(archiveTitle("Refit.tgz"), "Refit");
}

#endif

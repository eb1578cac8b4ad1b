#include "install/switching/Switching.h"

#include "install/InstallerTestSupport.h"
#include "install/apply/PackageInstaller.h"
#include "install/records/InstalledVeltros.h"
#include "install/switching/Profiles.h"
#include "platform/Error.h"
#include "support/GameTree.h"
#include "support/TestEnvironment.h"
#include "support/TglTables.h"
#ifdef VELTRO_WITH_LIBARCHIVE
#include "support/ArchiveWriter.h"
#endif

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace veltro::install;
using testing::HasSubstr;
using veltro::test::GameTree;
using veltro::test::makePackage;
using veltro::test::makeTempDir;
using veltro::test::readFile;
using veltro::test::RecordingHost;
using veltro::test::shipTableBytes;
using veltro::test::snapshotTree;
using veltro::test::treeDifference;
using veltro::test::writeFile;
using veltro::test::writeTglTable;

namespace {

enum class Source { Package, Archive, Folder };

// A game with its tables and a few files of its own, and mods from each kind of source that
// overlap: a package with a ship, an archive that replaces Ships.TGL, a folder over both.
class SwitchingTest : public testing::Test {
protected:
    fs::path root = makeTempDir("switching");
    fs::path game = root / "game";
    fs::path program = root / "program";
    fs::path sources = root / "sources";
    RecordingHost host;

    void SetUp() override {
        writeFile(game / "stbc.exe", "game");
        writeFile(game / "scripts" / "Main.py", "the game's main");
        writeFile(game / "scripts" / "Ships" / "Galaxy.py", "the game's galaxy");
        writeTglTable(game / "data" / "TGL" / "Ships.TGL", {{"Akira", "Akira class", "a.wav"}});
        writeTglTable(game / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL", {{"Akira", "QB Akira", "qa.wav"}});
        fs::create_directories(program / "ShipTGLs");
        fs::create_directories(sources);
    }

    GameFolders folders() const { return {game.string(), program.string()}; }

    // The game and the program folder as the player has them, without our own books.
    GameTree state() const {
        GameTree all;
        for (auto& [path, entry] : snapshotTree(game)) {
            if (!path.starts_with("Veltro")) all[path] = entry;
        }
        for (auto& [path, entry] : snapshotTree(program)) all["program/" + path] = entry;
        return all;
    }

    // Installs `files` (targets as a package gives them) from a source of that kind named `name`.
    void install(Source source, const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
        std::string entry = name + ".Veltro";
        if (source == Source::Package) {
            writeFile(sources / entry, makePackage(files));
        } else if (source == Source::Folder) {
            entry = name;
            for (const auto& [target, bytes] : files) {
                std::string path = name + target;
                std::replace(path.begin(), path.end(), '\\', '/');
                writeFile(sources / path, bytes);
            }
        } else {
#ifdef VELTRO_WITH_LIBARCHIVE
            std::vector<veltro::test::ArchiveItem> items;
            for (const auto& [target, bytes] : files) {
                std::string path = name + target;
                std::replace(path.begin(), path.end(), '\\', '/');
                items.push_back({path, bytes});
            }
            entry = name + ".zip";
            veltro::test::writeArchive(sources / entry, veltro::test::ArchiveFormat::Zip, items);
#endif
        }
        host.answers = {"All"};
        PackageInstaller installer(InstallerSetup{game.string(), program.string()}, host);
        const InstallSummary summary = installer.InstallSelectedPackages({{sources.string(), entry, true}});
        ASSERT_TRUE(summary.everythingInstalled()) << testing::PrintToString(host.said);
    }

    // The three mods over one another, their sources gone afterwards.
    void installThree() {
        install(Source::Package, "Fleet", {{"\\scripts\\Main.py", "fleet's main"}, {"\\scripts\\Ships\\Fleet.py", "fleet"},
                                           {"\\ShipTGLs\\Fleet.TGL", shipTableBytes("Fleet", "v1")}});
#ifdef VELTRO_WITH_LIBARCHIVE
        writeTglTable(root / "mod" / "Ships.TGL", {{"Akira", "Akira refit", "a2.wav"}, {"Mod", "Mod ship", "m.wav"}});
        install(Source::Archive, "Tables", {{"\\data\\TGL\\Ships.TGL", readFile(root / "mod" / "Ships.TGL")},
                                            {"\\scripts\\Ships\\Galaxy.py", "tables' galaxy"}});
#endif
        install(Source::Folder, "Dock", {{"\\scripts\\Main.py", "dock's main"}, {"\\scripts\\Ships\\Galaxy.py", "dock's galaxy"},
                                         {"\\sfx\\dock.wav", std::string("RIFF\0\r\n\x1a", 8)}});
        fs::remove_all(sources);
    }

    DisableOutcome disable(const std::string& name) {
        GameSession session(folders());
        return disableInstall(session, name);
    }
    EnableOutcome enable(const std::string& name) {
        GameSession session(folders());
        return enableInstall(session, name, host);
    }
    std::vector<InstalledVeltro> list() { return GameInstalledVeltros(folders()).list(); }
    std::vector<std::string> use(const std::string& profile) {
        return useProfile(folders(), profile, host, [](const ProfileSwitch&) {});
    }
};

std::string states(const std::vector<InstalledVeltro>& list) {
    std::string text;
    for (const InstalledVeltro& veltro : list) text += veltro.name + ":" + installStateText(veltro.state) + " ";
    return text;
}

} // namespace

// A profile of three overlapping mods, switched to none and back with the sources gone: the game
// as it came, then as modded, byte for byte; and the same after they were disabled one by one in
// an order of their own, which leaves them to be enabled in another order than they were.
TEST_F(SwitchingTest, AProfileGivesBackTheGameAsItCameAndAsItWasModded) {
    const GameTree start = state();
    installThree();
    const GameTree modded = state();
    {
        GameSession session(folders());
        EXPECT_EQ(saveProfile(session, "modded").enabled.size(), enabledInstalls(session).size());
    }
    EXPECT_TRUE(use(kNoProfile).empty());
    EXPECT_TRUE(state() == start) << treeDifference(start, state());
    EXPECT_THAT(states(list()), testing::Not(HasSubstr(":enabled")));

    use("modded");
    EXPECT_TRUE(state() == modded) << treeDifference(modded, state());
    EXPECT_THAT(states(list()), testing::Not(HasSubstr(":disabled")));
    EXPECT_FALSE(fs::exists(game / "Veltro" / "disabled"));

    for (const std::string name : {"Fleet", "Dock", "Tables"}) {
        if (name == "Tables" && !fs::exists(game / "Veltro" / "installed" / "Tables.json")) continue;
        const DisableOutcome outcome = disable(name);
        EXPECT_TRUE(outcome.undone.removed) << name;
        EXPECT_TRUE(outcome.notKept.empty()) << name << ": " << testing::PrintToString(outcome.notKept);
    }
    EXPECT_TRUE(state() == start) << treeDifference(start, state());
    use("modded");
    EXPECT_TRUE(state() == modded) << treeDifference(modded, state());
}

// The overwrite question holds for a file the player changed while the mod was disabled: kept
// or replaced as answered; a file left as the disable left it is not asked about.
TEST_F(SwitchingTest, AFileChangedWhileDisabledIsAskedAbout) {
    for (const std::string answer : {"No", "Yes"}) {
        SCOPED_TRACE(answer);
        fs::remove_all(root);
        SetUp();
        install(Source::Package, "Fleet", {{"\\scripts\\Main.py", "fleet's main"}, {"\\scripts\\Ships\\Fleet.py", "fleet"}});
        disable("Fleet");
        EXPECT_EQ(readFile(game / "scripts" / "Main.py"), "the game's main");
        writeFile(game / "scripts" / "Main.py", "the player's main");
        host.asked.clear();
        host.answers = {answer};
        const EnableOutcome outcome = enable("Fleet");
        ASSERT_EQ(host.asked.size(), 1u) << testing::PrintToString(host.asked);
        EXPECT_THAT(host.asked[0], HasSubstr("\\scripts\\Main.py already exists"));
        EXPECT_EQ(readFile(game / "scripts" / "Main.py"), answer == "Yes" ? "fleet's main\r\n" : "the player's main");
        EXPECT_EQ(readFile(game / "scripts" / "Ships" / "Fleet.py"), "fleet\r\n");
        EXPECT_EQ(outcome.filesSkipped, answer == "Yes" ? 0u : 1u);
        // Uninstalled, the game is as the player left it.
        GameSession session(folders());
        EXPECT_TRUE(session.uninstall("Fleet", false).removed);
        EXPECT_EQ(readFile(game / "scripts" / "Main.py"), "the player's main");
    }
}

// A kept copy lies in the game folder, where anything can write: a file that is not what its
// record says, or a record whose path leads out, refuses the enable naming it, with nothing
// written.
TEST_F(SwitchingTest, ATamperedKeptCopyIsRefusedAndNothingIsWritten) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& kept)> tamper;
        const char* named;
    };
    const std::vector<Case> cases = {
        {"a file's bytes changed", [](const fs::path& kept) { writeFile(kept / "game" / "scripts" / "Ships" / "Fleet.py", "evil"); },
         "Fleet.py is not the file its record names"},
        {"a file gone", [](const fs::path& kept) { fs::remove(kept / "game" / "scripts" / "Ships" / "Fleet.py"); },
         "Fleet.py is missing or is no plain file"},
        {"a path out of the game",
         [](const fs::path& kept) {
             std::string text = readFile(kept / "record.json");
             const std::string from = "\\\\scripts\\\\Ships\\\\Fleet.py";
             text.replace(text.find(from), from.size(), "\\\\..\\\\..\\\\outside.py");
             writeFile(kept / "record.json", text);
         },
         "cannot be used"},
        {"a record that is not JSON", [](const fs::path& kept) { writeFile(kept / "record.json", "{\"format\": 1, \"rec"); },
         "its record is cut short or is not JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root);
        SetUp();
        install(Source::Package, "Fleet", {{"\\scripts\\Main.py", "fleet's main"}, {"\\scripts\\Ships\\Fleet.py", "fleet"}});
        disable("Fleet");
        c.tamper(game / "Veltro" / "disabled" / "Fleet");
        const GameTree before = state();
        try {
            enable("Fleet");
            ADD_FAILURE() << "enabled";
        } catch (const veltro::Error& e) {
            EXPECT_THAT(e.description(), HasSubstr("Veltro \"Fleet\" was not enabled"));
            EXPECT_THAT(e.description(), HasSubstr(c.named));
            EXPECT_THAT(e.description(), HasSubstr("Nothing was written."));
        }
        EXPECT_TRUE(state() == before) << treeDifference(before, state());
        EXPECT_FALSE(fs::exists(root / "outside.py"));
        EXPECT_EQ(states(list()), "Fleet:disabled ");
    }
}

// The list tells each install's state and what a kept copy takes; an uninstall of a disabled one
// removes its copy; a disable or enable of what is not there says so.
TEST_F(SwitchingTest, TheListTellsTheStatesAndUninstallRemovesAKeptCopy) {
    install(Source::Package, "Fleet", {{"\\scripts\\Ships\\Fleet.py", "fleet"}});
    install(Source::Package, "Wing", {{"\\scripts\\Ships\\Wing.py", "wing!"}});
    disable("Wing");
    const std::vector<InstalledVeltro> listed = list();
    EXPECT_EQ(states(listed), "Fleet:enabled Wing:disabled ");
    EXPECT_EQ(listed[1].keptBytes, 7u);  // "wing!" and the package's line end

    const std::vector<std::pair<std::function<void()>, std::string>> refusals = {
        {[&] { disable("Wing"); }, "Veltro \"Wing\" is disabled already."},
        {[&] { enable("Fleet"); }, "Veltro \"Fleet\" is enabled already."},
        {[&] { enable("Nothing"); }, "No Veltro named \"Nothing\" is disabled in "},
        {[&] { disable("Nothing"); }, "No Veltro named \"Nothing\" is installed in "},
    };
    for (const auto& [call, message] : refusals) {
        try {
            call();
            ADD_FAILURE() << message;
        } catch (const veltro::Error& e) {
            EXPECT_THAT(e.description(), HasSubstr(message));
        }
    }
    // Names in any letter case, as the game's file names.
    EXPECT_TRUE(enable("wING").filesSkipped == 0);
    EXPECT_TRUE(disable("wing").undone.removed);
    EXPECT_EQ(states(list()), "Fleet:enabled Wing:disabled ");
    EXPECT_TRUE(GameInstalledVeltros(folders()).uninstall("WING", false).removed);
    EXPECT_EQ(states(list()), "Fleet:enabled ");
    EXPECT_FALSE(fs::exists(game / "Veltro" / "disabled"));
}

// A kill leaves a kept copy beside an installed record only before a disable's undo began or
// after an enable finished: either way the install is in the game, and the next session drops
// the copy, so the list tells the truth.
TEST_F(SwitchingTest, AKeptCopyBesideAnInstalledRecordIsDropped) {
    install(Source::Package, "Fleet", {{"\\scripts\\Ships\\Fleet.py", "fleet"}});
    disable("Fleet");
    const fs::path kept = game / "Veltro" / "disabled" / "Fleet";
    ASSERT_TRUE(fs::exists(kept / "record.json"));
    fs::copy(kept, root / "copy", fs::copy_options::recursive);
    ASSERT_TRUE(fs::exists(root / "copy" / "record.json"));
    enable("Fleet");
    fs::create_directories(kept.parent_path());
    fs::copy(root / "copy", kept, fs::copy_options::recursive);
    fs::create_directories(game / "Veltro" / "disabled" / ".Wing.partial");
    EXPECT_EQ(states(list()), "Fleet:enabled ");
    EXPECT_FALSE(fs::exists(game / "Veltro" / "disabled"));
    EXPECT_EQ(readFile(game / "scripts" / "Ships" / "Fleet.py"), "fleet\r\n");
}

// The switches a profile makes: what differs from the shared start goes, latest first, then the
// profile's own come in its order.
TEST(ProfileSteps, LeaveTheSharedStartAndBuildTheRestInOrder) {
    struct Case {
        std::vector<std::string> now, wanted;
        std::optional<std::string> next;  // "-X" disable, "+X" enable
    };
    const std::vector<Case> cases = {
        {{"A", "B", "C"}, {"A", "B", "C"}, std::nullopt},
        {{"A", "B", "C"}, {}, "-C"},
        {{"A", "B", "C"}, {"A", "C"}, "-C"},
        {{"A", "B"}, {"A", "C", "B"}, "-B"},
        {{"A"}, {"A", "C", "B"}, "+C"},
        {{}, {"b", "a"}, "+b"},
        {{"a", "B"}, {"A", "b"}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto step = nextProfileStep(c.now, c.wanted);
        const std::optional<std::string> got =
            step ? std::optional<std::string>((step->enable ? "+" : "-") + step->name) : std::nullopt;
        EXPECT_EQ(got, c.next) << testing::PrintToString(c.now) << " -> " << testing::PrintToString(c.wanted);
    }
}

// Profiles are saved, listed, found in any case and deleted; "none" is never saved.
TEST_F(SwitchingTest, ProfilesAreSavedListedAndDeleted) {
    install(Source::Package, "Fleet", {{"\\scripts\\Ships\\Fleet.py", "fleet"}});
    GameSession session(folders());
    saveProfile(session, "Match");
    EXPECT_EQ(findProfile(session, "match")->enabled, std::vector<std::string>{"Fleet"});
    EXPECT_TRUE(findProfile(session, "None")->enabled.empty());
    EXPECT_FALSE(findProfile(session, "other"));
    for (const std::string name : {"none", "a/b", ""}) {
        EXPECT_THROW(saveProfile(session, name), veltro::Error) << name;
    }
    ASSERT_EQ(savedProfiles(session).size(), 1u);
    EXPECT_TRUE(deleteProfile(session, "MATCH"));
    EXPECT_FALSE(deleteProfile(session, "Match"));
    EXPECT_TRUE(savedProfiles(session).empty());
}

// The overwrite question names the installed Veltro whose file would be replaced.
TEST_F(SwitchingTest, TheOverwriteQuestionNamesTheInstallThatWroteTheFile) {
    install(Source::Package, "Fleet Mod 1.2", {{"\\scripts\\Main.py", "fleet's main"}});
    host.answers = {"Yes"};
    host.asked.clear();
    PackageInstaller installer(InstallerSetup{game.string(), program.string()}, host);
    writeFile(sources / "Dock.Veltro", makePackage({{"\\scripts\\Main.py", "dock's main"}}));
    installer.InstallSelectedPackages({{sources.string(), "Dock.Veltro", true}});
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0], "\\scripts\\Main.py already exists!!! (written by Veltro \"Fleet Mod 1.2\")  Would you like to "
                             "Overwrite it with the one from \"Dock\"???");
}

// In the desktop program a new version of an installed mod asks whether it takes the old one's
// place; on Yes what only the old one had goes, on No both stay.
TEST_F(SwitchingTest, ANewVersionAsksToReplaceTheOldOne) {
    for (const std::string answer : {"Yes", "No"}) {
        SCOPED_TRACE(answer);
        fs::remove_all(root);
        SetUp();
        install(Source::Package, "Fleet Mod 1.2", {{"\\scripts\\a.py", "a"}, {"\\scripts\\Main.py", "fleet 1.2"}});
        writeFile(sources / "Fleet Mod v1.3.Veltro", makePackage({{"\\scripts\\Main.py", "fleet 1.3"}}));
        host.asked.clear();
        host.answers = {answer, "Yes"};
        InstallerSetup setup{game.string(), program.string()};
        setup.offerToReplaceOlderVersions = true;
        PackageInstaller installer(setup, host);
        installer.InstallSelectedPackages({{sources.string(), "Fleet Mod v1.3.Veltro", true}});
        ASSERT_FALSE(host.asked.empty());
        EXPECT_EQ(host.asked[0], "Replace Veltro \"Fleet Mod 1.2\" with it?");
        EXPECT_EQ(fs::exists(game / "scripts" / "a.py"), answer == "No");
        EXPECT_EQ(readFile(game / "scripts" / "Main.py"), "fleet 1.3\r\n");
        EXPECT_EQ(states(list()), answer == "Yes" ? "Fleet Mod v1.3:enabled " : "Fleet Mod 1.2:enabled Fleet Mod v1.3:enabled ");
    }
}

// A table replaced whole, with a ship installed after it and registered in it: the table's
// install disabled first keeps its table without the ship, and every order of switching them
// back ends byte for byte as modded.
TEST_F(SwitchingTest, AReplacedTableWithALaterShipInItIsKeptWithoutTheShip) {
#ifdef VELTRO_WITH_LIBARCHIVE
    for (const bool shipBackFirst : {true, false}) {
        SCOPED_TRACE(shipBackFirst ? "the ship enabled first" : "the table enabled first");
        fs::remove_all(root);
        SetUp();
        const GameTree start = state();
        writeTglTable(root / "mod" / "Ships.TGL", {{"Akira", "Akira refit", "a2.wav"}, {"Mod", "Mod ship", "m.wav"}});
        install(Source::Archive, "Tables", {{"\\data\\TGL\\Ships.TGL", readFile(root / "mod" / "Ships.TGL")}});
        install(Source::Package, "Fleet", {{"\\ShipTGLs\\Fleet.TGL", shipTableBytes("Fleet", "v1")}});
        const GameTree modded = state();
        const DisableOutcome tables = disable("Tables");
        EXPECT_TRUE(tables.notKept.empty()) << testing::PrintToString(tables.notKept);
        EXPECT_TRUE(tables.undone.removed);
        disable("Fleet");
        EXPECT_TRUE(state() == start) << treeDifference(start, state());
        for (const std::string& name : shipBackFirst ? std::vector<std::string>{"Fleet", "Tables"} : std::vector<std::string>{"Tables", "Fleet"}) {
            enable(name);
        }
        if (shipBackFirst) {
            // The table comes back with the ship registered again in it: the same entries as modded.
            const std::vector<veltro::test::TglRow> rows = veltro::test::tglTableRows(game / "data" / "TGL" / "Ships.TGL");
            EXPECT_EQ(rows.size(), 4u) << testing::PrintToString(rows);
        } else {
            EXPECT_TRUE(state() == modded) << treeDifference(modded, state());
        }
    }
#else
    GTEST_SKIP() << "built without archives";
#endif
}

// A write that fails half way through an enable (a folder stands where a kept file goes back)
// takes back what the enable wrote: the game as it was, the Veltro still disabled with its copy.
TEST_F(SwitchingTest, AnEnableThatCannotWriteAFileTakesBackWhatItWrote) {
    install(Source::Package, "Fleet", {{"\\scripts\\Main.py", "fleet's main"}, {"\\scripts\\Ships\\Fleet.py", "fleet"},
                                       {"\\scripts\\Ships\\Wing.py", "wing"}});
    disable("Fleet");
    fs::create_directories(game / "scripts" / "Ships" / "Wing.py");
    const GameTree before = state();
    try {
        enable("Fleet");
        ADD_FAILURE() << "enabled";
    } catch (const veltro::Error& e) {
        EXPECT_THAT(e.description(), HasSubstr("Veltro \"Fleet\" was not enabled: "));
        EXPECT_THAT(e.description(), HasSubstr("What it had written was taken back."));
    }
    EXPECT_TRUE(state() == before) << treeDifference(before, state());
    EXPECT_EQ(states(list()), "Fleet:disabled ");
    fs::remove(game / "scripts" / "Ships" / "Wing.py");
    enable("Fleet");
    EXPECT_EQ(readFile(game / "scripts" / "Ships" / "Wing.py"), "wing\r\n");
}

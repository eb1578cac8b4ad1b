#include "install/records/GameSession.h"

#include "install/InstallerTestSupport.h"
#include "install/apply/PackageInstaller.h"
#include "support/GameTree.h"
#include "support/TestEnvironment.h"
#include "support/TglTables.h"
#ifdef VELTRO_WITH_LIBARCHIVE
#include "support/ArchiveWriter.h"
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>

#include <csignal>
#include <iostream>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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
using veltro::test::tglTableRows;
using veltro::test::TglRow;
using veltro::test::treeDifference;
using veltro::test::writeFile;
using veltro::test::writeTglTable;

namespace {

enum class Source { Package, Archive };

// A game with both tables, a mod that replaces one of them as a whole file, and a ship whose
// install registers it in the replaced table afterwards.
class ReplacedTableTest : public testing::Test {
protected:
    fs::path root = makeTempDir("undo");
    fs::path game = root / "game";
    fs::path program = root / "program";
    fs::path sources = root / "sources";
    RecordingHost host;

    void SetUp() override {
        writeFile(game / "stbc.exe", "");
        writeTglTable(tablePath(TglTable::Ships), {{"Akira", "Akira class", "a.wav"}, {"Akira Description", "About Akira", "ad.wav"}});
        writeTglTable(tablePath(TglTable::QuickBattle), {{"Akira", "QB Akira", "qa.wav"}});
        fs::create_directories(program / "ShipTGLs");
        fs::create_directories(sources);
    }

    fs::path tablePath(TglTable table) const {
        return table == TglTable::Ships ? game / "data" / "TGL" / "Ships.TGL" : game / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL";
    }

    GameTree state() const {
        GameTree all;
        for (auto& [path, entry] : snapshotTree(game)) all[asTheGameNamesIt(path)] = entry;
        for (auto& [path, entry] : snapshotTree(program)) all["program/" + asTheGameNamesIt(path)] = entry;
        return all;
    }

    // Windows keeps the letter case a file was last written with: a package's "Ships.tgl" over the
    // game's "Ships.TGL" leaves that name, which the game (and Windows) reads as the same file.
    static std::string asTheGameNamesIt(std::string path) {
#ifdef _WIN32
        for (char& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
#endif
        return path;
    }

    // The mod's table: its own ship, and the Fleet ship that the later install registers again
    // in other words, so that what stood in the mod's table under the ship's keys shows.
    std::string modTable(TglTable table) const {
        const fs::path path = root / "mod" / tableName(table);
        if (table == TglTable::Ships) {
            writeTglTable(path, {{"Akira", "Akira refit", "a2.wav"}, {"Mod", "Mod ship", "m.wav"}, {"Fleet", "Fleet of the mod", "f.wav"}});
        } else {
            writeTglTable(path, {{"Mod", "QB Mod", "qm.wav"}, {"Fleet", "QB Fleet of the mod", "qf.wav"}});
        }
        return readFile(path);
    }

    // Where a source puts the table: a package's ".TGL" target would be a ship table of its own.
    static std::string tableTarget(Source source, TglTable table) {
        const std::string path = table == TglTable::Ships ? "\\data\\TGL\\Ships" : "\\data\\TGL\\QuickBattle\\QuickBattle";
        return path + (source == Source::Package ? ".tgl" : ".TGL");
    }

    // Installs a source named `name` that writes `files` (targets as a package gives them).
    void install(Source source, const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
        std::string fileName = name + ".Veltro";
        if (source == Source::Package) {
            writeFile(sources / fileName, makePackage(files));
        } else {
#ifdef VELTRO_WITH_LIBARCHIVE
            std::vector<veltro::test::ArchiveItem> items;
            for (const auto& [target, bytes] : files) {
                std::string entry = name + target;
                std::replace(entry.begin(), entry.end(), '\\', '/');
                items.push_back({entry, bytes});
            }
            fileName = name + ".zip";
            veltro::test::writeArchive(sources / fileName, veltro::test::ArchiveFormat::Zip, items);
#endif
        }
        host.answers = {"All"};
        PackageInstaller installer(InstallerSetup{game.string(), program.string()}, host);
        const InstallSummary summary = installer.InstallSelectedPackages({{sources.string(), fileName, true}});
        ASSERT_TRUE(summary.everythingInstalled()) << testing::PrintToString(host.said);
    }

    UninstallOutcome uninstall(const std::string& name) {
        GameSession session({game.string(), program.string()});
        return session.uninstall(name, false);
    }
};

const char* sourceName(Source source) { return source == Source::Package ? "a package" : "an archive"; }

// The rows the tests run: each table, replaced by a package and by an archive.
struct Case {
    Source source;
    TglTable table;
};
std::vector<Case> cases() {
    std::vector<Case> all;
    for (Source source : {Source::Package, Source::Archive}) {
#ifndef VELTRO_WITH_LIBARCHIVE
        if (source == Source::Archive) continue;
#endif
        for (TglTable table : {TglTable::Ships, TglTable::QuickBattle}) all.push_back({source, table});
    }
    return all;
}

} // namespace

// The ship's entries set by the later install are a layer above the replaced table: the table's
// uninstall puts the earlier table back with them registered in it again, and the ship's
// uninstall then takes them out of that one. Either order ends byte for byte where it started.
TEST_F(ReplacedTableTest, TableThenShipUninstalledInEitherOrderEndsWhereItStarted) {
    for (const Case& c : cases()) {
        for (const bool tableFirst : {true, false}) {
            SCOPED_TRACE(std::string(tableName(c.table)) + " replaced by " + sourceName(c.source) +
                         (tableFirst ? ", the table uninstalled first" : ", the ship uninstalled first"));
            fs::remove_all(root);
            SetUp();
            const GameTree start = state();
            const std::vector<TglRow> earlierRows = tglTableRows(tablePath(c.table));
            install(c.source, "Tables", {{tableTarget(c.source, c.table), modTable(c.table)}});
            install(c.source, "Fleet", {{"\\ShipTGLs\\Fleet.TGL", shipTableBytes("Fleet", "v1")}, {"\\scripts\\Ships\\Fleet.py", "fleet"}});
            {
                GameSession session({game.string(), program.string()});
                const std::vector<ChangeStatus> statuses = session.statusOf("Tables");
                ASSERT_EQ(statuses.size(), 1u);
                EXPECT_EQ(statuses[0].state, ChangeState::ReplacedByLater);
                EXPECT_EQ(statuses[0].laterRecord, "Fleet");
            }

            for (const std::string& name : tableFirst ? std::vector<std::string>{"Tables", "Fleet"} : std::vector<std::string>{"Fleet", "Tables"}) {
                const UninstallOutcome outcome = uninstall(name);
                EXPECT_TRUE(outcome.removed) << name;
                EXPECT_TRUE(outcome.keptChanged.empty()) << name << ": " << testing::PrintToString(outcome.keptChanged.size());
                EXPECT_TRUE(outcome.failures.empty()) << name << ": " << testing::PrintToString(outcome.failures);
                if (name == "Tables" && tableFirst) {
                    // The earlier table, with the installed ship in it.
                    std::vector<TglRow> expected = earlierRows;
                    if (c.table == TglTable::Ships) {
                        expected.insert(expected.end(), {{"Fleet", "Fleet v1", "Fleet.wav"}, {"Fleet Description", "About Fleet v1", "FleetD.wav"}});
                    } else {
                        expected.push_back({"Fleet", "QB Fleet v1", "QBFleet.wav"});
                    }
                    std::sort(expected.begin(), expected.end());
                    EXPECT_EQ(tglTableRows(tablePath(c.table)), expected);
                }
            }
            const GameTree end = state();
            EXPECT_TRUE(end == start) << treeDifference(start, end);
        }
    }
}

// The other way up: a ship installed first, then a table that replaces the one it is registered
// in (the ship registered again in the new one). The ship's uninstall takes it out of the table
// that stands and of the one kept under it, and the table's install holds its table without the
// ship; either order ends byte for byte where it started.
TEST_F(ReplacedTableTest, ShipThenTableUninstalledInEitherOrderEndsWhereItStarted) {
    for (const Case& c : cases()) {
        for (const bool shipFirst : {true, false}) {
            SCOPED_TRACE(std::string(tableName(c.table)) + " replaced by " + sourceName(c.source) +
                         (shipFirst ? ", the ship uninstalled first" : ", the table uninstalled first"));
            fs::remove_all(root);
            SetUp();
            const GameTree start = state();
            install(c.source, "Fleet", {{"\\ShipTGLs\\Fleet.TGL", shipTableBytes("Fleet", "v1")}, {"\\scripts\\Ships\\Fleet.py", "fleet"}});
            install(c.source, "Tables", {{tableTarget(c.source, c.table), modTable(c.table)}});
            for (const std::string& name : shipFirst ? std::vector<std::string>{"Fleet", "Tables"} : std::vector<std::string>{"Tables", "Fleet"}) {
                const UninstallOutcome outcome = uninstall(name);
                EXPECT_TRUE(outcome.removed) << name;
                EXPECT_TRUE(outcome.keptChanged.empty()) << name;
                EXPECT_TRUE(outcome.failures.empty()) << name << ": " << testing::PrintToString(outcome.failures);
            }
            const GameTree end = state();
            EXPECT_TRUE(end == start) << treeDifference(start, end);
        }
    }
}

// A package that replaces the table and registers a ship of its own in it, with a later ship on
// top: its uninstall takes its own ship out with the table and registers the later one again.
TEST_F(ReplacedTableTest, ATableWithAShipOfTheSamePackageComesOutWhole) {
    const GameTree start = state();
    install(Source::Package, "Tables", {{tableTarget(Source::Package, TglTable::Ships), modTable(TglTable::Ships)},
                                        {"\\ShipTGLs\\Own.TGL", shipTableBytes("Own", "v1")}});
    install(Source::Package, "Fleet", {{"\\ShipTGLs\\Fleet.TGL", shipTableBytes("Fleet", "v1")}});
    EXPECT_THAT(testing::PrintToString(tglTableRows(tablePath(TglTable::Ships))), HasSubstr("Own v1"));

    for (const std::string name : {"Tables", "Fleet"}) {
        const UninstallOutcome outcome = uninstall(name);
        EXPECT_TRUE(outcome.removed && outcome.keptChanged.empty() && outcome.failures.empty()) << name;
    }
    const GameTree end = state();
    EXPECT_TRUE(end == start) << treeDifference(start, end);
}

// A change of the player's to the replaced table, which the later install's entries do not
// explain, is kept and reported as any other: the earlier table goes into Veltro\kept, and the
// later install's record still takes its entries back to what it found.
TEST_F(ReplacedTableTest, APlayersChangeToTheReplacedTableIsKeptAndReported) {
    const fs::path ships = tablePath(TglTable::Ships);
    const std::string earlier = readFile(ships);
    install(Source::Package, "Tables", {{tableTarget(Source::Package, TglTable::Ships), modTable(TglTable::Ships)}});
    install(Source::Package, "Fleet", {{"\\ShipTGLs\\Fleet.TGL", shipTableBytes("Fleet", "v1")}});
    std::vector<TglRow> rows = tglTableRows(ships);
    rows.push_back({"Mine", "The player's own", "mine.wav"});
    writeTglTable(ships, rows);
    const std::string players = readFile(ships);

    {
        GameSession session({game.string(), program.string()});
        EXPECT_EQ(session.statusOf("Tables").at(0).state, ChangeState::ChangedSince);
    }
    const UninstallOutcome outcome = uninstall("Tables");
    EXPECT_TRUE(outcome.removed);
    ASSERT_EQ(outcome.keptChanged.size(), 1u);
    EXPECT_THAT(outcome.keptChanged[0].what, testing::EndsWith("Ships.tgl"));
    EXPECT_EQ(readFile(outcome.keptChanged[0].keptBefore), earlier);
    EXPECT_THAT(keptChangeMessage("Tables", outcome.keptChanged[0]),
                HasSubstr("Ships.tgl was changed after Veltro \"Tables\" was installed and is kept as it is."));
    EXPECT_EQ(readFile(ships), players);

    EXPECT_TRUE(uninstall("Fleet").keptChanged.empty());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const TglRow& row) { return std::get<0>(row).starts_with("Fleet"); }), rows.end());
    rows.push_back({"Fleet", "Fleet of the mod", "f.wav"});
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(tglTableRows(ships), rows);
}

// An earlier table that cannot be read takes no ships: the table stands as it is, the earlier
// one goes into Veltro\kept, and the failure says so.
TEST_F(ReplacedTableTest, AnEarlierTableThatCannotBeReadIsKeptAndTheFailureNamed) {
    const fs::path ships = tablePath(TglTable::Ships);
    writeFile(ships, "not a table");
    install(Source::Package, "Tables", {{tableTarget(Source::Package, TglTable::Ships), modTable(TglTable::Ships)}});
    install(Source::Package, "Fleet", {{"\\ShipTGLs\\Fleet.TGL", shipTableBytes("Fleet", "v1")}});
    const std::string withShip = readFile(ships);

    const UninstallOutcome outcome = uninstall("Tables");
    EXPECT_TRUE(outcome.removed);
    EXPECT_TRUE(outcome.keptChanged.empty());
    const fs::path kept = game / "Veltro" / "kept" / "1.0.Ships.tgl";
    ASSERT_EQ(outcome.failures.size(), 1u);
    EXPECT_THAT(outcome.failures[0], testing::StartsWith("The file " + (game / "data" / "TGL" / "Ships.tgl").string() +
                                                         " could not be put back: the ships later installs registered in it "
                                                         "cannot be registered again in the one that stood before.  Reason: "));
    EXPECT_THAT(outcome.failures[0], testing::EndsWith("  That one is kept in " + kept.string() + "."));
    EXPECT_EQ(readFile(kept), "not a table");
    EXPECT_EQ(readFile(ships), withShip);
}

// A kill at any moment of the table's uninstall (here: at a write past a file size limit) leaves
// it, once the next session has opened, finished with the ship registered in the earlier table,
// or not begun; either way the rest of the uninstalls ends where the game started.
TEST_F(ReplacedTableTest, AKillDuringTheUninstallOfTheTableIsCarriedOnByTheNextSession) {
    VELTRO_LINUX_ONLY("the killed uninstall is a forked child here");
#ifndef _WIN32
    // Tables far larger than the records, so that a limit between them lets each record be saved
    // and kills the write of the tables.
    std::vector<TglRow> stock, mod;
    for (int i = 0; i < 150; ++i) {
        stock.push_back({"Stock" + std::to_string(i), "A stock ship of the game", "s.wav"});
        mod.push_back({"Mod" + std::to_string(i), "A ship of the mod", "m.wav"});
    }
    mod.push_back({"Fleet", "Fleet of the mod", "f.wav"});
    bool finished = false;
    // From below the first record's size to past the tables': the kill comes at each record's
    // save in turn, then at the tables' write, and last not at all.
    for (rlim_t limit = 256; !finished; limit = limit * 3 / 2) {
        SCOPED_TRACE("killed at a write past " + std::to_string(limit) + " bytes");
        fs::remove_all(root);
        SetUp();
        writeTglTable(tablePath(TglTable::Ships), stock);
        const GameTree start = state();
        writeTglTable(root / "mod" / "Ships.TGL", mod);
        install(Source::Package, "Tables", {{tableTarget(Source::Package, TglTable::Ships), readFile(root / "mod" / "Ships.TGL")}});
        install(Source::Package, "Fleet", {{"\\ShipTGLs\\Fleet.TGL", shipTableBytes("Fleet", "v1")}});

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit size{limit, limit}, core{0, 0};
            setrlimit(RLIMIT_CORE, &core);
            setrlimit(RLIMIT_FSIZE, &size);
            signal(SIGXFSZ, SIG_DFL);
            const UninstallOutcome outcome = uninstall("Tables");
            _exit(outcome.removed && outcome.failures.empty() && outcome.keptChanged.empty() ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        finished = WIFEXITED(status);
        if (finished) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
        } else {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        }

        std::vector<std::string> left;
        {
            GameSession session({game.string(), program.string()});
            for (const InstallRecord* record : session.installed()) left.push_back(record->name);
        }
        ASSERT_THAT(left, testing::Contains("Fleet"));
        if (left.size() == 1) {
            std::vector<TglRow> expected = stock;
            expected.insert(expected.end(), {{"Fleet", "Fleet v1", "Fleet.wav"}, {"Fleet Description", "About Fleet v1", "FleetD.wav"}});
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(tglTableRows(tablePath(TglTable::Ships)), expected);
        }
        for (const std::string& name : left) {
            const UninstallOutcome outcome = uninstall(name);
            EXPECT_TRUE(outcome.removed && outcome.keptChanged.empty() && outcome.failures.empty()) << name;
        }
        const GameTree end = state();
        EXPECT_TRUE(end == start) << treeDifference(start, end);
    }
#endif
}

/*
 * Tests registration of a ship into the game's tables, where each entry from
 * program/ShipTGLs/<id>.TGL is merged into Ships.TGL and QuickBattle.TGL. The fixture builds a
 * temporary game and program tree, seeds both game tables with an Akira ship, and collects every
 * message the registration reports into `said`. Each test writes a ship table with `shipTable`,
 * calls `registerShip` (or the string-mode `RegisterShipTGL`), and compares the resulting rows,
 * the raw file bytes and the messages. Failure cases require that neither game table changes and
 * that exactly one message names the cause.
 */
#include "install/apply/ShipRegistration.h"

#include "support/TestEnvironment.h"
#include "support/TglTables.h"
#include "tgl/TglFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace fs = std::filesystem;
using namespace veltro::install;
using testing::ElementsAre;
using veltro::test::makeTempDir;
using veltro::test::tglTableRows;
using veltro::test::writeTglTable;
using veltro::test::readFile;
using veltro::test::writeFile;

namespace {

using Entry = veltro::test::TglRow;  // name, text, sound (UTF-8)

class ShipRegistrationTest : public testing::Test {
protected:
    fs::path root = makeTempDir("ships");
    fs::path ships = root / "game" / "data" / "TGL" / "Ships.TGL";
    fs::path quickBattle = root / "game" / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL";
    std::vector<std::string> said;
    // Built from the game folder, the program folder, the version label and a callback; the
    // callback stores each message as its kind text, ": " and the message, which is the form the
    // failure test matches by prefix.
    ShipTables tables{(root / "game").string(), (root / "program").string(), veltro::kVersionLabel,
                      [this](const std::string& message, veltro::assistant::MessageKind kind) { said.push_back(veltro::assistant::kindText(kind) + ": " + message); }};

    // Seeds Ships.TGL with Akira and its description, and QuickBattle.TGL with one Akira entry;
    // the failure test calls this again for each case to reset both tables.
    void SetUp() override {
        writeTglTable(ships, {{"Akira", "Akira class", "Akira.wav"}, {"Akira Description", "An old ship", "AkiraD.wav"}});
        writeTglTable(quickBattle, {{"Akira", "QB Akira", "QBAkira.wav"}});
    }

    // Writes a ship table with three rows: shipTable("Galaxy", "v1") gives Galaxy → "Galaxy v1",
    // "Galaxy Description" → "About v1" and QBGalaxy → "QB v1". With withQuickBattle false the QB
    // row is left out, which registration rejects as an invalid table.
    void shipTable(const std::string& id, const std::string& version, bool withQuickBattle = true) {
        std::vector<Entry> entries = {{id, id + " " + version, id + ".wav"},
                                      {id + " Description", "About " + version, id + "D.wav"}};
        if (withQuickBattle) entries.emplace_back("QB" + id, "QB " + version, "QB" + id + ".wav");
        writeTglTable(root / "program" / "ShipTGLs" / (id + ".TGL"), entries);
    }

    // Shorthand for adding a ship; the tests compare its result with the ShipRegistration values.
    ShipRegistration install(const std::string& id) { return registerShip(tables, id, ShipMode::Add); }
};

const std::vector<Entry> kAkiraShips = {{"Akira", "Akira class", "Akira.wav"}, {"Akira Description", "An old ship", "AkiraD.wav"}};

} // namespace

TEST_F(ShipRegistrationTest, ANewShipGetsItsThreeEntriesInOneCall) {
    shipTable("Galaxy", "v1");
    // The string-mode entry point is expected to return false for this add, with the rows below as
    // its result.
    EXPECT_FALSE(RegisterShipTGL(tables, "Galaxy", "Add"));
    std::vector<Entry> expected = kAkiraShips;
    // New rows go after the existing ones; the comparison is of ordered vectors, so the order
    // counts.
    expected.insert(expected.end(), {{"Galaxy", "Galaxy v1", "Galaxy.wav"}, {"Galaxy Description", "About v1", "GalaxyD.wav"}});
    EXPECT_EQ(tglTableRows(ships), expected);
    // The quick-battle entry is stored under the id, without its "QB".
    EXPECT_EQ(tglTableRows(quickBattle), (std::vector<Entry>{{"Akira", "QB Akira", "QBAkira.wav"}, {"Galaxy", "QB v1", "QBGalaxy.wav"}}));
    // A successful add reports nothing through the callback.
    EXPECT_TRUE(said.empty());
}

TEST_F(ShipRegistrationTest, AReinstalledShipHasItsEntriesReplacedInOneStep) {
    shipTable("Galaxy", "v1");
    ASSERT_EQ(install("Galaxy"), ShipRegistration::Added);
    shipTable("Galaxy", "v2");
    // The second add of the same id reports Replaced, and the tables below hold only the v2 rows,
    // with no leftover v1 entries.
    EXPECT_EQ(install("Galaxy"), ShipRegistration::Replaced);
    std::vector<Entry> expected = kAkiraShips;
    expected.insert(expected.end(), {{"Galaxy", "Galaxy v2", "Galaxy.wav"}, {"Galaxy Description", "About v2", "GalaxyD.wav"}});
    EXPECT_EQ(tglTableRows(ships), expected);
    EXPECT_EQ(tglTableRows(quickBattle), (std::vector<Entry>{{"Akira", "QB Akira", "QBAkira.wav"}, {"Galaxy", "QB v2", "QBGalaxy.wav"}}));
}

// Each case seeds the game tables with partial or stale Galaxy rows ahead of an Akira row. After
// the reinstall the Galaxy rows come after Akira, so the old Galaxy rows are dropped and a fresh
// set is appended, whatever subset was there before.
TEST_F(ShipRegistrationTest, ReinstallingMendsWhateverEntriesTheTablesLacked) {
    struct Case {
        const char* name;
        std::vector<Entry> shipsBefore;
        std::vector<Entry> quickBattleBefore;
    };
    const Case cases[] = {
        // Registered, but the quick-battle entry is missing (the game lists ships elsewhere).
        {"no quick-battle entry", {{"Galaxy", "Galaxy v1", "g.wav"}, {"Galaxy Description", "About v1", "d.wav"}}, {}},
        // Registered without its description entry.
        {"no description entry", {{"Galaxy", "Galaxy v1", "g.wav"}}, {{"Galaxy", "QB v1", "q.wav"}}},
        // Not registered, but stale description and quick-battle entries from an earlier install.
        {"stale entries", {{"Galaxy Description", "About v0", "d.wav"}}, {{"Galaxy", "QB v0", "q.wav"}}},
    };
    shipTable("Galaxy", "v2");
    const Entry otherShip{"Akira", "Akira class", "Akira.wav"};
    for (const Case& c : cases) {
        // Copied because the cases are const and the Akira row must be appended to them.
        std::vector<Entry> shipsBefore = c.shipsBefore, quickBattleBefore = c.quickBattleBefore;
        shipsBefore.push_back(otherShip);
        quickBattleBefore.push_back(otherShip);
        writeTglTable(ships, shipsBefore);
        writeTglTable(quickBattle, quickBattleBefore);
        // Only success is required: whether it counts as Added or Replaced differs between the
        // cases.
        EXPECT_NE(install("Galaxy"), ShipRegistration::Failed) << c.name;
        EXPECT_EQ(tglTableRows(ships), (std::vector<Entry>{otherShip,
                                                      {"Galaxy", "Galaxy v2", "Galaxy.wav"},
                                                      {"Galaxy Description", "About v2", "GalaxyD.wav"}}))
            << c.name;
        EXPECT_EQ(tglTableRows(quickBattle), (std::vector<Entry>{otherShip, {"Galaxy", "QB v2", "QBGalaxy.wav"}})) << c.name;
    }
    EXPECT_TRUE(said.empty());
}

// For each case the tables are reset, a fault is arranged, and the raw bytes of both game tables
// are captured. The add must fail, both files must keep those bytes, and `said` must hold exactly
// one message that starts with the case's text.
TEST_F(ShipRegistrationTest, AnUnusableTableChangesNeitherGameTableAndIsNamedWithItsCause) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string message;  // what is said begins with it
    };
    // Shared prefix of messages that blame the ship's own table; each case appends its reason.
    const std::string invalid = "Critical: Your Galaxy.TGL file is not Valid with BETA v1.3, Please make a new one!  Reason: ";
    const std::string unreadable = "An error occurred while attempting to read the file.  Error: ";
    const Case cases[] = {
        {"ship table without its quick-battle entry", [&] { shipTable("Galaxy", "v1", false); },
         invalid + "The ship table Galaxy.TGL lacks its entry \"QBGalaxy\"."},
        {"registered ship, table without its quick-battle entry",
         [&] {
             shipTable("Galaxy", "v1");
             // A successful first add, so that this case fails on an already registered ship.
             install("Galaxy");
             shipTable("Galaxy", "v2", false);
         },
         invalid + "The ship table Galaxy.TGL lacks its entry \"QBGalaxy\"."},
        {"missing ship table", [&] { fs::remove(root / "program" / "ShipTGLs" / "Galaxy.TGL"); },
         invalid + unreadable + "Couldn't find source file '" + (root / "program" / "ShipTGLs" / "Galaxy.TGL").string() + ".'"},
        {"ship table that is no TGL file", [&] { writeFile(root / "program" / "ShipTGLs" / "Galaxy.TGL", "not a table"); },
         invalid + unreadable},
        // Not the ship's fault: the game's table is named.
        {"unreadable quick-battle table",
         [&] {
             shipTable("Galaxy", "v1");
             writeFile(quickBattle, "garbage");
         },
         "Critical: The game's table " + quickBattle.string() + " could not be read, so the ship Galaxy was not registered!  Reason: " +
             unreadable},
    };
    for (const Case& c : cases) {
        SetUp();
        c.arrange();
        // Cleared after arrange, so messages from the setup install are not counted.
        said.clear();
        const std::string shipsBefore = readFile(ships);
        const std::string quickBattleBefore = readFile(quickBattle);
        EXPECT_EQ(registerShip(tables, "Galaxy", ShipMode::Add), ShipRegistration::Failed) << c.name;
        EXPECT_EQ(readFile(ships), shipsBefore) << c.name;
        EXPECT_EQ(readFile(quickBattle), quickBattleBefore) << c.name;
        EXPECT_THAT(said, ElementsAre(testing::StartsWith(c.message))) << c.name;
    }
}

TEST_F(ShipRegistrationTest, DeleteTakesARegisteredShipOutAndLeavesOthersAlone) {
    shipTable("Galaxy", "v1");
    const std::string shipsBefore = readFile(ships);
    // Deleting a ship that was never registered does nothing and leaves Ships.TGL byte for byte as
    // it was.
    EXPECT_EQ(registerShip(tables, "Galaxy", ShipMode::Delete), ShipRegistration::NothingDone);
    EXPECT_EQ(readFile(ships), shipsBefore);

    install("Galaxy");
    // After the install, deletion removes the Galaxy rows from both tables, and the seeded Akira
    // rows stay.
    EXPECT_EQ(registerShip(tables, "Galaxy", ShipMode::Delete), ShipRegistration::Removed);
    EXPECT_EQ(tglTableRows(ships), kAkiraShips);
    EXPECT_EQ(tglTableRows(quickBattle), (std::vector<Entry>{{"Akira", "QB Akira", "QBAkira.wav"}}));
}

TEST_F(ShipRegistrationTest, RefusesAnIdThatWouldLeaveTheShipTGLsFolder) {
    // The id is joined to the ShipTGLs folder, and ".." segments would reach the game's own Ships
    // table; such an id must fail with a single Critical message.
    EXPECT_EQ(registerShip(tables, "../../game/data/TGL/Ships", ShipMode::Add), ShipRegistration::Failed);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_THAT(said[0], testing::StartsWith("Critical: The ship id ../../game/data/TGL/Ships was refused"));
}

TEST_F(ShipRegistrationTest, ATableWithABlankNamedFirstEntryTakesShipsAndKeepsThatEntry) {
    using veltro::test::tglFile;
    using veltro::test::inHashOrder;
    // The game table is written raw, with a first entry whose name is empty and whose text is a
    // single space.
    writeFile(ships, tglFile(inHashOrder({{"", u" ", ".wav"}, {"Akira", u"Akira class", "Akira.wav"}})));
    shipTable("Galaxy", "v1");
    EXPECT_EQ(install("Galaxy"), ShipRegistration::Added);
    // Compared as raw bytes, so the blank-named entry has to survive, and the file has to come out
    // in the order inHashOrder gives.
    EXPECT_EQ(readFile(ships), tglFile(inHashOrder({{"", u" ", ".wav"},
                                                    {"Akira", u"Akira class", "Akira.wav"},
                                                    {"Galaxy", u"Galaxy v1", "Galaxy.wav"},
                                                    {"Galaxy Description", u"About v1", "GalaxyD.wav"}})));
    EXPECT_TRUE(said.empty());
}

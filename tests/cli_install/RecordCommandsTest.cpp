/*
 * End-to-end tests of the veltro command line's record commands: list, show and uninstall, with
 * the --force and --forget options. The fixture seeds the game with two ship tables, a script
 * holding a NUL and CR LF, and a program-folder ship table that no package wrote.
 * gameAndShipTables snapshots both folders so a test can compare every byte before an install and
 * after its undo. Each test installs packages through the fixture helpers, runs commands with
 * onGame or runVeltro, and checks the exit status, stdout, stderr and the JSON output.
 */
#include "cli_install/CliGameTest.h"
#include "install/InstallerTestSupport.h"
#include "install/plan/CompiledScripts.h"
#include "support/TglTables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <regex>

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HasSubstr;
using veltro::test::makePackage;
using veltro::test::ProgramRun;
using veltro::test::readFile;
using veltro::test::shipTableBytes;
using veltro::test::treeOf;
using veltro::test::writeFile;

namespace {

// The whole text matches an ECMAScript pattern, with the same language on every system: gtest's
// own regular expressions are POSIX ones on Linux and a far smaller kind on Windows.
MATCHER_P(MatchesPattern, pattern, "matches the pattern " + testing::PrintToString(pattern)) {
    // regex_match succeeds only when the whole text matches, so the patterns need no anchors.
    // Building a std::string lets the matcher take a run's output or a string pulled out of the
    // JSON alike.
    return std::regex_match(std::string(arg), std::regex(pattern));
}

// Each test gets game and program folders already holding files that no package wrote. Uninstall
// tests expect those files back byte for byte.
class RecordCommandsTest : public veltro::test::CliGameTest {
protected:
    // Both tables hold Akira entries before any install. A package's ship adds entries beside
    // them, which show reports as "entry Ships.TGL …" changes.
    fs::path ships = game / "data" / "TGL" / "Ships.TGL";
    fs::path quickBattle = game / "data" / "TGL" / "QuickBattle" / "QuickBattle.TGL";

    void SetUp() override {
        CliGameTest::SetUp();
        // Ships.TGL gets both a name row and a "Description" row. This is why an installed Galaxy
        // is expected to add two entries here but only one to QuickBattle.TGL.
        veltro::test::writeTglTable(ships, {{"Akira", "Akira", "a.wav"}, {"Akira Description", "About Akira", "ad.wav"}});
        veltro::test::writeTglTable(quickBattle, {{"Akira", "QB Akira", "qa.wav"}});
        // The length 16 keeps the embedded NUL and the CR LF, which a plain C string would cut at
        // the NUL. Later tests compare restored bytes against this exact string.
        writeFile(game / "scripts" / "shared.py", std::string("original\0bytes\r\n", 16));
        // Keep.TGL belongs to no package. Because it is in every snapshot, an uninstall that
        // touched it would break the equality checks.
        writeFile(program / "ShipTGLs" / "Keep.TGL", "not ours");
    }

    // Game files are keyed by their relative path and ship tables by "ShipTGLs/" plus theirs, so
    // the two folders cannot collide in one map. Map equality then compares every entry's bytes in
    // both folders.
    std::map<std::string, std::string> gameAndShipTables() {
        auto tree = treeOf(game);
        for (auto& [path, bytes] : treeOf(program / "ShipTGLs")) tree["ShipTGLs/" + path] = bytes;
        return tree;
    }
};

} // namespace

// First an empty game: the JSON has an empty installed array, the text says nothing is installed,
// and the command writes no Veltro folder. Then two installs must be listed in install order.
TEST_F(RecordCommandsTest, ListGivesEachInstalledPackageWithItsFilesAndShipsOldestFirst) {
    ProgramRun run = onGame({"list", "--json"}, false);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(json::parse(run.out), json({{"game", game.string()}, {"installed", json::array()}}));
    EXPECT_EQ(onGame({"list"}, false).out, "Nothing is installed in " + game.string() + ".\n");
    EXPECT_FALSE(fs::exists(game / "Veltro")) << "looking leaves no trace";

    installPackage("Galaxy", {{"\\scripts\\Ships\\Galaxy.py", "g"},
                              {"\\scripts\\shared.py", "galaxy's"},
                              {"\\ShipTGLs\\Galaxy.TGL", shipTableBytes("Galaxy", "1")}});
    installPackage("Starfield", {{"\\data\\stars.txt", "*"}});

    run = onGame({"list", "--json"}, false);
    ASSERT_EQ(run.status, 0) << run.err;
    const json listed = json::parse(run.out);
    EXPECT_EQ(listed["game"], game.string());
    ASSERT_EQ(listed["installed"].size(), 2u);
    // A UTC time to the second: four-digit year, two-digit fields, a T between date and time, and
    // a trailing Z.
    const std::string timestamp = "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z";
    const json& galaxy = listed["installed"][0];
    EXPECT_EQ(galaxy["name"], "Galaxy");
    EXPECT_EQ(galaxy["kind"], "package");
    EXPECT_THAT(galaxy["installed"].get<std::string>(), MatchesPattern(timestamp));
    // Three package entries give files 2 and ships 1, because the table under ShipTGLs is counted
    // as a ship, not as a file.
    EXPECT_EQ(galaxy["files"], 2);
    EXPECT_EQ(galaxy["ships"], 1);
    // The second entry is compared whole but reuses its own timestamp, so the other five fields
    // must match exactly. A fresh install's state is "enabled".
    EXPECT_EQ(listed["installed"][1], json({{"name", "Starfield"}, {"kind", "package"},
                                             {"installed", listed["installed"][1]["installed"]}, {"files", 1}, {"ships", 0},
                                             {"state", "enabled"}}));
    // Six keys and no more: name, kind, installed, files, ships and state.
    EXPECT_EQ(galaxy.size(), 6u);

    run = onGame({"list"}, false);
    EXPECT_EQ(run.status, 0) << run.err;
    // In the text form the name is followed by two spaces and the counts take the singular only
    // for one: "2 files, 1 ship", then "1 file, 0 ships".
    EXPECT_THAT(run.out, MatchesPattern("Galaxy  \\(" + timestamp + "; 2 files, 1 ship\\)\nStarfield  \\(" + timestamp +
                                      "; 1 file, 0 ships\\)\n"));
}

// Three things happen to Galaxy's changes: Patch replaces shared.py again, Galaxy.py is edited by
// hand, and the rest stays untouched. Show must tell these apart.
TEST_F(RecordCommandsTest, ShowGivesTheStateOfEachChangeNow) {
    const std::string galaxyPath = package("Galaxy.Veltro", makePackage({{"\\scripts\\Ships\\Galaxy.py", "g"},
                                                                         {"\\scripts\\shared.py", "galaxy's"},
                                                                         {"\\ShipTGLs\\Galaxy.TGL", shipTableBytes("Galaxy", "1")}}));
    // Installing from a named package file lets the record keep the path and hash that show
    // reports.
    ASSERT_EQ(install({galaxyPath, "--overwrite", "all"}).status, 0);
    installPackage("Patch", {{"\\scripts\\shared.py", "patched"}});
    writeFile(game / "scripts" / "Ships" / "Galaxy.py", "edited by hand");

    const ProgramRun run = onGame({"show", "galaxy", "--json"});  // names match in any case
    ASSERT_EQ(run.status, 0) << run.err;
    const json shown = json::parse(run.out);
    EXPECT_EQ(shown["name"], "Galaxy");
    EXPECT_EQ(shown["kind"], "package");
    EXPECT_EQ(shown["package"]["path"], galaxyPath);
    // The hash must be 32 lowercase hex digits; its exact value is not checked.
    EXPECT_THAT(shown["package"]["hash"].get<std::string>(), MatchesPattern("[0-9a-f]{32}"));

    // What each change is and its state now, in the order the install made them.
    std::vector<std::string> changes;
    // Each change becomes one line: type, table when present, target, state, the later install in
    // parentheses when present, and ", replaced" when that flag is true. For example, shared.py
    // gives "file \scripts\shared.py: replaced by a later install (Patch), replaced".
    for (const json& change : shown["changes"]) {
        std::string line = change["type"].get<std::string>() + " ";
        if (change.contains("table")) line += change["table"].get<std::string>() + " ";
        line += change["target"].get<std::string>() + ": " + change["state"].get<std::string>();
        if (change.contains("later")) line += " (" + change["later"].get<std::string>() + ")";
        if (change.value("replaced", false)) line += ", replaced";
        changes.push_back(line);
    }
    EXPECT_THAT(changes, testing::UnorderedElementsAre(
                             "folder \\scripts\\Ships\\: as installed",
                             "file \\scripts\\Ships\\Galaxy.py: changed since",
                             "file \\scripts\\shared.py: replaced by a later install (Patch), replaced",
                             "ship table \\ShipTGLs\\Galaxy.TGL: as installed",
                             "entry Ships.TGL Galaxy: as installed",
                             "entry Ships.TGL Galaxy Description: as installed",
                             "entry QuickBattle.TGL Galaxy: as installed"));

    // The text form quotes the later install's name and puts the table before "entry", unlike the
    // JSON lines built above.
    const ProgramRun text = onGame({"show", "Galaxy"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_THAT(text.out, HasSubstr("  file \\scripts\\shared.py: replaced by a later install (\"Patch\")\n"));
    EXPECT_THAT(text.out, HasSubstr("  Ships.TGL entry Galaxy Description: as installed\n"));
}

TEST_F(RecordCommandsTest, UninstallInAnyOrderPutsBackExactlyWhatStoodBefore) {
    // Owner write is removed before the snapshot. The last check of each case expects an uninstall
    // to bring back this permission as well as the bytes.
    fs::permissions(game / "scripts" / "shared.py", fs::perms::owner_write, fs::perm_options::remove);
    const auto before = gameAndShipTables();

    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> uninstalls;  // one command per list
    };
    // Each case starts from the state the previous case left, which must again equal before.
    const Case cases[] = {
        {"oldest first", {{"Galaxy"}, {"Refit"}}},
        {"newest first", {{"Refit"}, {"Galaxy"}}},
        {"both in one command", {{"Galaxy", "Refit"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both replace the same file, write new folders, and register ships; the refit
        // registers Galaxy again and brings a second ship.
        installPackage("Galaxy", {{"\\scripts\\shared.py", "galaxy's"},
                                  {"\\scripts\\Ships\\Hulls\\Galaxy.py", "g"},
                                  {"\\ShipTGLs\\Galaxy.TGL", shipTableBytes("Galaxy", "1")}});
        // Refit writes over shared.py and Galaxy.TGL, which Galaxy had already replaced. Whatever
        // the undo order, the pre-Galaxy original must be what remains. The binary model with NUL,
        // 0xFF and CR LF, and its new folders, must vanish entirely.
        installPackage("Refit", {{"\\scripts\\shared.py", "refit's"},
                                 {"\\data\\Models\\Refit\\refit.nif", std::string("\0\1\2\r\n\xff", 6)},
                                 {"\\ShipTGLs\\Galaxy.TGL", shipTableBytes("Galaxy", "2")},
                                 {"\\ShipTGLs\\Akira.TGL", shipTableBytes("Akira", "2")}});
        // This check proves the installs changed something, so equality afterwards means the game
        // was restored, not left untouched.
        ASSERT_NE(gameAndShipTables(), before);

        for (const auto& names : c.uninstalls) {
            std::vector<std::string> arguments = {"uninstall"};
            arguments.insert(arguments.end(), names.begin(), names.end());
            const ProgramRun run = onGame(arguments);
            EXPECT_EQ(run.status, 0) << run.err;
            for (const std::string& name : names) {
                // Each name gets its own removal message, also when several are given to one
                // command.
                EXPECT_THAT(run.out, HasSubstr("Veltro \"" + name + "\" has been removed from your Game!"));
            }
        }
        EXPECT_EQ(gameAndShipTables(), before);
        EXPECT_EQ(fs::status(game / "scripts" / "shared.py").permissions() & fs::perms::owner_write, fs::perms::none);
    }
}

// Without --force the uninstall exits 1 and keeps both hand-edited files. With it, the original
// shared.py returns and added.py, which had no original, is deleted. In both cases the record is
// gone afterwards.
TEST_F(RecordCommandsTest, AFileChangedSinceTheInstallIsKeptUnlessForced) {
    struct Case {
        bool force;
        int status;
        std::string shared;  // shared.py afterwards
        std::string added;   // added.py afterwards ("" when gone)
    };
    const Case cases[] = {
        {false, 1, "mine", "also mine"},
        {true, 0, std::string("original\0bytes\r\n", 16), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.force ? "forced" : "not forced");
        installPackage("Galaxy", {{"\\scripts\\shared.py", "galaxy's"}, {"\\scripts\\added.py", "added"}});
        writeFile(game / "scripts" / "shared.py", "mine");
        writeFile(game / "scripts" / "added.py", "also mine");

        std::vector<std::string> arguments = {"uninstall", "Galaxy"};
        if (c.force) arguments.push_back("--force");
        const ProgramRun run = onGame(arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(readFile(game / "scripts" / "shared.py"), c.shared);
        EXPECT_EQ(fs::exists(game / "scripts" / "added.py") ? readFile(game / "scripts" / "added.py") : "", c.added);
        // The record is dropped even when files are kept, so list shows nothing installed in
        // either case.
        EXPECT_EQ(onGame({"list"}, false).out, "Nothing is installed in " + game.string() + ".\n");
        if (c.force) {
            EXPECT_EQ(run.err, "");
            // After a forced uninstall no Veltro folder is left, so nothing is kept.
            EXPECT_FALSE(fs::exists(game / "Veltro"));
            continue;
        }
        const std::string shared = (game / "scripts" / "shared.py").string();
        EXPECT_THAT(run.err, HasSubstr("Warning: " + shared + " was changed after Veltro \"Galaxy\" was installed and is kept as it is."));
        EXPECT_THAT(run.err, HasSubstr("Warning: " + (game / "scripts" / "added.py").string() + " was changed after"));
        EXPECT_THAT(run.err, HasSubstr("Use --force"));
        // The original is not thrown away: the message says where it is.
        const std::string where = "What stood there before is kept in ";
        // The search starts after shared.py's warning, so the kept path found belongs to shared.py
        // and not to added.py.
        const std::size_t at = run.err.find(where, run.err.find(shared));
        ASSERT_NE(at, std::string::npos) << run.err;
        // The path runs from the end of the prefix up to the ".\n" that ends the sentence.
        const std::string keptPath = run.err.substr(at + where.size(), run.err.find(".\n", at) - at - where.size());
        EXPECT_EQ(readFile(keptPath), std::string("original\0bytes\r\n", 16));
        // Restoring shared.py, removing the Veltro folder and removing added.py lets the forced
        // case start exactly as this one did.
        writeFile(game / "scripts" / "shared.py", readFile(keptPath));  // the user puts it back for the next case
        fs::remove_all(game / "Veltro");
        fs::remove(game / "scripts" / "added.py");
    }
}

// Show for an unknown name exits 1 with empty stdout. Uninstall with one unknown and one known
// name still removes the known one.
TEST_F(RecordCommandsTest, AnUnknownNameFailsAndIsNamed) {
    installPackage("Galaxy", {{"\\scripts\\g.py", "g"}});
    const std::string missing = "No Veltro named \"Nothing\" is installed in " + game.string() + ".";

    ProgramRun run = onGame({"show", "Nothing", "--json"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, HasSubstr(missing));

    // The known one is still taken out; the command fails for the other.
    run = onGame({"uninstall", "Nothing", "Galaxy"});
    EXPECT_EQ(run.status, 1);
    // Errors for uninstall carry the "veltro: uninstall: " prefix before the message.
    EXPECT_THAT(run.err, HasSubstr("veltro: uninstall: " + missing));
    EXPECT_EQ(run.out, "Veltro \"Galaxy\" has been removed from your Game!\n");
    EXPECT_FALSE(fs::exists(game / "scripts" / "g.py"));
}

// The install writes its ship table into the fixture's program folder. Undoing it without naming
// that folder, by uninstall or by list's rollback, must still restore the table there.
TEST_F(RecordCommandsTest, ShipTablesGoBackIntoTheProgramFolderTheyWereInstalledInto) {
    // list and show take no program folder, and uninstall may be given none: the veltro
    // program's own folder is then the default, which is not where this install wrote.
    writeFile(program / "ShipTGLs" / "Recorded.TGL", "an older table");
    const fs::path ownShipTables = fs::path(VELTRO_PROGRAM_DIR) / "ShipTGLs";
    // Where the default folder has no ShipTGLs, its snapshot is empty, and it must stay empty.
    const auto ownBefore = fs::exists(ownShipTables) ? treeOf(ownShipTables) : std::map<std::string, std::string>();
    const auto before = gameAndShipTables();

    struct Case {
        const char* name;
        std::function<ProgramRun()> undo;
    };
    const Case cases[] = {
        {"uninstall", [&] { return veltro::test::runVeltro({"uninstall", "Recorded", "--game-path", game.string()}); }},
        {"a crash rolled back by list",
         [&] {
             // As a kill after the last change leaves it: the record still unfinished.
             const fs::path record = game / "Veltro" / "installed" / "Recorded.json";
             // Setting state to "unfinished" imitates a run killed after its last change. The list
             // is expected to roll the install back and exit 0.
             json unfinished = json::parse(readFile(record));
             unfinished["state"] = "unfinished";
             writeFile(record, unfinished.dump());
             return onGame({"list"}, false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installPackage("Recorded", {{"\\ShipTGLs\\Recorded.TGL", shipTableBytes("Recorded", "1")},
                                    {"\\scripts\\Ships\\Recorded.py", "r"}});
        const ProgramRun shown = veltro::test::runVeltro({"show", "Recorded", "--game-path", game.string(), "--json"});
        ASSERT_EQ(shown.status, 0) << shown.err;
        const json changes = json::parse(shown.out)["changes"];
        // Every change reads "as installed" before the undo, so the undo starts from a clean
        // record.
        for (const json& change : changes) EXPECT_EQ(change["state"], "as installed") << change;

        const ProgramRun run = c.undo();
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(gameAndShipTables(), before);
        const auto ownAfter = fs::exists(ownShipTables) ? treeOf(ownShipTables) : std::map<std::string, std::string>();
        // An undo that wrote into the default folder would change this snapshot.
        EXPECT_EQ(ownAfter, ownBefore);
    }
}

// A damaged record stops nothing but itself: it is listed as damaged (and the list exits 1),
// the others uninstall byte for byte, and --forget takes it out of the books with the game as it
// is and the original it kept in Veltro/kept.
TEST_F(RecordCommandsTest, ADamagedRecordBesideGoodOnesIsNamedAndCanBeForgotten) {
    // One's record, which each case damages after all three installs.
    const fs::path record = game / "Veltro" / "installed" / "One.json";
    const std::string original = std::string("original\0bytes\r\n", 16);
    // Each case pairs a way of damaging the record with the cause text the warning must quote.
    const struct {
        const char* name;
        std::function<std::string(const std::string&)> damage;
        const char* cause;
    } cases[] = {
        {"half written", [](const std::string& good) { return good.substr(0, good.size() / 2); }, "it is cut short or is not JSON"},
        {"a path out of the game",
         [](const std::string& good) {
             json tampered = json::parse(good);
             tampered["changes"][0]["file"] = "\\..\\..\\victim.txt";
             return tampered.dump();
         },
         "it names a file that is not a plain path inside the game folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing root and calling SetUp again gives each case a fresh game, since the previous
        // case left One's record and kept files behind.
        fs::remove_all(root);
        SetUp();
        installPackage("One", {{"\\scripts\\shared.py", "one's"}, {"\\scripts\\One\\one.py", "1"}});
        // The snapshot after One alone is what remains once Two and Three are uninstalled, apart
        // from the Veltro books.
        const auto oneOnly = gameAndShipTables();
        installPackage("Two", {{"\\scripts\\two.py", "2"}, {"\\ShipTGLs\\Two.TGL", shipTableBytes("Two", "1")}});
        installPackage("Three", {{"\\data\\three.txt", "3"}});
        writeFile(record, c.damage(readFile(record)));

        // "veltro: Warning: " is 17 characters. Later, substr(17) reuses the rest of this text
        // after "veltro: Critical: ".
        const std::string advice = "veltro: Warning: The install record " + record.string() +
                                   " is damaged, so nothing of it is carried out: " + c.cause +
                                   ".  \"veltro uninstall One --forget\" takes it out of the books without touching the game.\n";
        // List exits 1 yet still shows the good records in install order, with the damaged one
        // last and without counts.
        ProgramRun run = onGame({"list"}, false);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, advice);
        const std::string timestamp = "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z";
        EXPECT_THAT(run.out, MatchesPattern("Two  \\(" + timestamp + "; 1 file, 1 ship\\)\nThree  \\(" + timestamp +
                                            "; 1 file, 0 ships\\)\nOne  \\(damaged install record\\)\n"));
        run = onGame({"list", "--json"}, false);
        EXPECT_EQ(run.status, 1);
        const json listed = json::parse(run.out);
        // The JSON keeps damaged records under their own key, so installed holds only Two and
        // Three.
        EXPECT_EQ(listed["installed"].size(), 2u);
        EXPECT_EQ(listed["damaged"],
                  json::array({{{"name", "One"}, {"record", record.string()}, {"cause", c.cause}, {"state", "damaged"}}}));

        run = onGame({"show", "One"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_THAT(run.err, HasSubstr(" is damaged, so nothing of it is carried out: "));

        // Two and Three uninstall cleanly with empty stderr despite One's damaged record beside
        // them.
        run = onGame({"uninstall", "Two", "Three"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        auto now = gameAndShipTables();
        // Veltro entries are dropped from both sides, since the books still hold One's damaged
        // record and so differ from the snapshot.
        std::erase_if(now, [](const auto& entry) { return entry.first.starts_with("Veltro"); });
        auto expected = oneOnly;
        std::erase_if(expected, [](const auto& entry) { return entry.first.starts_with("Veltro"); });
        EXPECT_EQ(now, expected);

        // Uninstall refuses the damaged record, exits 1 and leaves the installed shared.py in
        // place.
        run = onGame({"uninstall", "One"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "veltro: Critical: " + advice.substr(17));
        EXPECT_EQ(readFile(game / "scripts" / "shared.py"), "one's\r\n");

        // --forget moves the record and the originals it kept into Veltro/kept and leaves the game
        // files as installed.
        run = onGame({"uninstall", "One", "--forget"});
        EXPECT_EQ(run.status, 0) << run.err;
        const fs::path kept = game / "Veltro" / "kept";
        EXPECT_EQ(run.out, "The damaged install record of \"One\" has been taken out of the books without touching the game; "
                           "it and the originals it kept are in " + kept.string() + ".\n");
        EXPECT_EQ(readFile(kept / "1.0.shared.py"), original);
        EXPECT_TRUE(fs::exists(kept / "One.json"));
        EXPECT_EQ(readFile(game / "scripts" / "shared.py"), "one's\r\n");
        EXPECT_EQ(readFile(game / "scripts" / "One" / "one.py"), "1\r\n");
        run = onGame({"list"}, false);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "Nothing is installed in " + game.string() + ".\n");
        // Two was uninstalled earlier, so forgetting it fails as an unknown name.
        EXPECT_EQ(onGame({"uninstall", "Two", "--forget"}).status, 1);
    }
}

// The original an install replaced is gone from Veltro/backup: show names it; the uninstall
// leaves that file, says so, takes the rest out and exits 1, with no advice to force it.
TEST_F(RecordCommandsTest, AMissingOriginalIsNamedAndItsFileLeft) {
    installPackage("Galaxy", {{"\\scripts\\shared.py", "galaxy's"}, {"\\scripts\\Ships\\Galaxy.py", "g"}});
    // Emptying the backup folder removes the original that shared.py replaced.
    for (const auto& entry : fs::directory_iterator(game / "Veltro" / "backup")) fs::remove(entry.path());

    ProgramRun run = onGame({"show", "Galaxy"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("  file \\scripts\\shared.py: the original of \\scripts\\shared.py is missing from Veltro\\backup\n"));
    EXPECT_THAT(run.out, HasSubstr("  file \\scripts\\Ships\\Galaxy.py: as installed\n"));
    run = onGame({"show", "Galaxy", "--json"});
    // The first change is shared.py's, and its JSON state is "original missing".
    EXPECT_EQ(json::parse(run.out)["changes"][0]["state"], "original missing");

    run = onGame({"uninstall", "Galaxy"});
    EXPECT_EQ(run.status, 1);
    // The uninstall exits 1 but removes everything else, including the Ships folder and the Veltro
    // folder.
    EXPECT_EQ(run.err, "veltro: Warning: The original of " + (game / "scripts" / "shared.py").string() +
                           " is missing from Veltro\\backup, so that file is left as it is.\n");
    EXPECT_EQ(run.out, "Veltro \"Galaxy\" has been removed from your Game!\n");
    EXPECT_EQ(readFile(game / "scripts" / "shared.py"), "galaxy's\r\n");
    EXPECT_FALSE(fs::exists(game / "scripts" / "Ships"));
    EXPECT_FALSE(fs::exists(game / "Veltro"));
}

// --force is offered only where it helps: not for a name that is not installed.
TEST_F(RecordCommandsTest, ForceIsOfferedOnlyForFilesChangedSince) {
    // A name that is not installed cannot be helped by --force, so stderr must not mention it.
    const ProgramRun run = onGame({"uninstall", "Nothing"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, testing::Not(HasSubstr("--force")));
}

// Package paths use forward, back and mixed slashes. Show must report every target with
// backslashes and new folders with a trailing backslash, listed before the files inside them.
TEST_F(RecordCommandsTest, ForwardSlashesAreTheSameSeparatorInTheRecordAndTheUndo) {
    const auto before = gameAndShipTables();
    installPackage("Slashes", {{"/newdir/sub/x.py", "x"}, {"\\newdir/sub\\y.py", "y"}, {"/scripts/z.py", "z"}});
    EXPECT_EQ(readFile(game / "newdir" / "sub" / "x.py"), "x\r\n");
    const ProgramRun shown = onGame({"show", "Slashes", "--json"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    const json changes = json::parse(shown.out)["changes"];
    std::vector<std::string> targets;
    for (const json& change : changes) targets.push_back(change["target"]);
    EXPECT_EQ(targets, (std::vector<std::string>{"\\newdir\\", "\\newdir\\sub\\", "\\newdir\\sub\\x.py", "\\newdir\\sub\\y.py",
                                                 "\\scripts\\z.py"}));
    const ProgramRun run = onGame({"uninstall", "Slashes"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(gameAndShipTables(), before);
}

// Record names are text in files, so list, show and uninstall must write control characters as \x
// and two uppercase hex digits. ESC becomes \x1B, BEL \x07 and newline \x0A.
TEST_F(RecordCommandsTest, NamesFromRecordsReachTheTerminalEscaped) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows gives no file or folder a name with a control character, so no record there holds one";
#endif
    // The package folder's name holds a control character too, so show's "from" path must also
    // appear escaped.
    const fs::path folder = packages / "from\x1b[2J";
    fs::create_directories(folder);
    writeFile(folder / "Plain.Veltro", makePackage({{"\\scripts\\p.py", "p"}}));
    ASSERT_EQ(install({(folder / "Plain.Veltro").string()}).status, 0);
    // A record's name is text in a file that other programs can write.
    const fs::path record = game / "Veltro" / "installed" / "Plain.json";
    json text = json::parse(readFile(record));
    const std::string raw = "Plain\x1b]0;owned\x07\nFake  (2026-01-01T00:00:00Z; 0 files, 0 ships)";
    text["name"] = raw;
    // The record is renamed to match the new name, and the old file is removed so only one record
    // remains.
    writeFile(game / "Veltro" / "installed" / (raw + ".json"), text.dump());
    fs::remove(record);
    const std::string escaped = "Plain\\x1B]0;owned\\x07\\x0AFake  (2026-01-01T00:00:00Z; 0 files, 0 ships)";

    const ProgramRun listed = onGame({"list"}, false);
    const ProgramRun shown = onGame({"show", raw});
    const ProgramRun removed = onGame({"uninstall", raw});
    for (const ProgramRun& run : {listed, shown, removed}) {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find('\x07'), std::string::npos) << run.out;
        EXPECT_THAT(run.out, HasSubstr(escaped));
    }
    // A single newline in list's output shows the escaped newline did not start a second, fake
    // entry.
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 1);
    EXPECT_THAT(shown.out, HasSubstr("from " + (packages / "from\\x1B[2J" / "Plain.Veltro").string()));
    EXPECT_EQ(removed.out, "Veltro \"" + escaped + "\" has been removed from your Game!\n");
    EXPECT_FALSE(fs::exists(game / "scripts" / "p.py"));
}

// Compiled copies whose time matches the installed Galaxy.py are Galaxy's and leave with it.
// Other.pyc is stamped with a time 7 off, so it stands for the player's own. shared.pyc stays
// because the original shared.py comes back in its place.
TEST_F(RecordCommandsTest, CompiledCopiesGoWithTheScriptsTheyWereCompiledFrom) {
    const auto before = gameAndShipTables();
    installPackage("Scripts", {{"\\scripts\\Ships\\Galaxy.py", "galaxy"},
                               {"\\scripts\\Ships\\Other.py", "other"},
                               {"\\scripts\\shared.py", "galaxy's shared"}});
    // compiledCopy builds a compiled copy stamped with the given modification time, which ties it
    // to the script that has that time.
    const auto timeOf = [&](const fs::path& script) { return *veltro::install::modificationTime(script); };
    const fs::path ships = game / "scripts" / "Ships";
    // The game ran the installed scripts, and the player compiled one of them from a script of their own.
    const std::string galaxy = veltro::test::compiledCopy(timeOf(ships / "Galaxy.py"));
    writeFile(ships / "Galaxy.pyc", galaxy);
    writeFile(ships / "Galaxy.pyo", galaxy);
    const std::string players = veltro::test::compiledCopy(timeOf(ships / "Other.py") + 7);
    writeFile(ships / "Other.pyc", players);
    const std::string shared = veltro::test::compiledCopy(timeOf(game / "scripts" / "shared.py"));
    writeFile(game / "scripts" / "shared.pyc", shared);

    const ProgramRun shown = onGame({"show", "Scripts", "--json"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    const json changes = json::parse(shown.out)["changes"];
    std::map<std::string, json> copies;
    // value gives null when "compiled copies" is absent, so those targets compare equal to
    // nullptr.
    for (const json& change : changes) copies[change["target"]] = change.value("compiled copies", json());
    EXPECT_EQ(copies["\\scripts\\Ships\\Galaxy.py"], 2);
    EXPECT_EQ(copies["\\scripts\\Ships\\Other.py"], nullptr) << "compiled from another script";
    EXPECT_EQ(copies["\\scripts\\shared.py"], nullptr) << "the original comes back in its place";
    EXPECT_THAT(onGame({"show", "Scripts"}).out, HasSubstr("  file \\scripts\\Ships\\Galaxy.py: as installed; 2 compiled copies go with it\n"));

    const ProgramRun run = onGame({"uninstall", "Scripts"});
    EXPECT_EQ(run.status, 0) << run.err;
    const fs::path kept = game / "Veltro" / "kept";
    for (const char* copy : {"Galaxy.pyc", "Galaxy.pyo"}) {
        // Kept copies go to Veltro/kept under a "1.1." prefix, and the uninstall's stdout names
        // where each one went.
        const fs::path keptCopy = kept / ("1.1." + std::string(copy));
        EXPECT_EQ(readFile(keptCopy), galaxy) << copy;
        EXPECT_THAT(run.out, HasSubstr((ships / copy).string() + " was compiled by the game from a script of Veltro \"Scripts\" "
                                       "and goes with it: it is kept in " + keptCopy.string() + ".\n"));
    }
    auto after = gameAndShipTables();
    EXPECT_EQ(after["scripts/Ships/Other.pyc"], players);
    EXPECT_EQ(after["scripts/shared.pyc"], shared);
    // These entries are expected to differ from before: the player's copy and shared.pyc stay, the
    // Ships folder stays because Other.pyc is still in it, and Veltro/kept holds Galaxy's copies.
    for (const char* left : {"scripts/Ships/Other.pyc", "scripts/shared.pyc", "scripts/Ships", "Veltro", "Veltro/kept",
                             "Veltro/kept/1.1.Galaxy.pyc", "Veltro/kept/1.1.Galaxy.pyo"}) {
        after.erase(left);
    }
    EXPECT_EQ(after, before);
}

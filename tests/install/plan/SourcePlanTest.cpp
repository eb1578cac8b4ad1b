/*
 * Tests planPackage, which takes a package's text and the game and program folders and returns a
 * SourcePlan with one PlannedEntry per target. Each entry may carry a refusal, a parsed ship
 * table, or a ship error. The cases cover ship tables missing one of the three entries that
 * registration reads, refused targets whose tables are left unread, a section cut that breaks
 * partway, and packages whose header is not followed by a CR LF blank line. Most errors are
 * matched by a substring of their description.
 */
#include "install/plan/SourcePlan.h"

#include "install/InstallerTestSupport.h"
#include "support/TestEnvironment.h"
#include "support/TglTables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace veltro::install;
using testing::HasSubstr;
using veltro::test::makePackage;
using veltro::test::makeTempDir;
using veltro::test::readFile;
using veltro::test::shipTableBytes;
using veltro::test::TglRow;
using veltro::test::writeTglTable;

namespace {

// One pair of game and program folders serves every plan in this file.
const PlanFolders kFolders{"/games/BC", "/opt/veltro"};

// Writes the rows as a real TGL table in a fresh temporary folder and returns its bytes, so a case
// can build a well-formed table that lacks a chosen entry.
std::string tableBytes(const std::vector<TglRow>& rows) {
    const fs::path path = makeTempDir("table") / "t.TGL";
    writeTglTable(path, rows);
    return readFile(path);
}

} // namespace

TEST(PackagePlanTest, ShipTablesAreReadAsRegistrationReadsThem) {
    struct Case {
        const char* what;
        std::string table;
        std::string error;  // empty: the table is usable
    };
    // The first case is whole. Each of the next three drops one of "Galaxy", "Galaxy Description"
    // and "QBGalaxy". The last is not a TGL table at all.
    const Case cases[] = {
        {"complete", shipTableBytes("Galaxy", "v1"), ""},
        {"without its name", tableBytes({{"Galaxy Description", "d", ""}, {"QBGalaxy", "q", ""}}),
         "The ship table Galaxy.TGL lacks its entry \"Galaxy\"."},
        {"without its description", tableBytes({{"Galaxy", "g", ""}, {"QBGalaxy", "q", ""}}),
         "The ship table Galaxy.TGL lacks its entry \"Galaxy Description\"."},
        {"without its quick-battle entry", tableBytes({{"Galaxy", "g", ""}, {"Galaxy Description", "d", ""}}),
         "The ship table Galaxy.TGL lacks its entry \"QBGalaxy\"."},
        {"not a table", "just text", "not appear to be a valid TGL file"},
    };
    for (const Case& c : cases) {
        const SourcePlan plan = planPackage(makePackage({{"\\ShipTGLs\\Galaxy.TGL", c.table}}), kFolders);
        ASSERT_EQ(plan.entries.size(), 1u) << c.what;
        const PlannedEntry& planned = plan.entries[0];
        // A bad table does not refuse the target. It shows up as shipError instead, but it still
        // makes anythingRefused true.
        EXPECT_FALSE(planned.refusal) << c.what;
        if (c.error.empty()) {
            ASSERT_TRUE(planned.ship) << c.what;
            // The quick-battle entry read back holds the text that shipTableBytes gave for ship
            // Galaxy, version v1.
            EXPECT_EQ(planned.ship->quickBattle.Data, u"QB Galaxy v1");
            EXPECT_FALSE(plan.anythingRefused());
        } else {
            EXPECT_FALSE(planned.ship) << c.what;
            ASSERT_TRUE(planned.shipError) << c.what;
            EXPECT_THAT(planned.shipError->description(), HasSubstr(c.error)) << c.what;
            EXPECT_TRUE(plan.anythingRefused()) << c.what;
        }
    }
}

TEST(PackagePlanTest, RefusedTargetsAreNamedAndTheirTablesNotRead) {
    const SourcePlan plan = planPackage(
        makePackage({{"\\scripts\\ok.py", "x"}, {"\\..\\up.py", "x"}, {"\\data\\Galaxy.TGL", shipTableBytes("Galaxy", "v1")},
                     {"\\ShipTGLs\\" + std::string(300, 'n') + ".TGL", "x"}}),
        kFolders);
    ASSERT_EQ(plan.entries.size(), 4u);
    EXPECT_FALSE(plan.entries[0].refusal);
    EXPECT_EQ(plan.entries[1].refusal, "\"..\" climbs out of its folder");
    EXPECT_EQ(plan.entries[2].refusal, "a ship table must be \\ShipTGLs\\<ship id>.TGL");
    EXPECT_THAT(plan.entries[3].refusal.value_or(""), HasSubstr("is longer than"));
    for (const PlannedEntry& planned : plan.entries) EXPECT_FALSE(planned.ship || planned.shipError);
}

TEST(PackagePlanTest, ABrokenCutKeepsTheEntriesBeforeItOrFailsWhenThereAreNone) {
    const SourcePlan plan = planPackage("H\r\n\r\n\\a.txt\r\n\\b.txt\r\n;\r\nA\r\n===Next File===\r\nB", kFolders);
    ASSERT_EQ(plan.entries.size(), 1u);
    EXPECT_EQ(plan.entries[0].entry.content, "A");
    ASSERT_TRUE(plan.cutError);
    EXPECT_THAT(plan.cutError->description(), HasSubstr("Target line 2 (\\b.txt) has no section"));

    // When no section at all can be cut, planPackage throws instead of returning an empty plan.
    EXPECT_THROW(planPackage("H\r\n\r\n\\a.txt\r\n", kFolders), veltro::Error);
}

TEST(PackagePlanTest, APackageWithoutTheBlankLineAfterItsHeaderIsExplained) {
    struct Case {
        std::string text;
        std::optional<std::string> problem;
    };
    // The same layout with LF endings only; its expected message names LF as the cause.
    const std::string lfOnly = "Header\n\n\\a.txt\n;\nA\n===Next File===\n";
    std::string crLf = makePackage({{"\\a.txt", "A"}});
    const Case cases[] = {
        {lfOnly, "The package has no blank line (CR LF CR LF) after its header: its lines end in LF alone, and a "
                 "package's lines must end in CR LF."},
        {"Header\r\n\\a.txt\r\n;\r\nA\r\n===Next File===\r\n",
         "The package has no blank line (CR LF CR LF) after its header, so its target list cannot be found."},
        {crLf, std::nullopt},
        {"\r\n\r\n\\a.txt\r\n;\r\nA\r\n===Next File===\r\n", std::nullopt},  // an empty header
    };
    for (const Case& c : cases) {
        // The cut of a package read from the wrong place may break off or yield nonsense; either
        // way the layout is named as the cause.
        std::optional<std::string> problem;
        // A bad layout may either throw or return a plan with layoutProblem set, and both routes
        // feed `problem`. If the plan also has a cutError, it must read the same as the layout
        // problem, so the user sees one cause.
        try {
            const SourcePlan plan = planPackage(c.text, kFolders);
            problem = plan.layoutProblem;
            if (plan.cutError) {
                EXPECT_EQ(plan.cutError->description(), problem);
            }
        } catch (const veltro::Error& e) {
            problem = e.description();
            // Throwing is accepted only for cases that expect a problem.
            EXPECT_TRUE(c.problem) << c.text;
        }
        EXPECT_EQ(problem, c.problem) << c.text;
    }
}

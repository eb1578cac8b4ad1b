/*
 * Runs the command-line program's tgl subcommands (hash, build, dump, set, remove) as child
 * processes and checks their exit status and output text. Two helpers wrap each call: one captures
 * stdout only, the other captures stderr only, so a test reads exactly the stream it checks.
 * Tables are built from JSON in a temporary folder and read back through dump, which checks build
 * and dump against each other. Failures must print a single "veltro: " line and exit 1, while
 * usage errors exit 2.
 */
#include "platform/Win32Error.h"
#include "support/RunCommand.h"
#include "support/SystemText.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

using veltro::test::kNullDevice;
using veltro::test::makeTempDir;
using veltro::test::readFile;
using veltro::test::runCommand;
using veltro::test::shellQuoted;
using veltro::test::systemReason;
using veltro::test::writeFile;
namespace fs = std::filesystem;

namespace {

// stdout only; stderr is checked separately where it matters.
veltro::test::CommandResult tgl(const std::string& arguments) {
    // Redirecting stream 2 to the null device drops stderr, so run.output holds stdout alone.
    return runCommand(std::string(VELTRO_CLI_PATH) + " tgl " + arguments + " 2>" + kNullDevice);
}

veltro::test::CommandResult tglErrors(const std::string& arguments) {
    // The order of the redirections matters: stderr is first joined to the captured stdout, then
    // stdout alone goes to the null device. Swapped, stderr would follow stdout into the null
    // device and nothing would be captured.
    return runCommand(std::string(VELTRO_CLI_PATH) + " tgl " + arguments + " 2>&1 >" + kNullDevice);
}

} // namespace

TEST(TglCommands, HashPrintsOneKeyPerName) {
    // Each name gives one line, in argument order, and the quoted empty argument still counts as a
    // name; "a" and "A" give different keys, so the hash is case sensitive.
    const auto run = tgl("hash a A B abc " + shellQuoted(""));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "DC417FD4\nB4E6D68C\n769B0CE7\n4D5ED6C6\n00000000\n");
}

TEST(TglCommands, BuildDumpSetAndRemove) {
    const auto dir = makeTempDir();
    const auto json = dir / "in.json";
    const auto table = dir / "t.TGL";
    writeFile(json, R"({"entries":[{"name":"A","text":"Hi"},{"name":"B","text":"Yo","sound":"B.wav"}]})");
    // ASSERT stops the test here, so the steps below never run against a table that was not
    // written.
    ASSERT_EQ(tgl("build " + shellQuoted(json) + " " + shellQuoted(table)).status, 0);
    EXPECT_EQ(fs::file_size(table), 80u);

    auto run = tgl("dump --json " + shellQuoted(table));
    EXPECT_EQ(run.status, 0);
    // Dump lists B before A, in the table's key order rather than the input's order, and fills the
    // sound that A left out with its name plus ".wav".
    EXPECT_EQ(run.output,
              R"({"entries":[{"name":"B","text":"Yo","sound":"B.wav"},{"name":"A","text":"Hi","sound":"A.wav"}]})"
              "\n");

    // What dump prints builds the same table again.
    const auto again = dir / "again.json";
    writeFile(again, run.output);
    ASSERT_EQ(tgl("build " + shellQuoted(again) + " " + shellQuoted(dir / "again.TGL")).status, 0);
    // Comparing bytes proves that dump --json output is a full round trip of the table.
    EXPECT_EQ(readFile(dir / "again.TGL"), readFile(table));

    // A blank text or sound given is kept as given; one left out gets the table's default.
    const auto blanks = dir / "blanks.json";
    // C gives a blank text and a blank sound; D gives neither, so it takes the default text " "
    // and a sound named after it.
    writeFile(blanks, R"({"entries":[{"name":"C","text":"","sound":"  "},{"name":"D"}]})");
    ASSERT_EQ(tgl("build " + shellQuoted(blanks) + " " + shellQuoted(dir / "blanks.TGL")).status, 0);
    EXPECT_EQ(tgl("dump --json " + shellQuoted(dir / "blanks.TGL")).output,
              R"({"entries":[{"name":"C","text":"","sound":"  "},{"name":"D","text":" ","sound":"D.wav"}]})"
              "\n");

    // Set on a name the table lacks adds it. The tab in its text is printed by the plain dump as
    // backslash-t, so each row stays three tab-separated fields.
    ASSERT_EQ(tgl("set " + shellQuoted(table) + " Galaxy --text " + shellQuoted("Caf\xC3\xA9\tbar")).status, 0);
    // Names match without regard to case, so "b" changes B and, below, "a" removes A.
    ASSERT_EQ(tgl("set " + shellQuoted(table) + " b --sound new.wav").status, 0);
    ASSERT_EQ(tgl("remove " + shellQuoted(table) + " a").status, 0);
    run = tgl("dump " + shellQuoted(table));
    EXPECT_EQ(run.output, "B\tYo\tnew.wav\nGalaxy\tCaf\xC3\xA9\\tbar\tGalaxy.wav\n"); // hash-key order
}

TEST(TglCommands, ErrorsGoToStderrWithStatus1AndUsageErrorsGive2) {
    const auto dir = makeTempDir();
    const auto table = dir / "t.TGL";
    // The two names differ only in case, so the second entry is refused and the error counts
    // entries from 1.
    writeFile(dir / "dup.json", R"({"entries":[{"name":"Galaxy"},{"name":"GALAXY"}]})");
    writeFile(dir / "bad.json", "{");
    writeFile(dir / "wide.json", R"({"entries":[{"name":"Ship \u4e00"}]})");
    const struct {
        std::string arguments;
        std::string stderrText;
    } cases[] = {
        {"dump " + shellQuoted(dir / "none.TGL"),
         "veltro: TGLFileRep.ReadFile: An error occurred while attempting to read the file.  Error: Couldn't find source file '" +
             (dir / "none.TGL").string() + ".'  Load failed.\n"},
        {"build " + shellQuoted(dir / "dup.json") + " " + shellQuoted(table),
         "veltro: veltro tgl build: Entry 2 of '" + (dir / "dup.json").string() +
             "': the name 'GALAXY' is already in the table (names are compared without regard to case).\n"},
        {"build " + shellQuoted(dir / "wide.json") + " " + shellQuoted(table),
         "veltro: TGLFile.Update: The TGL string 'Ship \xE4\xB8\x80' cannot be written: its name holds a character that "
         "Windows-1252 cannot hold in one byte.  Update failed.\n"},
    };
    // Every case must exit with status 1 and print exactly the expected stderr text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const auto run = tglErrors(c.arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, c.stderrText);
    }
    const auto bad = tglErrors("build " + shellQuoted(dir / "bad.json") + " " + shellQuoted(table));
    EXPECT_EQ(bad.status, 1);
    // Only the prefix is compared, since the JSON parser's own message follows it; a failed build
    // must leave no table behind.
    EXPECT_EQ(bad.output.rfind("veltro: veltro tgl build: The file '" + (dir / "bad.json").string() + "' is not valid JSON: ", 0), 0u);
    EXPECT_FALSE(fs::exists(table));

    writeFile(dir / "one.json", R"({"entries":[{"name":"A"}]})");
    ASSERT_EQ(tgl("build " + shellQuoted(dir / "one.json") + " " + shellQuoted(table)).status, 0);
    // Building onto an existing table fails unless --overwrite is given, as the next call shows.
    const auto exists = tglErrors("build " + shellQuoted(dir / "one.json") + " " + shellQuoted(table));
    EXPECT_EQ(exists.status, 1);
    EXPECT_EQ(exists.output, "veltro: TGLFile.Update: Output file '" + table.string() +
                                 "' already exists and Overwrite parameter is False.  Update failed.\n");
    EXPECT_EQ(tgl("build " + shellQuoted(dir / "one.json") + " " + shellQuoted(table) + " --overwrite").status, 0);
    EXPECT_EQ(tglErrors("remove " + shellQuoted(table) + " Missing").output,
              "veltro: TGLStrings.Remove: There is no TGL string under the key 'Missing' to remove.\n");

    // A table whose folder is missing: the table is named, then the system's reason, on one line.
    const auto nowhere = tglErrors("build " + shellQuoted(dir / "one.json") + " " + shellQuoted(dir / "missing" / "x.tgl"));
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_NE(nowhere.output.find((dir / "missing" / "x.tgl").string()), std::string::npos) << nowhere.output;
    // The expected reason is taken from the system's own message for the path-not-found code, so
    // the test never spells that wording out; the whole report must stay on one line.
    EXPECT_NE(nowhere.output.find("Reason: " + systemReason(veltro::win32::kErrorPathNotFound) + "\n"), std::string::npos) << nowhere.output;
    EXPECT_EQ(nowhere.output.find('\r'), std::string::npos);
    EXPECT_EQ(nowhere.output.rfind("veltro: ", 0), 0u);

    // A missing argument or an unknown subcommand is a usage error, with status 2 instead of 1.
    EXPECT_EQ(tgl("hash").status, 2);
    EXPECT_EQ(tgl("dump").status, 2);
    EXPECT_EQ(tgl("frobnicate").status, 2);
}

/*
 * Exercises packFolder, which turns a folder into a package file, and unpackPackage, which writes
 * a package's targets out into a folder. Each test packs a fresh temporary folder through the
 * fixture. A pack either writes the whole package and reports counts and warnings, or returns
 * refusals and leaves the output file as it was. The expected bytes come from makePackage, so a
 * packed result is compared byte for byte with a package built by hand.
 */
#include "install/source/PackageFolder.h"

#include "install/InstallerTestSupport.h"
#include "install/source/PackageFile.h"
#include "platform/Error.h"
#include "platform/NativePath.h"
#include "support/TestEnvironment.h"
#include "support/TglTables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace fs = std::filesystem;
using namespace veltro::install;
using testing::ElementsAre;
using testing::HasSubstr;
using veltro::test::makePackage;
using veltro::test::makeTempDir;
using veltro::test::readFile;
using veltro::test::shipTableBytes;
using veltro::test::writeFile;

namespace {

// Each test gets its own temporary root, with the source folder inside it and the output beside
// it. The output is never among the packed files unless a test puts it there.
class PackageFolderTest : public testing::Test {
protected:
    fs::path root = makeTempDir("pack");
    fs::path folder = root / "folder";
    fs::path output = root / "out.Veltro";

    void SetUp() override { fs::create_directories(folder); }

    // The default options carry only the header text "Header"; the boolean that may follow it
    // turns on strict mode.
    PackResult pack(const PackOptions& options = {"Header"}) { return packFolder(folder, output, options); }
};

} // namespace

TEST_F(PackageFolderTest, TargetsStandInOneOrderWhateverTheFolderListsFirst) {
    // The files are written unsorted and in mixed letter case, to show that the package order does
    // not follow the folder listing.
    writeFile(folder / "scripts" / "b.py", "b\r\n");
    writeFile(folder / "Scripts2" / "x.py", "x\r\n");
    writeFile(folder / "scripts" / "A.py", "a\r\n");
    writeFile(folder / "ShipTGLs" / "Galaxy.TGL", shipTableBytes("Galaxy", "v1") + "\r\n");
    writeFile(folder / "ShipTGLs" / "Akira.TGL", shipTableBytes("Akira", "v1") + "\r\n");
    writeFile(folder / "zz.txt", "z\r\n");

    // A header written with LF alone comes out with CR LF line ends and one more CR LF at its end.
    const PackResult result = pack({"Made by a test\nsecond line"});
    ASSERT_TRUE(result.packed()) << result.refusals.front();
    // files counts only the ordinary files; the two tables are counted apart.
    EXPECT_EQ(result.files, 4u);
    EXPECT_EQ(result.shipTables, 2u);
    // Ordinary files come first, sorted by path without regard to case (A.py before b.py, scripts
    // before Scripts2). The ship tables follow them. Each file's final CR LF is dropped, since the
    // layout supplies it.
    const std::string expected = makePackage({{"\\scripts\\A.py", "a"},
                                              {"\\scripts\\b.py", "b"},
                                              {"\\Scripts2\\x.py", "x"},
                                              {"\\zz.txt", "z"},
                                              {"\\ShipTGLs\\Akira.TGL", shipTableBytes("Akira", "v1")},
                                              {"\\ShipTGLs\\Galaxy.TGL", shipTableBytes("Galaxy", "v1")}},
                                             "Made by a test\r\nsecond line\r\n");
    EXPECT_EQ(readFile(output), expected);
    EXPECT_EQ(result.bytes, expected.size());
    EXPECT_TRUE(result.warnings.empty());
}

TEST_F(PackageFolderTest, EveryRefusalNamesItsFileAndNothingIsWritten) {
    writeFile(root / "Bad.TGL", "");
    // Bad.TGL is built outside the folder and its bytes reused below; the table has no QBBad
    // entry, which the installer needs to register it.
    veltro::test::writeTglTable(root / "Bad.TGL", {{"Bad", "Bad", ""}, {"Bad Description", "d", ""}});
    struct Case {
        std::string file;  // below the folder, UTF-8
        std::string bytes;
        std::string refusal;
    };
    // Each case expects one refusal starting with its text. The second of the two case-differing
    // names expects none, because the pair yields a single refusal naming both files.
    std::vector<Case> cases = {
        {"scripts/marker.py", "a\r\n===Next File===\r\nb\r\n",
         "scripts\\marker.py: it holds the text \"===Next File===\", which would cut it short."},
        {"scripts/empty.py", "", "scripts\\empty.py: it is empty, and an empty section installs no file."},
        {"scripts/crlf.py", "\r\n", "scripts\\crlf.py: it holds nothing but CR LF, and an empty section installs no file."},
        {"scripts/con.py", "x\r\n", "scripts\\con.py: the installer would refuse it: \"con.py\" is a device name."},
        {"Veltro/installed/x.json", "x\r\n",
         "Veltro\\installed\\x.json: the installer would refuse it: the folder \\Veltro\\ holds the installer's records."},
        {"scripts/a;b.py", "x\r\n", "scripts\\a;b.py: its name holds \";\", which would end the target list."},
        {"scripts/\xE2\x82\xAC\xE4\xB8\xAD.py", "x\r\n",
         "scripts\\\xE2\x82\xAC\xE4\xB8\xAD.py: its name holds a character that Windows-1252 cannot hold."},
        {"data/Galaxy.TGL", shipTableBytes("Galaxy", "v1") + "\r\n",
         "data\\Galaxy.TGL: the installer would refuse it: a ship table must be \\ShipTGLs\\<ship id>.TGL."},
        {"ShipTGLs/Bad.TGL", readFile(root / "Bad.TGL") + "\r\n",
         "ShipTGLs\\Bad.TGL: the installer could not register it: The ship table Bad.TGL lacks its entry \"QBBad\"."},
        {"ShipTGLs/Text.TGL", "not a table\r\n", "ShipTGLs\\Text.TGL: the installer could not register it: "},
        {"scripts/Same.py", "x\r\n", "scripts\\same.py: it names the same game file as scripts\\Same.py"},
        {"scripts/same.py", "y\r\n", ""},
    };
#ifdef _WIN32
    // Windows makes no file named after a device, and one of its folders cannot hold two names
    // that differ only in case: such folders are made on Linux alone.
    std::erase_if(cases, [](const Case& c) {
        return c.file == "scripts/con.py" || c.file == "scripts/Same.py" || c.file == "scripts/same.py";
    });
#endif
    // pathFromUtf8 lets the UTF-8 names, such as the euro and CJK file, be created under their
    // proper spelling.
    for (const Case& c : cases) writeFile(folder / veltro::pathFromUtf8(c.file), c.bytes);
    writeFile(folder / "scripts" / "fine.py", "fine\r\n");
    // An older output must survive a refused pack untouched.
    writeFile(output, "the package made before");

    const PackResult result = pack();
    EXPECT_FALSE(result.packed());
    for (const Case& c : cases) {
        if (c.refusal.empty()) continue;
        // Refusals are counted by prefix, and exactly one may match each case, so no file is
        // refused twice.
        EXPECT_EQ(std::count_if(result.refusals.begin(), result.refusals.end(),
                                [&](const std::string& refusal) { return refusal.starts_with(c.refusal); }),
                  1)
            << c.refusal;
    }
    // No refusals appear beyond the listed ones, so fine.py and the second case-twin raise none.
    EXPECT_EQ(result.refusals.size(),
              static_cast<std::size_t>(std::count_if(cases.begin(), cases.end(), [](const Case& c) { return !c.refusal.empty(); })));
    EXPECT_EQ(readFile(output), "the package made before");
    // The three extra files are Bad.TGL, fine.py and the old output; a leftover temporary package
    // would raise the count.
    EXPECT_EQ(veltro::test::filesBelow(root).size(), cases.size() + 3);  // no temporary file left
}

TEST_F(PackageFolderTest, AFileWithoutItsLineEndIsWarnedAboutOrRefusedWhenStrict) {
    writeFile(folder / "open.txt", "no line end");
    PackResult result = pack();
    ASSERT_TRUE(result.packed());
    // Without strict mode the file is packed as it stands, and the installer adds the line end.
    EXPECT_THAT(result.warnings, ElementsAre("open.txt: it does not end in CR LF; the installer adds one."));
    EXPECT_EQ(readFile(output), makePackage({{"\\open.txt", "no line end"}}, "Header\r\n"));

    fs::remove(output);
    result = pack({"Header", true});
    // Strict mode turns the same finding into a refusal.
    EXPECT_THAT(result.refusals, ElementsAre("open.txt: it does not end in CR LF (the installer would add one)."));
    // The package begun before the refusal is thrown away.
    EXPECT_EQ(veltro::test::filesBelow(root), (std::vector<std::string>{"folder/open.txt"}));
}

TEST_F(PackageFolderTest, TheHeaderHoldsNoEmptyLineAndOnlyWindows1252) {
    writeFile(folder / "a.txt", "a\r\n");
    // An empty line would end the header early, and the header must fit Windows-1252; neither
    // refused pack leaves an output.
    EXPECT_THAT(pack({"one\n\ntwo"}).refusals, ElementsAre("The header holds an empty line, which would end it early."));
    EXPECT_THAT(pack({"\xE4\xB8\xAD"}).refusals, ElementsAre("The header holds a character that Windows-1252 cannot hold."));
    EXPECT_FALSE(fs::exists(output));
    // An empty header: the package begins with the blank line.
    ASSERT_TRUE(pack({""}).packed());
    // An empty header is still one line, so the package opens with two CR LF and then the target
    // list.
    EXPECT_TRUE(readFile(output).starts_with("\r\n\r\n\\a.txt\r\n;\r\n"));
    // Windows-1252 letters become its bytes.
    ASSERT_TRUE(pack({"Caf\xC3\xA9"}).packed());
    EXPECT_TRUE(readFile(output).starts_with("Caf\xE9\r\n\r\n"));
}

TEST_F(PackageFolderTest, APackageInsideTheFolderIsNotPackedIntoItself) {
    writeFile(folder / "a.txt", "a\r\n");
    const fs::path inside = folder / "out.Veltro";
    // Packing twice into the folder gives the same bytes, because the output file inside the
    // folder is never taken as a target.
    ASSERT_TRUE(packFolder(folder, inside, {"H"}).packed());
    const std::string first = readFile(inside);
    ASSERT_TRUE(packFolder(folder, inside, {"H"}).packed());
    EXPECT_EQ(readFile(inside), first);
    EXPECT_EQ(first, makePackage({{"\\a.txt", "a"}}, "H\r\n"));
}

TEST_F(PackageFolderTest, UnpackWritesNothingUnlessEveryTargetIsAllowedAndTheFolderIsEmpty) {
    const fs::path packageFile = root / "p.Veltro";
    // Target lines count from 1; the second and third are bad, and both are named in one error.
    writeFile(packageFile, makePackage({{"\\scripts\\ok.py", "ok"}, {"\\..\\escape.py", "x"}, {"\\scripts\\nul.txt", "x"}}));
    const fs::path into = root / "into";
    try {
        unpackPackage(packageFile.string(), into);
        ADD_FAILURE() << "a hostile package was unpacked";
    } catch (const veltro::Error& e) {
        EXPECT_THAT(e.description(), HasSubstr("Target line 2: The package's target \\..\\escape.py would be refused"));
        EXPECT_THAT(e.description(), HasSubstr("Target line 3: The package's target \\scripts\\nul.txt would be refused"));
    }
    // The refusal comes before anything is made, so not even the destination folder appears.
    EXPECT_FALSE(fs::exists(into));
    EXPECT_FALSE(fs::exists(root / "escape.py"));

    writeFile(packageFile, makePackage({{"\\scripts\\ok.py", "ok"}, {"\\empty.txt", ""}, {"\\ShipTGLs\\G.TGL", "g"}}));
    writeFile(into / "mine.txt", "mine");
    // A destination holding any file refuses the unpack, and its file stays there alone.
    EXPECT_THROW(unpackPackage(packageFile.string(), into), veltro::Error);
    EXPECT_EQ(veltro::test::filesBelow(into), (std::vector<std::string>{"mine.txt"}));

    fs::remove(into / "mine.txt");
    const UnpackResult result = unpackPackage(packageFile.string(), into);
    // The empty section gives a warning and no file, so one ordinary file and one ship table are
    // written.
    EXPECT_EQ(result.files, 1u);
    EXPECT_EQ(result.shipTables, 1u);
    EXPECT_THAT(result.warnings, ElementsAre("Target line 2 (\\empty.txt) has an empty section: the installer writes no file for it."));
    EXPECT_EQ(veltro::test::filesBelow(into), (std::vector<std::string>{"ShipTGLs/G.TGL", "scripts/ok.py"}));
    // Written sections end in CR LF, as the installer writes them.
    EXPECT_EQ(readFile(into / "scripts" / "ok.py"), "ok\r\n");
}

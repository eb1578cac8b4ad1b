/*
 * Checks the package format from both sides. PackageCutter splits a package's text into target
 * paths and their sections, ReadPackageFile loads a package with chunked progress reports, and
 * WriteTextFile writes one installed file. The SafeTarget checks decide which targets the
 * installer refuses. Most tests are tables of cases run in one loop, with each case's name, path
 * or byte streamed into the failure output. The cutter is driven through cutAll, which keeps every
 * section cut before an error, so a case can expect both some cuts and an error text.
 */
#include "install/plan/SafeTarget.h"
#include "install/source/PackageFile.h"

#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/Win32Error.h"
#include "support/SystemText.h"
#include "support/TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace fs = std::filesystem;
using namespace veltro::install;
namespace codepage = veltro::codepage;
using veltro::test::makeTempDir;
using veltro::test::readFile;
using veltro::test::systemReason;
using veltro::test::writeFile;

namespace {

// One section as the cutter gave it; the defaulted equality lets EXPECT_EQ compare whole vectors
// of cuts at once.
struct Cut {
    std::string target;
    // Held as its own string, built from the entry's content, so a Cut can be compared after the
    // cutter is gone.
    std::string content;
    bool operator==(const Cut&) const = default;
};

struct CutResult {
    std::vector<Cut> cuts;
    std::string error;  // empty when the cut completed
};

// Calls next() until it returns nothing, so a package whose third target lacks a section still
// yields the first two cuts beside the error.
CutResult cutAll(std::string_view text) {
    CutResult result;
    PackageCutter cutter(text);
    try {
        while (auto entry = cutter.next()) result.cuts.push_back({entry->targetPath, std::string(entry->content)});
    } catch (const veltro::Error& e) {
        // Only the description is kept, and the cases match it by substring rather than whole.
        result.error = e.description();
    }
    return result;
}

// Each of the 256 byte values once, in order, followed by line-end bytes, to show that section
// content passes through the cutter unchanged.
std::string everyByte() {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    return bytes + "\n\r\r\n\0end";
}

} // namespace

TEST(PackageCutter, CutsPackagesAsTheLayoutSays) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<Cut> cuts;
        std::string error;
    };
    // The marker takes the CR LF before it: "x\r\n" + marker leaves the section "x\r\n", because
    // only the last CR LF belongs to the marker.
    const std::string marker = "\r\n===Next File===\r\n";
    // Byte positions in the error texts count from 1: in "H\r\n\r\n;" the ";" is the sixth byte,
    // and in the glued case the marker begins at the thirteenth.
    const Case cases[] = {
        {"one section", "Ship pack\r\nby me\r\n\r\n\\scripts\\a.py\r\n;\r\nline one" + marker, {{"\\scripts\\a.py", "line one"}}, ""},
        {"empty section", "H\r\n\r\n\\a.txt\r\n;\r\n" + marker, {{"\\a.txt", ""}}, ""},
        {"section ending in an empty line", "H\r\n\r\n\\a.txt\r\n;\r\nx\r\n" + marker, {{"\\a.txt", "x\r\n"}}, ""},
        {"three targets, two markers", "H\r\n\r\n\\a\r\n\\b\r\n\\c\r\n;\r\nA" + marker + "B" + marker + "C",
         {{"\\a", "A"}, {"\\b", "B"}},
         "Target line 3 (\\c) has no section"},
        {"extra sections ignored", "H\r\n\r\n\\a\r\n;\r\nA" + marker + "B" + marker, {{"\\a", "A"}}, ""},
        {"ship tables in both cases", "H\r\n\r\n\\ShipTGLs\\X.TGL\r\n\\ShipTGLs\\X.tgl\r\n;\r\nT" + marker + "t" + marker,
         {{"\\ShipTGLs\\X.TGL", "T"}, {"\\ShipTGLs\\X.tgl", "t"}}, ""},
        {"no blank line: list from the fourth byte", "abc\\a.txt\r\n;\r\nhello" + marker, {{"\\a.txt", "hello"}}, ""},
        {"; in the header", "Head;er\r\n\r\n\\a.txt\r\n;\r\nbody" + marker, {{"\\a.txt", "body"}}, ""},
        {"every byte carried unchanged", "H\r\n\r\n\\bin.dat\r\n;\r\n" + everyByte() + marker, {{"\\bin.dat", everyByte()}}, ""},
        {"Windows-1252 target becomes UTF-8", "H\r\n\r\n\\caf\xE9.txt\r\n;\r\nx" + marker, {{"\\caf\xC3\xA9.txt", "x"}}, ""},
        {"empty package", "", {}, "no \";\" follows the blank line"},
        {"no ; after the blank line", "H\r\n\r\n\\a.txt\r\nx" + marker, {}, "no \";\" follows the blank line"},
        {"empty target list", "H\r\n\r\n;\r\nx" + marker, {}, "target list is empty, or its \";\" (byte 6)"},
        {"marker glued to the section start", "H\r\n\r\n\\a\r\n;\r\n===Next File===\r\n", {},
         "Target line 1 (\\a) has a broken section: its \"===Next File===\" marker at byte 13"},
    };
    // Cuts are compared even for failing cases, so an error after some sections must leave exactly
    // those sections behind.
    for (const Case& c : cases) {
        const CutResult result = cutAll(c.text);
        EXPECT_EQ(result.cuts, c.cuts) << c.name;
        if (c.error.empty()) {
            EXPECT_EQ(result.error, "") << c.name;
        } else {
            EXPECT_THAT(result.error, testing::HasSubstr(c.error)) << c.name;
        }
    }
}

TEST(PackageCutter, MarksShipTablesAndDerivesTheirIds) {
    const std::string text = "H\r\n\r\n\\ShipTGLs\\Galaxy.TGL\r\n\\ShipTGLs\\Galaxy.tgl\r\n;\r\nA\r\n===Next File===\r\nB\r\n===Next File===\r\n";
    PackageCutter cutter(text);
    auto first = cutter.next();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isShipTable);
    EXPECT_EQ(first->shipId, "Galaxy");
    auto second = cutter.next();
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->isShipTable);
    EXPECT_FALSE(cutter.next());
    // targetList gives the text between the blank line and the ";", with each target keeping its
    // CR LF.
    EXPECT_EQ(cutter.targetList(), "\\ShipTGLs\\Galaxy.TGL\r\n\\ShipTGLs\\Galaxy.tgl\r\n");

    // The id joins the rest of the path without separators and drops every .TGL, so Sub\A.TGL.TGL
    // gives SubA.
    EXPECT_EQ(shipIdFromTarget("\\ShipTGLs\\Sub\\A.TGL.TGL"), "SubA");
    EXPECT_EQ(shipIdFromTarget("\\shiptgls\\A.TGL"), "shiptglsA");
}

TEST(ReadPackageFile, ReadsInChunksAndMovesTheBarByTheChunkSizeLessOne) {
    const fs::path dir = makeTempDir("read");
    std::string bytes(25, 'x');
    // 37 is odd, so i * 37 gives each of the 25 positions a different byte, and a chunk read twice
    // or out of order would fail the comparison.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 37);
    writeFile(dir / "p.Veltro", bytes);

    std::vector<std::int64_t> maxima, values;
    ReadProgress progress{[&](std::int64_t m) { maxima.push_back(m); }, [&](std::int64_t v) { values.push_back(v); }};
    EXPECT_EQ(ReadPackageFile((dir / "p.Veltro").string(), 10, &progress), bytes);
    // The first callback hears the file size once, as the bar's maximum.
    EXPECT_EQ(maxima, std::vector<std::int64_t>{25});
    // 1, then +9 per chunk; 28 would pass the maximum after the last (short) chunk.
    EXPECT_EQ(values, (std::vector<std::int64_t>{1, 10, 19}));

    // The default chunk size on a file of two full chunks and a bit.
    const std::string big(2 * kDefaultReadChunkSize + 5, 'y');
    writeFile(dir / "big.Veltro", big);
    values.clear();
    EXPECT_EQ(ReadPackageFile((dir / "big.Veltro").string(), kDefaultReadChunkSize, &progress), big);
    // 262331 is the default chunk size less one. For chunks of full, full and 5 bytes, the step
    // after the last chunk would pass the maximum, so it is not reported.
    EXPECT_EQ(values, (std::vector<std::int64_t>{1, 1 + 262331, 1 + 2 * 262331}));
}

TEST(ReadPackageFile, EmptyOrMissingFilesGiveEmptyTextWithoutTouchingTheBar) {
    const fs::path dir = makeTempDir("read");
    writeFile(dir / "empty.Veltro", "");
    int calls = 0;
    ReadProgress progress{[&](std::int64_t) { ++calls; }, [&](std::int64_t) { ++calls; }};
    EXPECT_EQ(ReadPackageFile((dir / "empty.Veltro").string(), 10, &progress), "");
    EXPECT_EQ(ReadPackageFile((dir / "missing.Veltro").string(), 10, &progress), "");
    // Neither file reaches the callbacks, not even to set the maximum.
    EXPECT_EQ(calls, 0);
    // Reading leaves the empty file in place.
    EXPECT_TRUE(fs::exists(dir / "empty.Veltro"));
}

TEST(WriteTextFile, WritesTheTextAndALineEndOrReportsThePath) {
    const fs::path dir = makeTempDir("write");
    std::vector<std::string> boxes;
    // Each failed write reports through this callback as a critical box titled Veltro Installer;
    // the texts are collected and compared at the end.
    const MessageBoxFn box = [&](const std::string& text, const std::string& title, MessageBoxIcon icon) {
        EXPECT_EQ(title, "Veltro Installer");
        EXPECT_EQ(icon, MessageBoxIcon::Critical);
        boxes.push_back(text);
    };

    // On disk the text gets CR LF appended.
    EXPECT_TRUE(WriteTextFile(dir.string() + "\\new.txt", "hello", box));
    EXPECT_EQ(readFile(dir / "new.txt"), "hello\r\n");
    EXPECT_TRUE(WriteTextFile(dir.string() + "\\NEW.TXT", "again", box));  // existing, matched without case
    EXPECT_EQ(readFile(dir / "new.txt"), "again\r\n");

    // Empty text neither creates nor truncates.
    EXPECT_TRUE(WriteTextFile(dir.string() + "\\none.txt", "", box));
    EXPECT_FALSE(fs::exists(dir / "none.txt"));
    EXPECT_TRUE(WriteTextFile(dir.string() + "\\new.txt", "", box));
    EXPECT_EQ(readFile(dir / "new.txt"), "again\r\n");
    // None of the successful or empty writes above raised a box.
    EXPECT_TRUE(boxes.empty());

    const std::string missingFolder = dir.string() + "\\nowhere\\x.txt";
    // A missing folder fails the write rather than being created, as the last check on nowhere
    // confirms.
    EXPECT_FALSE(WriteTextFile(missingFolder, "x", box));
    writeFile(dir / "locked.txt", "old");
    // Leaving only read permission makes the open fail with access denied, and the old content
    // must survive it.
    fs::permissions(dir / "locked.txt", fs::perms::owner_read | fs::perms::group_read, fs::perm_options::replace);
    EXPECT_FALSE(WriteTextFile(dir.string() + "\\locked.txt", "new", box));
    EXPECT_EQ(readFile(dir / "locked.txt"), "old");
    // The path as the system writes it, and why.
    EXPECT_EQ(boxes, (std::vector<std::string>{
                         "Can't write to File " + (dir / "nowhere" / "x.txt").string() +
                             "!!!  This File is Corrupted or Missing!  Reason: " + systemReason(veltro::win32::kErrorPathNotFound),
                         "Can't write to File " + (dir / "locked.txt").string() +
                             "!!!  This File is Corrupted or Missing!  Reason: " + systemReason(veltro::win32::kErrorAccessDenied)}));
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST(SafeTarget, RefusesEveryWayOutOfTheBaseFolder) {
    struct Case {
        std::string path;
        bool safe;
    };
    // Only paths that start with a backslash pass. "..." and ".. " count as climbing. Device names
    // are refused with any extension or trailing space, while COM10 and console pass. A path
    // ending in a separator or "." names a folder.
    const Case cases[] = {
        {"\\scripts\\Custom\\Ships\\X.py", true},
        {"\\data\\Models\\Ships\\X\\hi.nif", true},
        {"\\.\\readme.txt", true},
        {"\\scripts\\file..name.py", true},
        {"\\console.txt", true},
        {"\\COM10.txt", true},
        {"", false},
        {"scripts\\x.py", false},
        {"\\..\\x.py", false},
        {"\\scripts\\..\\..\\x.py", false},
        {"\\scripts/../../x.py", false},
        {"\\scripts\\...\\x.py", false},
        {"\\scripts\\.. \\x.py", false},
        {"\\C:\\Windows\\x.dll", false},
        {"\\\\server\\share\\x", false},
        {"//server/share/x", false},
        {"\\scripts\\x.py:stream", false},
        {"\\CON", false},
        {"\\scripts\\nul.txt", false},
        {"\\Com1.py", false},
        {"\\lpt9", false},
        {"\\aux .txt", false},
        {"\\scripts\\", false},
        {"\\.", false},
        {"\\scripts\\.", false},
        {"\\scripts/.", false},
        // The records' folder, under any spelling; the name elsewhere is the package's business.
        {"\\Veltro", false},
        {"\\vELTRO\\installed\\x.json", false},
        {"\\.\\Veltro\\backup\\x", false},
        {"/Veltro/kept/x", false},
        {"\\scripts\\Veltro\\x.py", true},
        {"\\Veltro.txt", true},
    };
    for (const Case& c : cases) {
        // A case is safe exactly when no reason comes back.
        EXPECT_EQ(!unsafeTargetReason(c.path).has_value(), c.safe) << c.path;
    }
    // A ship id is checked as one name: empty, "..", a separator or a device name is refused.
    EXPECT_FALSE(unsafeShipIdReason("Galaxy"));
    EXPECT_TRUE(unsafeShipIdReason(""));
    EXPECT_TRUE(unsafeShipIdReason(".."));
    EXPECT_TRUE(unsafeShipIdReason("a/b"));
    EXPECT_TRUE(unsafeShipIdReason("NUL"));
    EXPECT_EQ(*unsafeTargetReason("\\scripts\\..\\x"), "\"..\" climbs out of its folder");
    EXPECT_EQ(*unsafeTargetReason("\\."), "the target path names a folder, not a file");
}

TEST(SafeTarget, RefusesNamesThatNoSystemReadsAsTheyStand) {
    using namespace std::string_literals;
    struct Case {
        std::string path;
        std::string reason;  // as the refusal message shows it
    };
    const std::string longName(256, 'a');
    // Escaped bytes show as \x with two upper-case hex digits. When a name holds several forbidden
    // characters, only the first one is named.
    const Case cases[] = {
        {"\\CON\0.txt"s, "\"CON\\x00.txt\" holds a NUL character"},
        {"\\scripts\\x.py\0.exe"s, "\"x.py\\x00.exe\" holds a NUL character"},
        {"\\scripts\0\\x.py"s, "\"scripts\\x00\" holds a NUL character"},
        {"\\scripts\\x.py.", "\"x.py.\" ends in a dot"},
        {"\\scripts\\x.py ", "\"x.py \" ends in a space"},
        {"\\scripts \\x.py", "\"scripts \" ends in a space"},
        {"\\a<b.py", "\"a<b.py\" holds the character <, which Windows does not allow in names"},
        {"\\a>b.py", "\"a>b.py\" holds the character >, which Windows does not allow in names"},
        {"\\a\"b.py", "\"a\"b.py\" holds the character \", which Windows does not allow in names"},
        {"\\a|b.py", "\"a|b.py\" holds the character |, which Windows does not allow in names"},
        {"\\a?b.py", "\"a?b.py\" holds the character ?, which Windows does not allow in names"},
        {"\\a*?<>|\".py", "\"a*?<>|\".py\" holds the character *, which Windows does not allow in names"},
        {"\\a:b.py", "\"a:b.py\" names a drive or an alternate data stream"},
        {"\\x\x1b[2J.py", "\"x\\x1B[2J.py\" holds a control character"},
        {"\\tab\there.py", "\"tab\\x09here.py\" holds a control character"},
        {"\\del\x7f.py", "\"del\\x7F.py\" holds a control character"},
        {"\\" + longName, "\"" + longName + "\" is longer than 255 characters"},
    };
    for (const Case& c : cases) {
        PackageEntry entry;
        entry.targetPath = c.path;
        const auto reason = refusalReason(entry);
        // printableName keeps the failure output readable when the path holds NUL or escape bytes.
        ASSERT_TRUE(reason.has_value()) << printableName(c.path);
        EXPECT_EQ(*reason, c.reason);
        // The message names the target without a raw control character in it.
        const std::string message = refusalMessage(entry, *reason);
        // Every byte below 0x20 counts, so a tab, escape or NUL in the target must appear escaped
        // in the message.
        EXPECT_TRUE(std::none_of(message.begin(), message.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x20; }))
            << message;
    }
    // The five bytes Windows-1252 leaves undefined, as the cut hands them on.
    for (const char byte : {'\x81', '\x8D', '\x8F', '\x90', '\x9D'}) {
        // The bytes go through bytesToUtf8, so the check meets them in the form the cut hands on.
        const std::string path = codepage::bytesToUtf8("\\a"s + byte + ".py");
        const auto reason = unsafeTargetReason(path);
        ASSERT_TRUE(reason.has_value()) << static_cast<int>(static_cast<unsigned char>(byte));
        EXPECT_THAT(*reason, testing::EndsWith(" holds a character the Windows-1252 code page does not define"));
    }
    // Still fine: a 255-character name, a name of defined high characters, dots and spaces inside.
    EXPECT_FALSE(unsafeTargetReason("\\" + std::string(255, 'a')));
    // 0x80, 0xE9 and 0x9C are defined in Windows-1252, so this name passes.
    EXPECT_FALSE(unsafeTargetReason(codepage::bytesToUtf8("\\\x80\xE9\x9C.py")));
    EXPECT_FALSE(unsafeTargetReason("\\my ship. v2\\x.py"));
}

TEST(SafeTarget, ShipTablesMustLandInTheShipTGLsFolderUnderTheirOwnId) {
    struct Case {
        std::string target;
        bool refused;
    };
    const Case cases[] = {
        {"\\ShipTGLs\\Galaxy.TGL", false},
        {"\\ShipTGLs\\Galaxy.tgl", false},  // an ordinary file for the game folder
        {"\\Gfx\\Galaxy.TGL", true},
        {"\\ShipTGLs\\..\\Galaxy.TGL", true},
        {"\\ShipTGLs\\Sub\\Galaxy.TGL", true},
        {"\\ShipTGLs\\NUL.TGL", true},
        {"\\ShipTGLs\\a/..\\..\\b.TGL", true},
    };
    for (const Case& c : cases) {
        PackageEntry entry;
        entry.targetPath = c.target;
        // The entry is built from the path, as the cutter builds it. A .TGL table outside
        // \ShipTGLs\, or in a subfolder of it, is therefore refused.
        entry.isShipTable = isShipTableTarget(c.target);
        entry.shipId = shipIdFromTarget(c.target);
        EXPECT_EQ(refusalReason(entry).has_value(), c.refused) << c.target;
    }
    PackageEntry entry;
    entry.targetPath = "\\..\\evil.py";
    // refusalMessage wraps the reason with the target and a closing full stop.
    EXPECT_EQ(refusalMessage(entry, *refusalReason(entry)),
              "The package's target \\..\\evil.py was refused and not installed: \"..\" climbs out of its folder.");
}

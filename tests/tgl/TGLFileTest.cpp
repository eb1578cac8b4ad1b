/*
 * Tests reading and writing string tables through TGLFile and TGLFileRep. Most tests build the
 * expected bytes with tglFile over entries put inHashOrder, write them to a temporary folder, and
 * compare what Load and Update produce byte for byte. ReadBytes and WriteBytes repeat the same
 * checks in memory, so the file path and the memory path are held to one result. Failure tests
 * check each Error's source, description and number, and check that the collection, the target
 * file and the folder listing stay as they were.
 */
#include "tgl/TGLFile.h"
#include "tgl/TGLFileRep.h"

#include "TglFixtures.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/Win32Error.h"
#include "support/SystemText.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

using veltro::Error;
using veltro::test::errorOf;
using veltro::test::namesOf;
using veltro::test::inHashOrder;
using veltro::test::makeTempDir;
using veltro::test::readFile;
using veltro::test::systemText;
using veltro::test::tglFile;
using veltro::test::TglEntry;
using veltro::test::writeFile;
using veltro::tgl::TGLFile;
using veltro::tgl::TGLFileRep;
using veltro::tgl::TGLStrings;
namespace fs = std::filesystem;

namespace {

// Names are sorted so the listing compares the same on every system; tests use it to show Update
// leaves no temporary file beside the target.
std::vector<std::string> folderListing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(dir)) names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The explicit length of 80 keeps the zero bytes inside the literal; this is the file Update
// writes for entries B ("Yo", "B.wav") and A ("Hi", no sound).
const std::string kWorkedExample = std::string(
    "\x01\x17\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x02\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x02\x00\x00\x00\x03\x00\x00\x00\x06\x00\x00\x00"
    "\x04\x00\x00\x00\x42\x00\x41\x00"
    "\x06\x00\x00\x00\x59\x00\x6F\x00\x00\x00\x48\x00\x69\x00\x00\x00"
    "\x0C\x00\x00\x00\x42\x2E\x77\x61\x76\x00\x41\x2E\x77\x61\x76\x00",
    80);

// A table like a real ship table: name, description and quick-battle entry per ship.
std::vector<TglEntry> shipEntries() {
    // Covers an empty text and sound, a text with a character past Latin-1, and a name and sound
    // given as single-byte code-page bytes that decode to é and €, as the round-trip lookup shows.
    return {
        {"Galaxy", u"Galaxy", "sfx/Ships/Galaxy.wav"},
        {"Galaxy Description", u"The Galaxy class \u2014 flagship of the fleet.", "Galaxy Description.wav"},
        {"QBGalaxy", u"Galaxy", "sfx/QuickBattle/Galaxy.mp3"},
        {"Sovereign", u"", ""},
        {"Caf\xE9 \x80", u"Caf\u00E9 \u20AC", "caf\xE9.wav"},
    };
}

// What the table would be, written in memory.
std::string bytesOf(const TGLStrings& strings) {
    std::string bytes;
    // WriteBytes hands the table over in pieces; appending each one in turn gives the whole file
    // without touching disk.
    TGLFileRep().WriteBytes(strings, [&](std::string_view piece) { bytes.append(piece); });
    return bytes;
}

} // namespace

TEST(TGLFile, WritesTheTwoEntryExampleByteForByte) {
    const auto dir = makeTempDir();
    // Adding A first or second must give the same bytes, since the file order follows the hash
    // keys, not the collection.
    for (bool aFirst : {true, false}) {
        TGLFile file;
        if (aFirst) file.Strings().Add(u"A", u"Hi", u"");
        file.Strings().Add(u"B", u"Yo", u"B.wav");
        if (!aFirst) file.Strings().Add(u"A", u"Hi", u"");
        const auto out = dir / (aFirst ? "ab.tgl" : "ba.tgl");
        // Overwrite false is accepted here because each run writes to a new name of its own.
        file.Update(out.string(), false);
        EXPECT_EQ(readFile(out), kWorkedExample);
        // The collection keeps its own order whatever order the file has.
        EXPECT_EQ(file.Strings().Item(1)->Name, aFirst ? u"A" : u"B");
    }
    // Exactly the two outputs exist, so no temporary file was left behind.
    EXPECT_EQ(folderListing(dir), (std::vector<std::string>{"ab.tgl", "ba.tgl"}));
}

TEST(TGLFile, LoadsEntriesInFileOrder) {
    const auto path = makeTempDir() / "x.tgl";
    writeFile(path, kWorkedExample);
    TGLFile file;
    // SetFilename drops the spaces around the path, so Load opens the real file.
    file.SetFilename("  " + path.string() + " ");
    EXPECT_EQ(file.Filename(), path.string());
    file.Load();
    ASSERT_EQ(file.Strings().Count(), 2);
    // B comes before A because its hash key 769B0CE7 is below A's B4E6D68C.
    EXPECT_EQ(namesOf(file.Strings()), (std::vector<std::u16string>{u"B", u"A"}));
    // Lookup ignores case: "a" finds the entry named "A".
    EXPECT_EQ(file.Strings().Lookup(u"a")->Data, u"Hi");
    // A was written with an empty sound yet reads back "A.wav": an empty sound name is written as
    // the entry's name plus ".wav".
    EXPECT_EQ(file.Strings().Lookup(u"A")->MediaFilename, u"A.wav");
    // After Load, Item(1) is the first entry in file order, B with "Yo".
    EXPECT_EQ(file.Strings().Item(1)->Data, u"Yo");
}

TEST(TGLFile, ReadsATablesBytesInMemoryAsItReadsTheFile) {
    const auto path = makeTempDir() / "Ships.TGL";
    const std::string original = tglFile(inHashOrder(shipEntries()));
    writeFile(path, original);
    TGLFile file;
    file.SetFilename(path.string());
    file.Load();
    // ReadBytes parses the same bytes from memory; its names and its rewritten bytes must match
    // the file's.
    const TGLStrings inMemory = TGLFileRep().ReadBytes(original, "Ships.TGL");
    EXPECT_EQ(namesOf(inMemory), namesOf(file.Strings()));
    EXPECT_EQ(bytesOf(inMemory), original);
    // Bytes past the table (the line end a package section leaves) are ignored alike.
    EXPECT_EQ(bytesOf(TGLFileRep().ReadBytes(original + "\r\n", "Ships.TGL")), original);
    // A table cut after its signature reads its version as zeros, as from a file.
    EXPECT_EQ(errorOf([] { TGLFileRep().ReadBytes("\x01\x17", "Scout.TGL"); }).description(),
              "An error occurred while attempting to read the file.  Error: Wrong file version.  The file version is "
              "0.0 - expected version 1.0.");
}

TEST(TGLFile, RoundTripsByteForByteAndIgnoresAddOrder) {
    const auto dir = makeTempDir();
    const std::string original = tglFile(inHashOrder(shipEntries()));
    const auto path = dir / "Ships.TGL";
    writeFile(path, original);

    TGLFile file;
    file.SetFilename(path.string());
    file.Load();
    EXPECT_EQ(file.Strings().Lookup(u"sovereign")->Data, u""); // an empty text stays empty
    // Lookup folds case beyond ASCII: É finds é.
    EXPECT_EQ(file.Strings().Lookup(u"CAF\u00C9 \u20AC")->Data, u"Caf\u00E9 \u20AC");
    // Rewriting over the file the table came from must reproduce that file exactly.
    file.Update(path.string(), true);
    EXPECT_EQ(readFile(path), original);
    EXPECT_EQ(bytesOf(file.Strings()), original);

    // The same entries added in reverse order give the same file.
    TGLFile reversed;
    const auto entries = shipEntries();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const auto name = veltro::codepage::decode(it->name);
        // Add takes a placeholder text and sound, and then the fields are set directly on the
        // returned entry; the text is already UTF-16, while the name and sound are decoded.
        auto entry = reversed.Strings().Add(name, u"x", u"x");
        entry->Data = it->text;
        entry->MediaFilename = veltro::codepage::decode(it->sound);
    }
    reversed.Update((dir / "reversed.TGL").string(), false);
    // The reverse add order yields the loaded file's bytes, since entries are ordered by key on
    // writing.
    EXPECT_EQ(readFile(dir / "reversed.TGL"), original);
    EXPECT_EQ(folderListing(dir), (std::vector<std::string>{"Ships.TGL", "reversed.TGL"}));
}

TEST(TGLFile, BigTablesRoundTripAndLoadedEntriesOutliveTheirTable) {
    // Far more than the reader takes in one piece, with a name and a text each longer than that.
    std::vector<TglEntry> entries;
    // 3000 ships with texts of i % 300 é characters (0 to 299), then one 300004-character name and
    // one text of 200000 € characters with a 300000-character sound.
    for (int i = 0; i < 3000; ++i) {
        entries.push_back({"Ship" + std::to_string(i), std::u16string(static_cast<std::size_t>(i % 300), u'\u00E9'),
                           "sfx/Ship" + std::to_string(i) + ".wav"});
    }
    entries.push_back({"Long" + std::string(300000, 'n'), u"short", "long.wav"});
    entries.push_back({"LongText", std::u16string(200000, u'\u20AC'), std::string(300000, 's')});
    const std::string original = tglFile(inHashOrder(entries));
    const auto dir = makeTempDir();
    const auto path = dir / "Big.TGL";
    writeFile(path, original);

    veltro::tgl::TGLStringRef kept;
    {
        TGLFile file;
        file.SetFilename(path.string());
        file.Load();
        ASSERT_EQ(file.Strings().Count(), 3002);
        for (int i = 0; i < 3000; i += 7) {
            // Upper-case SHIP checks the case-insensitive lookup across the whole table: every
            // seventh ship, 429 lookups from 0 to 2996.
            const auto entry = file.Strings().Lookup(u"SHIP" + veltro::codepage::decode(std::to_string(i)));
            ASSERT_NE(entry, nullptr) << i;
            EXPECT_EQ(entry->Data.size(), static_cast<std::size_t>(i % 300));
        }
        // Update runs before the change below, so the file still matches the original bytes.
        file.Update(path.string(), true);
        EXPECT_EQ(readFile(path), original);
        // kept holds the entry past the end of the block that owns file.
        kept = file.Strings().Lookup(u"longtext");
        kept->Data = u"changed after loading";
    }
    // The table is gone; the entry handed out is whole, and so are copies and moves of it.
    EXPECT_EQ(kept->Data, u"changed after loading");
    EXPECT_EQ(kept->MediaFilename.size(), 300000u);
    // The copy keeps its own text; the move leaves *kept moved-from before reset drops the handle.
    veltro::tgl::TGLString copy = *kept;
    veltro::tgl::TGLString moved = std::move(*kept);
    kept.reset();
    EXPECT_EQ(copy.Name, u"LongText");
    EXPECT_EQ(moved.Data, u"changed after loading");

    // Cut short far beyond the first piece.
    writeFile(path, original.substr(0, original.size() - 10));
    TGLFile cut;
    cut.SetFilename(path.string());
    EXPECT_EQ(errorOf([&] { cut.Load(); }).description(),
              "An error occurred while attempting to read the file.  Error: The file is cut short: it ends inside "
              "the sound file name of entry 3002 of 3002.");
}

TEST(TGLFile, ReadsTextsByTheirTerminatorsAlone) {
    std::string bytes = tglFile(inHashOrder(shipEntries()));
    // Scramble every offset record and the three block lengths.
    for (std::size_t at = 16; at < 16 + 12 * 5; ++at) bytes[at] = static_cast<char>(0x7F);
    const auto path = makeTempDir() / "odd.tgl";
    writeFile(path, bytes + "trailing bytes are ignored");
    TGLFile file;
    file.SetFilename(path.string());
    file.Load();
    EXPECT_EQ(file.Strings().Count(), 5);
    EXPECT_EQ(file.Strings().Lookup(u"QBGalaxy")->MediaFilename, u"sfx/QuickBattle/Galaxy.mp3");
}

TEST(TGLFile, EveryLoadFailureKeepsTheEntriesAndNamesItsCause) {
    const auto dir = makeTempDir();
    const std::string two = tglFile(inHashOrder({{"Galaxy", u"G", "g.wav"}, {"Nebula", u"N", "n.wav"}}));
    std::string hugeCount;
    // Twenty bytes: four longs and four zero bytes, with a claimed count of 2147483647 that no
    // 20-byte file can hold.
    veltro::test::putLong(hugeCount, 5889);
    veltro::test::putLong(hugeCount, 1);
    veltro::test::putLong(hugeCount, 0);
    veltro::test::putLong(hugeCount, 2147483647);
    hugeCount.append(4, '\0');
    // Two 40-character names; the cut at 16 + 24 + 4 + 50 passes the header, two 12-byte offset
    // records and a length, then the 41-byte first name, and ends inside the second name.
    const std::string longNames = tglFile(
        {{std::string(40, 'a'), u"", ""}, {std::string(40, 'b'), u"", ""}});
    std::string badSignature = two;
    // Changing the first byte breaks the signature.
    badSignature[0] = 0x02;
    // The start of the text block: the size minus the sound block (a length and two 6-byte names
    // such as "g.wav" with its terminator) and minus the text block (a length and two 4-byte
    // UTF-16 texts); three bytes past it, the reader reports entry 1's text.
    const std::size_t textsStart = two.size() - (4 + 6 + 6) - (4 + 4 + 4);

    const std::string prefix = "An error occurred while attempting to read the file.  Error: ";
    const std::string offsets = "An error occurred while reading in the file offset blocks!  Error: ";
    const struct {
        const char* label;
        std::optional<std::string> bytes; // nothing: no file at all
        std::string description;
    } cases[] = {
        {"missing", std::nullopt, "Couldn't find source file '" + (dir / "missing").string() + ".'  Load failed."},
        {"empty", std::string(), "The file does not appear to be a valid TGL file!"},
        {"signature", badSignature, "The file does not appear to be a valid TGL file!"},
        {"v1.1", tglFile({{"A", u"", ""}}, 1, 1), "Wrong file version.  The file version is 1.1 - expected version 1.0."},
        {"v2.0", tglFile({{"A", u"", ""}}, 2, 0), "Wrong file version.  The file version is 2.0 - expected version 1.0."},
        {"v-1.0", tglFile({{"A", u"", ""}}, -1, 0), "Wrong file version.  The file version is -1.0 - expected version 1.0."},
        {"count0", tglFile({}), offsets + "The entry count 0 is below 1, so there are no offset records to hold."},
        {"countHuge", hugeCount,
         offsets + "The file is cut short: its 20 bytes cannot hold the 2147483647 entries it claims, which need at "
                   "least 34359738380 bytes."},
        {"repeat", tglFile({{"Galaxy", u"", ""}, {"GALAXY", u"", ""}}),
         "The name of entry 2, 'GALAXY', repeats the name of an earlier entry (names are compared without regard to case)."},
        {"cutLastByte", two.substr(0, two.size() - 1),
         "The file is cut short: it ends inside the sound file name of entry 2 of 2."},
        {"cutInTexts", two.substr(0, textsStart + 3), "The file is cut short: it ends inside the text of entry 1 of 2."},
        {"cutInNames", longNames.substr(0, 16 + 24 + 4 + 50),
         "The file is cut short: it ends inside the name of entry 2 of 2.  The TGL string's Name parameter cannot "
         "be blank.  Add failed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The "missing" case reads a path that is never written; every other case writes its bytes
        // under its label.
        const auto path = dir / (c.bytes ? c.label : "missing");
        if (c.bytes) writeFile(path, *c.bytes);
        TGLFile file;
        // An entry held before Load must survive every failure, as checked below.
        file.Strings().Add(u"Kept", u"", u"");
        file.SetFilename(path.string());
        const Error e = errorOf([&] { file.Load(); });
        EXPECT_EQ(e.source(), "TGLFileRep.ReadFile");
        EXPECT_EQ(e.description(), prefix + c.description);
        // Every failure carries the same error number.
        EXPECT_EQ(e.number(), 0x80040000u);
        EXPECT_EQ(namesOf(file.Strings()), (std::vector<std::u16string>{u"Kept"}));
        EXPECT_EQ(fs::exists(path), c.bytes.has_value()); // a read creates nothing
        if (c.bytes) {
            // The same bytes read in memory fail alike.
            const Error fromMemory = errorOf([&] { TGLFileRep().ReadBytes(*c.bytes, c.label); });
            EXPECT_EQ(fromMemory.source(), "TGLFileRep.ReadFile");
            EXPECT_EQ(fromMemory.description(), prefix + c.description);
        }
    }

    TGLFile unnamed;
    // A name of spaces trims to nothing, which Load reports as no source name.
    unnamed.SetFilename("   ");
    EXPECT_EQ(errorOf([&] { unnamed.Load(); }).description(), prefix + "No source filename specified.  Load failed.");

    // A pattern that matches an existing table is no file to read, and reading creates nothing.
    TGLFile pattern;
    // "v2*" would match the v2.0 file written in the loop; Load still fails, so the pattern does
    // not pick that file.
    pattern.SetFilename((dir / "v2*").string());
    EXPECT_THROW(pattern.Load(), Error);
    EXPECT_FALSE(fs::exists(dir / "v2*"));

    TGLFileRep rep;
    // A failed ReadFile leaves both version fields at 0, clearing the 7 set here although the file
    // it read says 2.0.
    rep.MajorVersion = 7;
    EXPECT_THROW(rep.ReadFile((dir / "v2.0").string()), Error);
    EXPECT_EQ(rep.MajorVersion, 0);
    EXPECT_EQ(rep.MinorVersion, 0);
}

TEST(TGLFile, KeepsABlankNamedEntryTheFileReallyHolds) {
    // Real modded tables hold an entry with an empty name (key 00000000, so it comes first).
    const auto dir = makeTempDir();
    // The empty name hashes to 00000000, as the hasher test shows, so it comes first whatever the
    // other keys are.
    const std::string original =
        tglFile(inHashOrder({{"", u" ", ".wav"}, {"Galaxy", u"Galaxy", "Galaxy.wav"}, {"   ", u"spaces", "s.wav"}}));
    const auto path = dir / "Ships.TGL";
    writeFile(path, original);

    TGLFile file;
    file.SetFilename(path.string());
    file.Load();
    ASSERT_EQ(file.Strings().Count(), 3);
    EXPECT_EQ(file.Strings().Item(1)->Name, u"");
    EXPECT_EQ(file.Strings().Item(1)->MediaFilename, u".wav");
    // Lookup with an empty name finds that entry, the same object Item(1) returns.
    EXPECT_EQ(file.Strings().Lookup(u""), file.Strings().Item(1));
    file.Update(path.string(), true);
    EXPECT_EQ(readFile(path), original);

    // Adding a ship keeps the blank entry as it was; Add itself still refuses blank names.
    file.Strings().Add(u"Akira", u"Akira", u"");
    EXPECT_THROW(file.Strings().Add(u"", u"x", u""), Error);
    // Writing again keeps the blank entry and writes Akira's empty sound as "Akira.wav".
    file.Update(path.string(), true);
    EXPECT_EQ(readFile(path),
              tglFile(inHashOrder({{"", u" ", ".wav"}, {"Galaxy", u"Galaxy", "Galaxy.wav"}, {"   ", u"spaces", "s.wav"},
                                   {"Akira", u"Akira", "Akira.wav"}})));

    // The same file one byte short is cut short, not a table with an empty last sound name.
    writeFile(path, original.substr(0, original.size() - 1));
    const Error e = errorOf([&] { file.Load(); });
    EXPECT_EQ(e.description(), "An error occurred while attempting to read the file.  Error: The file is cut short: it "
                               "ends inside the sound file name of entry 3 of 3.");
    // The failed Load leaves the four entries held before it, Akira included.
    EXPECT_EQ(file.Strings().Count(), 4);
}

TEST(TGLFile, EveryUpdateFailureLeavesTheTargetAsItWas) {
    const auto dir = makeTempDir();
    const auto target = dir / "Ships.TGL";
    const std::string old = "old table, not to be touched";

    // ShipLWKN and ShipSLGA share the hash key 996899F4, so writing this table must fail.
    const auto collision = [] {
        auto strings = std::make_unique<TGLFile>();
        strings->Strings().Add(u"Galaxy", u"", u"");
        strings->Strings().Add(u"ShipLWKN", u"", u"");
        strings->Strings().Add(u"ShipSLGA", u"", u"");
        return strings;
    };
    // A placeholder passes through Add and then has its fields replaced, so these values reach
    // Update's own checks without going through Add.
    const auto withEntry = [](std::u16string name, std::u16string text, std::u16string sound) {
        auto file = std::make_unique<TGLFile>();
        file->Strings().Add(u"Galaxy", u"", u"");
        auto entry = file->Strings().Add(u"Placeholder", u"", u"");
        entry->Name = std::move(name);
        entry->Data = std::move(text);
        entry->MediaFilename = std::move(sound);
        return file;
    };
    const auto oneEntry = [] {
        auto file = std::make_unique<TGLFile>();
        file->Strings().Add(u"Galaxy", u"", u"");
        return file;
    };
    // The three long-text cases have nine units each, with the zero at unit 0, 5 and 8; the middle
    // case starts with U+0100.
    const struct {
        const char* label;
        std::function<std::unique_ptr<TGLFile>()> make;
        std::string output;
        bool overwrite;
        const char* source;
        std::string description;
    } cases[] = {
        {"blank output", oneEntry, "  ", true, "TGLFile.Update", "No output filename specified!  Update failed."},
        {"empty", [] { return std::make_unique<TGLFile>(); }, target.string(), true, "TGLFile.Update",
         "There are no TGL strings in the Strings() collection!  Update failed."},
        {"exists", oneEntry, target.string(), false, "TGLFile.Update",
         "Output file '" + target.string() + "' already exists and Overwrite parameter is False.  Update failed."},
        {"hash clash", collision, target.string(), true, "TGLFileRep.Write_SortString",
         "An error occurred in while hashing the strings.  Error: The hash key 996899F4 of 'ShipSLGA' is already "
         "taken by 'ShipLWKN'; two entries of one table cannot share a key."},
        {"name not 1252", [&] { return withEntry(u"Ship \u4E00", u"", u"a.wav"); }, target.string(), true,
         "TGLFile.Update",
         "The TGL string 'Ship \xE4\xB8\x80' cannot be written: its name holds a character that Windows-1252 cannot "
         "hold in one byte.  Update failed."},
        {"sound not 1252", [&] { return withEntry(u"Akira", u"", u"\u0141.wav"); }, target.string(), true,
         "TGLFile.Update",
         "The TGL string 'Akira' cannot be written: its sound file name '\xC5\x81.wav' holds a character that "
         "Windows-1252 cannot hold in one byte.  Update failed."},
        {"zero in text", [&] { return withEntry(u"Akira", std::u16string(u"a\0b", 3), u"a.wav"); }, target.string(),
         true, "TGLFile.Update", "The TGL string 'Akira' cannot be written: its text holds a zero character.  Update failed."},
        // Long texts are scanned several units at a time: a zero at the start, the middle and the tail.
        {"zero opens long text", [&] { return withEntry(u"Akira", std::u16string(u"\0bcdefghi", 9), u"a.wav"); },
         target.string(), true, "TGLFile.Update",
         "The TGL string 'Akira' cannot be written: its text holds a zero character.  Update failed."},
        {"zero inside long text", [&] { return withEntry(u"Akira", std::u16string(u"\u0100bcde\0ghi", 9), u"a.wav"); },
         target.string(), true, "TGLFile.Update",
         "The TGL string 'Akira' cannot be written: its text holds a zero character.  Update failed."},
        {"zero ends long text", [&] { return withEntry(u"Akira", std::u16string(u"abcdefgh\0", 9), u"a.wav"); },
         target.string(), true, "TGLFile.Update",
         "The TGL string 'Akira' cannot be written: its text holds a zero character.  Update failed."},
        {"names repeat", [&] { return withEntry(u"GALAXY", u"", u"a.wav"); }, target.string(), true, "TGLFile.Update",
         "The TGL string 'Galaxy' cannot be written: its name repeats 'GALAXY' without regard to case.  "
         "Update failed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The target is reset before each case, so every check below compares against the same old
        // text.
        writeFile(target, old);
        auto file = c.make();
        const auto countBefore = file->Strings().Count();
        const Error e = errorOf([&] { file->Update(c.output, c.overwrite); });
        EXPECT_EQ(e.source(), c.source);
        EXPECT_EQ(e.description(), c.description);
        // Whatever failed, the target keeps its old content and no temporary file stays in the
        // folder.
        EXPECT_EQ(readFile(target), old);
        EXPECT_EQ(file->Strings().Count(), countBefore);
        EXPECT_EQ(folderListing(dir), (std::vector<std::string>{"Ships.TGL"}));
        // Written in memory, a table's own faults are refused alike.
        if (c.source != std::string("TGLFile.Update") || c.description.find("TGL string") != std::string::npos ||
            file->Strings().Count() == 0) {
            const Error inMemory = errorOf([&] { bytesOf(file->Strings()); });
            EXPECT_EQ(inMemory.source(), c.source);
            EXPECT_EQ(inMemory.description(), c.description);
        }
    }

    TGLFileRep rep;
    // Passing no collection at all is refused with its own message.
    const Error null = errorOf([&] { rep.WriteFile(target.string(), nullptr, true); });
    EXPECT_EQ(null.description(), "Invalid parameter.  Parameter 'Strings' is Null.  Update failed.");

    // Without Overwrite a new name is fine; with it a longer old file leaves no tail behind.
    auto file = oneEntry();
    file->Update((dir / "new.TGL").string(), false);
    // 4096 bytes is far longer than the one-entry table, so any leftover tail would show in the
    // comparison.
    writeFile(target, std::string(4096, 'x'));
    file->Update(target.string(), true);
    EXPECT_EQ(readFile(target), readFile(dir / "new.TGL"));
}

TEST(TGLFile, AFailedWriteLeavesTheOldTableWhole) {
    const auto dir = makeTempDir();
    const auto target = dir / "Ships.TGL";
    const std::string old = tglFile(inHashOrder(shipEntries()));
    writeFile(target, old);
    TGLFile file;
    // A 20000-unit text makes the file far larger than the 1 KiB limit below.
    file.Strings().Add(u"Galaxy", std::u16string(20000, u'x'), u"");

    // Files may not grow past 1 KiB while the update runs: the write fails with EFBIG.
    Error e("", "");
    veltro::test::withFileSizeLimit(1024, [&] { e = errorOf([&] { file.Update(target.string(), true); }); });

    // Update writes to a temporary file in the target's folder and copies it over the target; here
    // the copy fails, and the message starts with that temporary file's path in dir.
    EXPECT_EQ(e.source(), "helper_CopyFile");
    EXPECT_EQ(e.description().rfind("Failed to copy file '" + (dir / "").string(), 0), 0u) << e.description();
    EXPECT_NE(e.description().find("' to '" + target.string() + "'\r\nReason: "), std::string::npos) << e.description();
    EXPECT_EQ(readFile(target), old);
    EXPECT_EQ(folderListing(dir), (std::vector<std::string>{"Ships.TGL"}));

    // A read-only table is not replaced, even by root.
    fs::permissions(target, fs::perms::owner_read, fs::perm_options::replace);
    // The copy onto the read-only target fails with access denied, and the old bytes remain.
    const Error readOnly = errorOf([&] { file.Update(target.string(), true); });
    EXPECT_EQ(readOnly.source(), "helper_CopyFile");
    EXPECT_EQ(readOnly.description(), "Failed to copy file to '" + target.string() + "'\r\nReason: " + systemText(veltro::win32::kErrorAccessDenied));
    EXPECT_EQ(readFile(target), old);

    // A folder that does not exist gives the temporary file's error.
    const Error noFolder = errorOf([&] { file.Update((dir / "missing" / "x.TGL").string(), true); });
    // Without the folder no temporary file can be made, so the failure comes before any copy.
    EXPECT_EQ(noFolder.source(), "helper_GetTempFileName");
    EXPECT_EQ(noFolder.description(), systemText(veltro::win32::kErrorPathNotFound));
}

TEST(TGLFile, OrderMatchesTheExchangeSortOnRandomKeys) {
    // The exchange sort the table order is defined by, run literally.
    const auto exchangeSort = [](std::vector<std::uint32_t> keys) {
        for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
            for (std::size_t j = i; j < keys.size(); ++j) {
                if (keys[i] > keys[j]) std::swap(keys[i], keys[j]);
            }
        }
        return keys;
    };
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        // Sizes run from 0 to 59, so empty and one-key inputs can occur.
        const std::size_t n = random() % 60;
        // Every third round, 67 of the 200, draws keys below 8, which forces repeats once n
        // exceeds 8.
        const std::uint32_t range = round % 3 == 0 ? 8 : 0xFFFFFFFFu; // small ranges repeat keys
        std::vector<std::pair<std::uint32_t, std::uint32_t>> keyed;
        std::vector<std::uint32_t> keys;
        for (std::size_t i = 0; i < n; ++i) {
            // The full range uses mt19937's 32-bit output directly.
            const std::uint32_t key = range == 0xFFFFFFFFu ? static_cast<std::uint32_t>(random()) : random() % range;
            keyed.emplace_back(key, static_cast<std::uint32_t>(i));
            keys.push_back(key);
        }
        TGLFileRep::SortByHashKey(keyed);
        std::vector<std::uint32_t> sorted;
        for (const auto& [key, index] : keyed) sorted.push_back(key);
        // Only the key sequence is compared; where equal keys land among the indexes is not
        // checked.
        ASSERT_EQ(sorted, exchangeSort(keys)) << "round " << round;
    }
}

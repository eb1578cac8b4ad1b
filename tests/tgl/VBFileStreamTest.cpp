/*
 * Tests VBFileStream, a file stream with positions starting at 1. It reads and writes
 * little-endian numbers, raw bytes and texts, either as Windows-1252 single bytes (type 0) or as
 * two-byte units (type 1). The stream is opened on a file or, through OpenBytes, on a byte buffer,
 * then read or written, optionally at a given position. Reads past the end return zero or a
 * shortened text and set ReadBeyondEnd. Writes to a read-only file or a buffer, calls on an
 * unopened stream and blank filenames raise Error. Destroying a stream closes its file and frees
 * its file number.
 */
#include "tgl/VBFileStream.h"

#include "TglFixtures.h"
#include "platform/Error.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

using veltro::Error;
using veltro::tgl::VBFileStream;
using veltro::test::errorOf;
using veltro::test::makeTempDir;
using veltro::test::readFile;
using veltro::test::writeFile;
namespace fs = std::filesystem;

TEST(VBFileStream, WriteStringBytes) {
    // Each case gives the text, its type, whether a terminator follows, and the exact bytes
    // expected. The terminator is one byte for type 0 and two bytes for type 1.
    const struct {
        std::u16string text;
        std::int32_t type;
        bool includeNull;
        std::string bytes;
    } cases[] = {
        {u"Ab", 0, true, std::string("Ab\0", 3)},
        {u"Ab", 1, true, std::string("A\0b\0\0\0", 6)},
        {u"Ab", 0, false, "Ab"},
        {u"Ab", 1, false, std::string("A\0b\0", 4)},
        {u"", 0, true, std::string(1, '\0')},
        {u"", 1, true, std::string(2, '\0')},
        {u"\u20AC\u00E9", 0, true, std::string("\x80\xE9\0", 3)}, // Windows-1252
        {u"Ab", 2, true, ""},                                     // unknown type writes nothing
    };
    const auto dir = makeTempDir();
    for (const auto& c : cases) {
        const auto path = dir / "s.bin";
        // The same path is reused, and OpenFile keeps what an existing file holds, so the old file
        // is deleted first.
        fs::remove(path);
        {
            VBFileStream stream;
            stream.OpenFile(path.string());
            stream.WriteString(c.text, c.type, c.includeNull);
            // Positions start at 1, so writing n bytes leaves the position at n + 1. For example,
            // "Ab" as type 1 with a terminator is 6 bytes, leaving position 7.
            EXPECT_EQ(stream.CurrentFilePos(), static_cast<std::int32_t>(c.bytes.size()) + 1);
        }
        // The inner block has already destroyed the stream, so the file is closed before it is
        // read back.
        EXPECT_EQ(readFile(path), c.bytes);
    }
}

TEST(VBFileStream, ReadStringStopsAtTerminatorOrCount) {
    const auto path = makeTempDir() / "r.bin";
    writeFile(path, std::string("A\0\x1A\x20\0\0Abc\0", 10));
    VBFileStream stream;
    stream.OpenFile(path.string());

    // A count of -1 reads up to the terminator and comes back lowered by the units read: -1 - 3 =
    // -4. Position 7 lies just past the six bytes consumed.
    std::int32_t count = -1;
    EXPECT_EQ(stream.ReadString(1, count), u"A\u201A");
    EXPECT_EQ(count, -4); // three units read, the terminator included
    EXPECT_EQ(stream.CurrentFilePos(), 7);

    // A positive count reads exactly that many units, with no terminator needed, and counts down
    // to 0.
    count = 2;
    EXPECT_EQ(stream.ReadString(0, count), u"Ab");
    EXPECT_EQ(count, 0);
    EXPECT_EQ(stream.CurrentFilePos(), 9); // at the 'c'

    // A count of 0 reads nothing and leaves the position where it was.
    count = 0;
    EXPECT_EQ(stream.ReadString(0, count), u"");
    EXPECT_EQ(stream.CurrentFilePos(), 9);
    count = 5;
    // An unknown type reads nothing and leaves the count unchanged.
    EXPECT_EQ(stream.ReadString(3, count), u""); // unknown type reads nothing
    EXPECT_EQ(count, 5);
    EXPECT_FALSE(stream.ReadBeyondEnd());

    // Past the end a text ends at once, and the stream remembers it read there.
    count = -1;
    // 'c' is the last byte: hitting the end completes the text without setting the flag. Only the
    // next read, which starts past the end, sets it.
    EXPECT_EQ(stream.ReadString(0, count), u"c");
    EXPECT_FALSE(stream.ReadBeyondEnd());
    EXPECT_EQ(stream.ReadString(0, count), u"");
    EXPECT_TRUE(stream.ReadBeyondEnd());
}

TEST(VBFileStream, LongTextsAcrossTheReadCache) {
    // Texts longer than the stream's read cache, and texts that straddle its edge, read whole.
    std::string bytes = "xyz";
    std::u16string wide;
    // Every unit is nonzero, so none of them ends the text early.
    for (int i = 0; i < 40000; ++i) wide.push_back(static_cast<char16_t>(0x100 + i % 500));
    const std::string narrow(70000, 'n');
    bytes += narrow + '\0';
    for (char16_t unit : wide) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    bytes.append(2, '\0');
    // In Windows-1252 the byte 0x80 is the euro sign, which is what the last read expects.
    bytes += "\x80" "end"; // unterminated: runs into the end of the file
    const auto path = makeTempDir() / "long.bin";
    writeFile(path, bytes);
    VBFileStream stream;
    stream.OpenFile(path.string());
    std::int32_t count = -1;
    EXPECT_EQ(stream.ReadString(0, count), u"xyz" + std::u16string(70000, u'n'));
    EXPECT_EQ(count, -70005);
    EXPECT_EQ(stream.ReadString(1, count), wide);
    // 3 + 70000 + 1 bytes of single-byte text, then 40000 × 2 + 2 bytes of two-byte text, plus 1
    // because positions start at 1.
    EXPECT_EQ(stream.CurrentFilePos(), 3 + 70001 + 80002 + 1);
    EXPECT_FALSE(stream.ReadBeyondEnd());
    EXPECT_EQ(stream.ReadString(0, count), u"\u20ACend");
    EXPECT_TRUE(stream.ReadBeyondEnd());
}

TEST(VBFileStream, NumbersAtPositionsAndPastTheEnd) {
    const auto path = makeTempDir() / "n.bin";
    writeFile(path, std::string("\x01\x17\x00\x00\xFF\xFF\xFF\xFF\x34\x12", 10));
    VBFileStream stream;
    stream.OpenFile(path.string());
    EXPECT_EQ(stream.FileSize(), 10);
    // Bytes 5 to 8 are all 0xFF, giving -1. ReadInt with no position then continues at 9 and reads
    // two bytes little-endian.
    EXPECT_EQ(stream.ReadLong(5), -1);
    EXPECT_EQ(stream.ReadInt(), 0x1234);
    EXPECT_EQ(stream.ReadLong(1), 5889);
    EXPECT_EQ(stream.ReadByte(9), 0x34);
    // The count comes first and the position second: three bytes starting at position 2.
    EXPECT_EQ(stream.ReadBytes(3, 2), (std::vector<std::uint8_t>{0x17, 0, 0}));
    EXPECT_FALSE(stream.ReadBeyondEnd());
    // Position 11 is past the 10-byte file, so the read returns 0 and sets ReadBeyondEnd.
    EXPECT_EQ(stream.ReadLong(11), 0);
    EXPECT_TRUE(stream.ReadBeyondEnd());
    // A value cut by the end keeps the bytes that are there.
    EXPECT_EQ(stream.ReadInt(10), 0x12);
}

TEST(VBFileStream, BytesInMemoryReadAsAFileAndRefuseWrites) {
    const std::string bytes("\x01\x17\x00\x00\x41\x00\x42\x00\x00\x00", 10);
    VBFileStream stream;
    // The buffer reads like a file under the given name and still takes a file number.
    stream.OpenBytes(bytes, "Scout.TGL");
    EXPECT_EQ(stream.Filename(), "Scout.TGL");
    EXPECT_EQ(stream.FileSize(), 10);
    EXPECT_GT(stream.FileNumber(), 0);
    EXPECT_EQ(stream.ReadLong(), 5889);
    std::int32_t count = -1;
    EXPECT_EQ(stream.ReadString(1, count), u"AB");
    EXPECT_FALSE(stream.ReadBeyondEnd());
    // Position 9 leaves only two of the four bytes, both zero. The result is 0 and the flag is
    // set.
    EXPECT_EQ(stream.ReadLong(9), 0);
    EXPECT_TRUE(stream.ReadBeyondEnd());
    // Writing to a buffer is refused, and the caller's string stays untouched.
    EXPECT_EQ(errorOf([&] { stream.WriteByte('x', 1); }).description(), "Permission denied (file 'Scout.TGL').");
    EXPECT_EQ(bytes[0], '\x01');

    VBFileStream empty;
    // An empty buffer yields 0 from ReadLong and sets the flag at once.
    empty.OpenBytes({}, "empty.TGL");
    EXPECT_EQ(empty.FileSize(), 0);
    EXPECT_EQ(empty.ReadLong(), 0);
    EXPECT_TRUE(empty.ReadBeyondEnd());
}

TEST(VBFileStream, OpenCreatesOrKeepsAndWritesInPlace) {
    const auto dir = makeTempDir();
    const auto fresh = dir / "new.bin";
    {
        VBFileStream stream;
        // Opening a missing path creates an empty file, and the position starts at 1.
        stream.OpenFile(fresh.string());
        EXPECT_EQ(stream.Filename(), fresh.string());
        EXPECT_EQ(stream.FileSize(), 0);
        EXPECT_EQ(stream.CurrentFilePos(), 1);
    }
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_EQ(fs::file_size(fresh), 0u);

    const auto existing = dir / "old.bin";
    writeFile(existing, "abcdefgh");
    auto stream = std::make_optional<VBFileStream>();
    stream->OpenFile(existing.string());
    // The sum is written little-endian as "abcd" again at position 1. The bytes at 9 grow the file
    // to 10, WriteInt continues at 11 and adds "ZZ", and '!' overwrites position 2.
    stream->WriteLong(0x44434241 + 0x20202020, 1);
    stream->WriteBytes(std::vector<std::uint8_t>{'X', 'Y'}, 9);
    stream->WriteInt(0x5A5A);
    stream->WriteByte('!', 2);
    EXPECT_EQ(stream->FileSize(), 12);
    EXPECT_EQ(stream->ReadLong(1), 0x64632161);
    const std::int16_t number = stream->FileNumber();
    EXPECT_GT(number, 0);
    // Destroying the stream closes the file before its contents are compared.
    stream.reset();
    EXPECT_EQ(readFile(existing), "a!cdefghXYZZ");
    // Destroying the stream closed the file and gave its number back.
    VBFileStream again;
    again.OpenFile(existing.string());
    EXPECT_EQ(again.FileNumber(), number);
}

TEST(VBFileStream, FailuresAndTheClosedStream) {
    VBFileStream stream;
    // An unopened stream reports size 0, position 0 and an empty name without throwing, yet every
    // read and write below throws.
    EXPECT_EQ(stream.FileSize(), 0);
    EXPECT_EQ(stream.CurrentFilePos(), 0);
    EXPECT_EQ(stream.Filename(), "");
    const auto expectClosedError = [](auto&& f) {
        try {
            f();
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.source(), "FileStream.ValidateFileHandle");
            EXPECT_EQ(e.description(), "Invalid file handle.  VBFileStream has not been opened!");
        }
    };
    expectClosedError([&] { stream.ReadLong(); });
    expectClosedError([&] { stream.WriteByte(1); });
    expectClosedError([&] {
        std::int32_t count = -1;
        stream.ReadString(0, count);
    });
    expectClosedError([&] { stream.WriteString(u"x", 0, true); });

    // Both empty and whitespace-only filenames are refused.
    for (const char* blank : {"", "   "}) {
        try {
            stream.OpenFile(blank);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.source(), "VBFileStream.CreateFile");
            EXPECT_EQ(e.description(),
                      "The Filename parameter is empty.  Please specify a non-empty string when calling CreateFile.");
        }
    }

    // A read-only file opens for reading; writing to it is refused, even for root.
    const auto path = makeTempDir() / "ro.bin";
    writeFile(path, "abcd");
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read, fs::perm_options::replace);
    auto readOnly = std::make_optional<VBFileStream>();
    readOnly->OpenFile(path.string());
    EXPECT_EQ(readOnly->ReadByte(), 'a');
    try {
        readOnly->WriteByte('z', 1);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        // The error carries number 70 and names the file in its description.
        EXPECT_EQ(e.number(), 70u);
        EXPECT_EQ(e.description(), "Permission denied (file '" + path.string() + "').");
    }
    readOnly.reset();
    EXPECT_EQ(readFile(path), "abcd");

    // A single-byte text the code page cannot hold is refused rather than written wrongly.
    const auto other = makeTempDir() / "t.bin";
    // After the failed opens the same stream can still open a new file.
    stream.OpenFile(other.string());
    EXPECT_THROW(stream.WriteString(u"\u4E00", 0, true), Error);
    // A refused text writes nothing at all, not even its terminator.
    EXPECT_EQ(stream.FileSize(), 0);
}

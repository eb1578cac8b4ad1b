/*
 * Tests FileStream, a positioned binary reader and writer. One test writes typed values, reads
 * them back, moves the position and then checks the bytes left on disk. The other runs each
 * failing call on a fresh stream and checks the Error it throws and that the stream is left with
 * no file. A file held open by one stream is refused to another until CloseFile.
 */
#include "tgl/FileStream.h"

#include "TglFixtures.h"
#include "platform/Error.h"
#include "platform/Win32Error.h"
#include "support/SystemText.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using veltro::Error;
using veltro::test::errorOf;
using veltro::test::makeTempDir;
using veltro::test::readFile;
using veltro::test::systemText;
using veltro::test::writeFile;
using veltro::tgl::FileStream;
namespace fs = std::filesystem;
namespace win32 = veltro::win32;

TEST(FileStream, TypedValuesAtTheCurrentPosition) {
    const auto path = makeTempDir() / "f.bin";
    {
        FileStream stream;
        // kCreateAlways makes the file whatever is there, and Filename reports the path just
        // opened.
        stream.OpenFile(path.string(), win32::kCreateAlways);
        EXPECT_EQ(stream.Filename(), path.string());
        stream.WriteLong(5889);
        stream.WriteInt(-2);
        stream.WriteByte(0x41);
        stream.WriteBytes(std::vector<std::uint8_t>{1, 2});
        stream.WriteString(u"Ab", true, 0);
        stream.WriteString(u"Ab", false, 1);
        stream.WriteString(u"x", true, 7); // unknown type writes nothing
        // Sixteen bytes is the sum of every write above; size and position agree because each
        // write appended at the end.
        EXPECT_EQ(stream.FileSize(), 16);
        EXPECT_EQ(stream.FilePointerPos(), 16);

        stream.SetFilePointer(0, win32::kFileBegin);
        EXPECT_EQ(stream.ReadLong(), 5889);
        EXPECT_EQ(stream.ReadInt(), -2);
        EXPECT_EQ(stream.ReadByte(), 0x41);
        EXPECT_EQ(stream.ReadBytes(2), (std::vector<std::uint8_t>{1, 2}));
        std::int32_t count = -1;
        EXPECT_EQ(stream.ReadString(count, 0), u"Ab");
        EXPECT_EQ(count, -4);
        count = 2;
        EXPECT_EQ(stream.ReadString(count, 1), u"Ab");
        EXPECT_EQ(count, 0);
        // At the end reads give zeros.
        EXPECT_EQ(stream.ReadLong(), 0);
        count = -1;
        EXPECT_EQ(stream.ReadString(count, 1), u"");

        // Setting FilePointerPos moves from where the position stands.
        stream.SetFilePointer(0, win32::kFileBegin);
        // From 0, two moves of 4 land at 8, so the setter moves relative to the current position,
        // not to an absolute one.
        stream.SetFilePointerPos(4);
        stream.SetFilePointerPos(4);
        EXPECT_EQ(stream.FilePointerPos(), 8);
        // Counted from the end: 16 − 2 = 14.
        stream.SetFilePointer(-2, win32::kFileEnd);
        EXPECT_EQ(stream.FilePointerPos(), 14);
    }
    // The stream's scope has ended, so the file is read as the stream left it.
    EXPECT_EQ(readFile(path), std::string("\x01\x17\0\0\xFE\xFF\x41\x01\x02" "Ab\0A\0b\0", 16));
}

TEST(FileStream, FailuresNameTheFileAndTheReason) {
    const auto dir = makeTempDir();
    const auto path = dir / "held.bin";
    FileStream first;
    // first keeps the file open through the whole case loop, so the "not shared" case meets a
    // sharing violation.
    first.OpenFile(path.string(), win32::kOpenAlways);

    const struct {
        const char* label;
        std::function<void(FileStream&)> action;
        const char* source;
        std::string description;
    } cases[] = {
        {"blank create", [](FileStream& s) { s.CreateFile(" ", win32::kGenericRead, win32::kOpenExisting, 0); },
         "FileStream.CreateFile",
         "The Filename parameter is empty.  Please specify a non-empty string when calling CreateFile."},
        {"blank open", [](FileStream& s) { s.OpenFile("", win32::kOpenExisting); }, "FileStream.CreateFile",
         "The Filename parameter is empty.  Please specify a non-empty string when calling OpenFile."},
        {"not shared", [&](FileStream& s) { s.OpenFile(path.string(), win32::kOpenExisting); }, "FileStream.CreateFile",
         "Failed to open file '" + path.string() +
             "' Reason: " + systemText(win32::kErrorSharingViolation)},
        {"missing folder",
         [&](FileStream& s) { s.CreateFile((dir / "no" / "x").string(), win32::kGenericWrite, win32::kCreateNew, 0); },
         "FileStream.CreateFile",
         "Failed to create file '" + (dir / "no" / "x").string() + "' Reason: " + systemText(win32::kErrorPathNotFound)},
        {"closed read", [](FileStream& s) { s.ReadLong(); }, "FileStream.ValidateFileHandle",
         "Invalid file handle.  FileStream has not been opened/created!"},
        {"closed write", [](FileStream& s) { s.WriteString(u"a", true, 0); }, "FileStream.ValidateFileHandle",
         "Invalid file handle.  FileStream has not been opened/created!"},
        {"closed position", [](FileStream& s) { s.FilePointerPos(); }, "helper_SetFilePointer",
         systemText(win32::kErrorInvalidHandle)},
    };
    // Each case gets its own stream that was never opened, so no failure carries over and the
    // closed-stream cases start from nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FileStream stream;
        const Error e = errorOf([&] { c.action(stream); });
        EXPECT_EQ(e.source(), c.source);
        EXPECT_EQ(e.description(), c.description);
        // A failed call leaves the stream with no file: size 0 and an empty name, even after a
        // failed open.
        EXPECT_EQ(stream.FileSize(), 0);
        EXPECT_EQ(stream.Filename(), "");
    }

    // Once the first stream closes, the file can be opened again.
    first.CloseFile();
    FileStream second;
    // Opening succeeds now that first has released the file.
    second.OpenFile(path.string(), win32::kOpenExisting);

#ifndef _WIN32 // the handle functions are the system's own there, with no file-size limit to hit
    // A write the platform refuses (the file may not grow) names the reason.
    Error bytes("", ""), text("", "");
    // Both writes must grow the empty file, so a limit of 0 bytes makes each one fail at the
    // platform.
    veltro::test::withFileSizeLimit(0, [&] {
        bytes = errorOf([&] { second.WriteLong(1); });
        text = errorOf([&] { second.WriteString(u"abc", true, 1); });
    });
    EXPECT_EQ(bytes.source(), "FileStream.WriteBytes");
    // rfind from position 0 is a starts-with test, because the platform's reason after the prefix
    // is not fixed.
    EXPECT_EQ(bytes.description().rfind("An error occurred while attempt to write to the file.  Reason: ", 0), 0u);
    EXPECT_EQ(text.source(), "FileStream.WriteString");
#endif
}

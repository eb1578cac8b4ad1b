/*
 * Tests the File wrapper and readWholeFile from the platform layer. Together they cover byte-exact
 * reads and writes, positioned I/O, multi-part writes, errno-style open errors, adopting a handle
 * from win32::createFile, names outside any code page, non-inheritable handles and moves. Most
 * tests build a File from a path and an Access mode, call open(), do I/O, then close(). Each test
 * works in its own folder from makeTempDir and checks the disk through readFile and writeFile,
 * which do not go through File.
 */
#include "platform/File.h"

#include "platform/FileSystem.h"
#include "platform/NativePath.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#endif

namespace fs = std::filesystem;
using veltro::File;
using veltro::test::readFile;
using veltro::test::writeFile;

namespace {

// Bytes a text-mode file would change: CR LF pairs, a lone LF, the end-of-file byte 0x1A and NUL.
const std::string kAwkwardBytes = std::string("a\r\nb\nc\x1A" "d\0e\r", 10);

// Reads until read() returns zero or less, appending each chunk. The 3-byte buffer forces several
// reads: the 10 awkward bytes arrive as 3, 3, 3 and 1, then a read of 0 ends the loop.
std::string readAll(File& file) {
    std::string text;
    std::array<char, 3> buffer{};
    // n is only assigned in the loop condition, so the append always sees the count of the read
    // that just finished.
    for (std::int64_t n; (n = file.read(buffer.data(), buffer.size())) > 0;) text.append(buffer.data(), static_cast<std::size_t>(n));
    return text;
}

} // namespace

// A text-mode layer would rewrite CR LF, 0x1A or NUL, so an exact round trip through CreateNew and
// Read shows the file is handled as binary.
TEST(File, ReadsAndWritesEveryByteUnchanged) {
    const fs::path dir = veltro::test::makeTempDir("file");
    File created(dir / "new.bin", File::Access::CreateNew);
    ASSERT_TRUE(created.open()) << created.error();
    ASSERT_TRUE(created.write(kAwkwardBytes));
    ASSERT_TRUE(created.close());
    // readFile goes around File, so this checks what reached the disk rather than what File reads
    // back.
    EXPECT_EQ(readFile(dir / "new.bin"), kAwkwardBytes);

    File reading(dir / "new.bin", File::Access::Read);
    ASSERT_TRUE(reading.open());
    // describe fills Facts from the open handle. A size of exactly 10 also shows that no CR was
    // added on write.
    File::Facts facts;
    ASSERT_TRUE(reading.describe(facts));
    EXPECT_TRUE(facts.regular);
    EXPECT_FALSE(facts.folder);
    EXPECT_EQ(facts.size, static_cast<std::int64_t>(kAwkwardBytes.size()));
    EXPECT_EQ(readAll(reading), kAwkwardBytes);
}

// Starts from the 10 bytes "0123456789" and writes at fixed offsets, so the expected bytes before
// and after each write are known.
TEST(File, PositionedReadsAndWritesLeaveTheRestAlone) {
    const fs::path path = veltro::test::makeTempDir("file") / "table.bin";
    writeFile(path, "0123456789");
    File file(path, File::Access::ReadWrite);
    ASSERT_TRUE(file.open());
    // Overwrites offsets 4 and 5 in place: "45" becomes CR LF and the length stays 10.
    ASSERT_TRUE(file.writeAt("\r\n", 4));
    ASSERT_TRUE(file.writeAt("XY", 12)); // past the end: the gap reads as zeros
    char middle[4] = {};
    // Four bytes from offset 3 span the patched pair: '3', CR, LF, '6'.
    EXPECT_EQ(file.readAt(middle, sizeof middle, 3), 4);
    EXPECT_EQ(std::string(middle, 4), "3\r\n6");
    char tail[8] = {};
    // After the write at 12 the file is 14 bytes long, so an 8-byte read at offset 10 is short and
    // returns 4: the two zero gap bytes and "XY".
    EXPECT_EQ(file.readAt(tail, sizeof tail, 10), 4) << "a read at the end gives what is there";
    EXPECT_EQ(std::string(tail, 4), std::string("\0\0XY", 4));
    // A read that starts exactly at the end returns 0, not an error.
    EXPECT_EQ(file.readAt(tail, sizeof tail, 14), 0);
    ASSERT_TRUE(file.close());
    // The whole file after both writes: the original digits around the CR LF, the zero gap, then
    // "XY".
    EXPECT_EQ(readFile(path), std::string("0123\r\n6789\0\0XY", 14));
}

// Counts 1, 2, 8 and 9 test both sides of the eight-part limit named in the comment below.
TEST(File, WritesPartsOneAfterTheOther) {
    const fs::path dir = veltro::test::makeTempDir("file");
    // Up to eight parts go in one call; more are written one by one.
    for (const std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{8}, std::size_t{9}}) {
        std::vector<std::string> texts;
        std::vector<std::string_view> parts;
        std::string expected;
        // Part i is i copies of the letter 'a'+i followed by CR LF, so part 0 is only "\r\n" and
        // for count 9 the parts run from 2 to 10 bytes. Every part differs, so a dropped or
        // reordered part changes the result.
        for (std::size_t i = 0; i < count; ++i) texts.push_back(std::string(i, 'a' + char(i)) + "\r\n");
        for (const std::string& text : texts) {
            parts.push_back(text);
            expected += text;
        }
        // Each count gets its own file, because CreateNew refuses a name that already exists.
        const fs::path path = dir / ("parts" + std::to_string(count));
        File file(path, File::Access::CreateNew);
        // No open() comes before writeParts here, and the call is expected to succeed with the
        // parts written in order.
        ASSERT_TRUE(file.writeParts(parts)) << count;
        ASSERT_TRUE(file.close());
        EXPECT_EQ(readFile(path), expected) << count << " parts";
    }
}

// After a failed open, error() is expected to hold the matching errno value.
TEST(File, OpenFailuresSayWhy) {
    const fs::path dir = veltro::test::makeTempDir("file");
    writeFile(dir / "there", "x");
    struct Case {
        const char* what;
        fs::path path;
        File::Access access;
        int error;
    };
    // Only CreateNew reports EEXIST. A missing parent folder gives ENOENT just like a missing
    // file.
    for (const Case& c : {Case{"a missing file", dir / "missing", File::Access::Read, ENOENT},
                          Case{"a file in a missing folder", dir / "no" / "file", File::Access::ReadWrite, ENOENT},
                          Case{"a new file over an existing one", dir / "there", File::Access::CreateNew, EEXIST}}) {
        File file(c.path, c.access);
        EXPECT_FALSE(file.open()) << c.what;
        EXPECT_EQ(file.error(), c.error) << c.what;
    }
    // The file is checked after the loop, so the refused CreateNew must not have truncated or
    // rewritten "x".
    EXPECT_EQ(readFile(dir / "there"), "x") << "a refused exclusive create leaves the file alone";
}

TEST(File, WholeFilesAreReadUnchangedOrTheCauseIsGiven) {
    const fs::path dir = veltro::test::makeTempDir("file");
    writeFile(dir / "awkward.bin", kAwkwardBytes);
    writeFile(dir / "empty.bin", "");
    fs::create_directory(dir / "folder");

    // The target starts longer than any file read into it. Getting exactly the file's bytes
    // afterwards shows readWholeFile replaces the contents rather than appending.
    std::string into = "left from the last file, and longer";
    EXPECT_TRUE(veltro::readWholeFile(dir / "awkward.bin", into));
    EXPECT_EQ(into, kAwkwardBytes);
    // An empty file counts as a success and leaves the string empty.
    EXPECT_TRUE(veltro::readWholeFile(dir / "empty.bin", into));
    EXPECT_EQ(into, "");
    // The single-argument overload returns the contents instead of filling a string.
    EXPECT_EQ(veltro::readWholeFile(dir / "awkward.bin"), kAwkwardBytes);

#ifdef _WIN32
    constexpr int folderError = EACCES; // a folder does not open as a file at all
#else
    constexpr int folderError = EISDIR;
#endif
    // Each failing name is tried both ways: through the overload that returns false and sets the
    // error out-parameter, and through the overload that throws std::system_error with the same
    // code.
    for (const auto& [name, expected] : {std::pair{"missing", ENOENT}, std::pair{"folder", folderError}}) {
        int error = 0;
        EXPECT_FALSE(veltro::readWholeFile(dir / name, into, &error)) << name;
        EXPECT_EQ(error, expected) << name;
        try {
            veltro::readWholeFile(dir / name);
            ADD_FAILURE() << name << ": nothing raised";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), expected) << name;
            // rfind at position 0 checks that the message starts with the quoted UTF-8 path
            // followed by ": ".
            EXPECT_EQ(std::string(e.what()).rfind("cannot read '" + veltro::utf8PathText(dir / name) + "': ", 0), 0u)
                << e.what();
        }
    }
}

// win32::createFile is called on every platform here. The handle it returns is adopted by File,
// and the file's sharing is then checked from outside.
TEST(File, TakesOverAFileThePlatformsCreateFileOpened) {
    const fs::path dir = veltro::test::makeTempDir("file");
    writeFile(dir / "held.bin", kAwkwardBytes);
    const auto handle = veltro::win32::createFile(dir / "held.bin", veltro::win32::kGenericRead | veltro::win32::kGenericWrite,
                                                  veltro::win32::kOpenExisting);
    ASSERT_NE(handle, veltro::win32::kInvalidHandleValue);
    {
        // The File lives in this inner block, so its destructor runs at the closing brace; no
        // close() is called.
        File adopted = File::adopt(handle);
        // open() on an adopted File needs no path; it is expected to succeed with the handle it
        // took over.
        ASSERT_TRUE(adopted.open());
        EXPECT_EQ(readAll(adopted), kAwkwardBytes);
        // readAll left the position at the end, so this write appends "!" after the 10 bytes.
        ASSERT_TRUE(adopted.write("!"));
        // Still held without sharing while the File has it.
        EXPECT_EQ(veltro::win32::createFile(dir / "held.bin", veltro::win32::kGenericRead, veltro::win32::kOpenExisting),
                  veltro::win32::kInvalidHandleValue);
    }
    // The appended byte is on disk once the block has ended, so leaving scope closed the handle
    // and kept the write.
    EXPECT_EQ(readFile(dir / "held.bin"), kAwkwardBytes + "!");
    // Closing the File let the file go.
    const auto again = veltro::win32::createFile(dir / "held.bin", veltro::win32::kGenericRead, veltro::win32::kOpenExisting);
    EXPECT_NE(again, veltro::win32::kInvalidHandleValue);
    veltro::win32::closeHandle(again);

    // Adopting kInvalidHandleValue gives a File whose open() fails with EBADF.
    File none = File::adopt(veltro::win32::kInvalidHandleValue);
    EXPECT_FALSE(none.open());
    EXPECT_EQ(none.error(), EBADF);
}

TEST(File, OpensNamesOutsideEveryCodePage) {
    const fs::path dir = veltro::test::makeTempDir("file");
    // Latin, Greek and CJK letters: no single-byte code page holds them all.
    const fs::path folder = dir / veltro::pathFromUtf8("Caf\xC3\xA9 \xCE\xA9 \xE6\x97\xA5");
    fs::create_directories(folder);
    // The folder and file names come from UTF-8 through pathFromUtf8, so the test does not depend
    // on the narrow code page.
    File file(folder / veltro::pathFromUtf8("\xE8\x88\xB9.TGL"), File::Access::CreateNew);
    ASSERT_TRUE(file.open()) << file.error();
    ASSERT_TRUE(file.write("ship"));
    ASSERT_TRUE(file.close());
    // The expected path is spelled as UTF-8 text with backslashes and passed through nativePath.
    // fs::exists then confirms the file landed under that exact name.
    EXPECT_TRUE(fs::exists(veltro::nativePath(veltro::utf8PathText(dir) + "\\Caf\xC3\xA9 \xCE\xA9 \xE6\x97\xA5\\\xE8\x88\xB9.TGL")));
}

TEST(File, HandleIsNotInheritedByChildPrograms) {
    const fs::path path = veltro::test::makeTempDir("file") / "held";
    // CreateNew comes first and makes the file, which the later ReadWrite and Read opens need.
    for (const File::Access access : {File::Access::CreateNew, File::Access::ReadWrite, File::Access::Read}) {
        File file(path, access);
        ASSERT_TRUE(file.open());
#ifdef _WIN32
        DWORD flags = 0;
        // descriptor() is a C runtime descriptor on Windows, so _get_osfhandle turns it into the
        // HANDLE whose inherit flag is read.
        ASSERT_TRUE(GetHandleInformation(reinterpret_cast<HANDLE>(_get_osfhandle(file.descriptor())), &flags));
        EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
#else
        // FD_CLOEXEC set means the descriptor is closed in a program started by exec.
        EXPECT_NE(fcntl(file.descriptor(), F_GETFD) & FD_CLOEXEC, 0);
#endif
    }
}

TEST(File, MovingHandsTheHandleOver) {
    const fs::path path = veltro::test::makeTempDir("file") / "moved";
    File first(path, File::Access::CreateNew);
    File second = std::move(first);
    // The moved-from File has nothing left to open, so open() fails.
    EXPECT_FALSE(first.open()); // NOLINT(bugprone-use-after-move): the moved-from state is the point
    // The moved-to File keeps the path and CreateNew access and can open them.
    ASSERT_TRUE(second.open());
    EXPECT_TRUE(second.write("kept"));
    EXPECT_TRUE(second.close());
    EXPECT_EQ(readFile(path), "kept");
}

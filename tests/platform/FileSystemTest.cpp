/*
 * Exercises the Windows-style file API on a POSIX file system. Read-only lives in the write
 * permission bits, and hidden and system live in the user.DOSATTRIB extended attribute. It also
 * covers Windows wildcard matching, opens that share nothing, and copyFile carrying attributes.
 * Failures report Windows error codes through getLastError, so each code is checked right after
 * the call that failed. Checks depend on the host: they skip where extended attributes are missing
 * or where read-only files can still be written.
 */
#include "platform/FileSystem.h"

#include "platform/File.h"
#include "platform/Win32Error.h"
#include "support/FileAttributes.h"
#include "support/SystemText.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/xattr.h>
#endif

namespace fs = std::filesystem;
namespace win32 = veltro::win32;
using veltro::test::makeTempDir;
using veltro::test::readFile;
using veltro::test::writeFile;

namespace {

#ifndef _WIN32
// Where the file system has no extended attributes, hidden and system are not kept.
bool keepsDosAttributes(const fs::path& file) {
    // Sets and then removes a throwaway attribute. Both calls must succeed, which leaves the file
    // as it was.
    return ::setxattr(file.c_str(), "user.probe", "1", 1, 0) == 0 && ::removexattr(file.c_str(), "user.probe") == 0;
}

std::string dosAttributeText(const fs::path& file) {
    char data[32];
    // Returns the stored bytes as they are, up to 32, or "(none)" when getxattr fails, as it does
    // for an absent attribute.
    const auto length = ::getxattr(file.c_str(), "user.DOSATTRIB", data, sizeof data);
    return length < 0 ? std::string("(none)") : std::string(data, static_cast<std::size_t>(length));
}
#endif

} // namespace

TEST(FileSystem, AttributesLiveInPermissionsAndWinesExtendedAttribute) {
    const fs::path dir = makeTempDir("attrib");
    const fs::path file = dir / "file.txt";
    writeFile(file, "x");
#ifdef _WIN32
    // Windows marks a new file for archiving.
    EXPECT_EQ(win32::getFileAttributes(file), win32::kFileAttributeArchive);
#else
    EXPECT_EQ(win32::getFileAttributes(file), win32::kFileAttributeNormal);
#endif
    EXPECT_EQ(win32::getFileAttributes(dir), win32::kFileAttributeDirectory);

    ASSERT_TRUE(win32::setFileAttributes(file, win32::kFileAttributeReadOnly));
    // Read-only is kept by clearing every write bit: owner, group and others.
    EXPECT_EQ(fs::status(file).permissions() &
                  (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write),
              fs::perms::none);
    EXPECT_EQ(win32::getFileAttributes(file), veltro::test::asShown(win32::kFileAttributeReadOnly));

#ifdef _WIN32
    VELTRO_LINUX_ONLY("hidden and system as Wine's user.DOSATTRIB extended attribute");
#else
    if (!keepsDosAttributes(file)) GTEST_SKIP() << "no extended attributes here";
    const std::uint32_t hiddenSystem = win32::kFileAttributeHidden | win32::kFileAttributeSystem;
    ASSERT_TRUE(win32::setFileAttributes(file, hiddenSystem));
    // The bits are stored as hexadecimal text. Hidden together with system gives "0x6".
    EXPECT_EQ(dosAttributeText(file), "0x6");
    EXPECT_EQ(win32::getFileAttributes(file), hiddenSystem);

    // Written by Wine itself: hidden plus archive.
    ASSERT_EQ(::setxattr(file.c_str(), "user.DOSATTRIB", "0x22", 4, 0), 0);
    // A value written by another tool is read back whole, with its archive bit included.
    EXPECT_EQ(win32::getFileAttributes(file), win32::kFileAttributeHidden | win32::kFileAttributeArchive);

    ASSERT_TRUE(win32::setFileAttributes(file, win32::kFileAttributeNormal));
    // Setting normal removes the attribute rather than storing a zero value.
    EXPECT_EQ(dosAttributeText(file), "(none)");
    EXPECT_EQ(win32::getFileAttributes(file), win32::kFileAttributeNormal);
    EXPECT_EQ(win32::getFileAttributes(dir / "missing"), win32::kInvalidFileAttributes);
    // A missing file gives the invalid-attributes value and leaves file-not-found as the last
    // error.
    EXPECT_EQ(win32::getLastError(), win32::kErrorFileNotFound);
#endif
}

TEST(FileSystem, WildcardsMatchNamesAsWindowsDoes) {
    struct Case { const char* pattern; const char* name; bool matches; };
    // Matching ignores case, including accented letters. "*.*" matches a name without a dot, "?"
    // needs exactly one character, and a pattern needing a character never matches an empty name.
    const Case cases[] = {
        {"*", "anything", true},        {"*.*", "no-dot", true},      {"*.py", "Ships.PY", true},
        {"*.py", "Ships.pyc", false},   {"S?ips.py", "ships.py", true}, {"S?ips.py", "Sips.py", false},
        {"a*b*c", "aXXbYYc", true},     {"a*b*c", "aXXbYY", false},   {"ÉTÉ*", "été.txt", true},
        {"stbc.exe", "STBC.EXE", true}, {"*x", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(win32::matchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
    }
}

TEST(FileSystem, FilesOpenWithoutSharingAndReadOnlyFilesRefuseWriting) {
    const fs::path dir = makeTempDir("handles");
    const fs::path file = dir / "table.TGL";
    writeFile(file, "abcdef");

    const auto first = win32::createFile(file, win32::kGenericRead | win32::kGenericWrite, win32::kOpenExisting);
    ASSERT_NE(first, win32::kInvalidHandleValue);
    // The first handle shares nothing, so a second open fails with a sharing violation. It is
    // refused before kCreateAlways could truncate, as the 6 bytes read below show.
    EXPECT_EQ(win32::createFile(file, win32::kGenericRead | win32::kGenericWrite, win32::kCreateAlways),
              win32::kInvalidHandleValue);
    EXPECT_EQ(win32::getLastError(), win32::kErrorSharingViolation);

    {
        // adopt takes over the raw handle, so the handle belongs to the File from here on.
        veltro::File opened = veltro::File::adopt(first);
        char buffer[8] = {};
        EXPECT_EQ(opened.read(buffer, 8), 6);
        EXPECT_EQ(std::string(buffer, 6), "abcdef") << "a refused open truncates nothing";
        EXPECT_EQ(opened.read(buffer, 8), 0) << "reading at the end succeeds with nothing";
        // After reading to the end, the write lands at the current position and appends "gh".
        ASSERT_TRUE(opened.write("gh"));
        EXPECT_TRUE(opened.close());
    }
    EXPECT_EQ(readFile(file), "abcdefgh");

    win32::setFileAttributes(file, win32::kFileAttributeReadOnly);
    // Where writing a file without write bits still succeeds, the cases marked writesReadOnly are
    // skipped.
    const bool readOnlyRefused = veltro::test::readOnlyFilesRefuseWriting();
    struct Case { std::uint32_t access, disposition, error; bool writesReadOnly; };
    const Case refused[] = {
        {win32::kGenericWrite, win32::kOpenExisting, win32::kErrorAccessDenied, true},
        {win32::kGenericWrite, win32::kCreateAlways, win32::kErrorAccessDenied, true},
        {win32::kGenericRead, win32::kCreateNew, win32::kErrorFileExists, false},
        {win32::kGenericRead, 9, win32::kErrorInvalidParameter, false},
    };
    for (const auto& c : refused) {
        if (c.writesReadOnly && !readOnlyRefused) continue;
        EXPECT_EQ(win32::createFile(file, c.access, c.disposition), win32::kInvalidHandleValue) << c.disposition;
        EXPECT_EQ(win32::getLastError(), c.error) << c.disposition;
    }
    EXPECT_EQ(win32::createFile(dir / "none" / "x", win32::kGenericRead, win32::kOpenExisting),
              win32::kInvalidHandleValue);
    // A missing folder gives path-not-found, which is distinct from the file-not-found of a
    // missing file.
    EXPECT_EQ(win32::getLastError(), win32::kErrorPathNotFound);
    EXPECT_EQ(readFile(file), "abcdefgh");
    const auto reader = win32::createFile(file, win32::kGenericRead, win32::kOpenExisting);
    EXPECT_NE(reader, win32::kInvalidHandleValue);
    win32::closeHandle(reader);
    // Skipping comes last so that every check above still runs and reports before the test is
    // marked skipped.
    if (!readOnlyRefused) GTEST_SKIP() << veltro::test::kReadOnlyNotRefusedHere;
}

TEST(FileSystem, CopiesCarryTheSourceAttributes) {
    const fs::path dir = makeTempDir("copyattr");
    writeFile(dir / "src", "data");
    win32::setFileAttributes(dir / "src", win32::kFileAttributeReadOnly);
    // The destination does not exist yet, so this copy succeeds and takes on the source's
    // read-only attribute.
    ASSERT_TRUE(win32::copyFile(dir / "src", dir / "dst", true));
    EXPECT_EQ(readFile(dir / "dst"), "data");
    EXPECT_TRUE(win32::getFileAttributes(dir / "dst") & win32::kFileAttributeReadOnly);
    if (!veltro::test::readOnlyFilesRefuseWriting()) GTEST_SKIP() << veltro::test::kReadOnlyNotRefusedHere;
    // Copying again with false targets the now read-only copy and is refused with access denied.
    EXPECT_FALSE(win32::copyFile(dir / "src", dir / "dst", false));
    EXPECT_EQ(win32::getLastError(), win32::kErrorAccessDenied);
}

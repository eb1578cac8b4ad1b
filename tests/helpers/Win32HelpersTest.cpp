/*
 * Exercises the Win32 helper wrappers on real files, the process environment and, on Windows, a
 * test-only classes root. A failing call must throw an Error whose source names the helper and
 * whose description ends in the system's text for the error code. Successful calls are judged by
 * their effects on files, positions and names. helper_CopyFile takes the target before the source,
 * while its messages name the source first. SendMail goes through a Shell, either the recording
 * one below or the system's own.
 */
#include "helpers/Win32Helpers.h"

#include "platform/Error.h"
#include "platform/NativePath.h"
#include "platform/Win32Error.h"
#include "support/FileAttributes.h"
#include "support/SystemText.h"
#include "support/TestEnvironment.h"
#include "support/TestRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;
using namespace veltro;
using veltro::test::makeTempDir;
using veltro::test::readFile;
using veltro::test::ScopedEnv;
using veltro::test::systemText;
using veltro::test::writeFile;

// Where the temporary folder is named: Windows takes TMP first.
#ifdef _WIN32
constexpr const char* kTemporaryFolderVariable = "TMP";
#else
// ScopedEnv points this at a test folder so that helper_GetTempPath and helper_GetTempFileName
// work there.
constexpr const char* kTemporaryFolderVariable = "TMPDIR";
#endif

namespace {

// Replaces every permission bit with read-only ones. Whether writes are then refused depends on
// the platform, which readOnlyFilesRefuseWriting probes.
void makeReadOnly(const fs::path& path) {
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace);
}

// Records each target instead of launching anything and reports success, so the unavailable
// callback is never run.
class RecordingShell : public Shell {
public:
    bool open(const std::string& target, std::function<void()>) override {
        opened.push_back(target);
        return true;
    }
    std::vector<std::string> opened;
};

} // namespace

TEST(Win32Helpers, ErrorTextIsTheSystemTextOrUnknown) {
    EXPECT_EQ(helper_Win32ErrorText(2), systemText(win32::kErrorFileNotFound));
    EXPECT_EQ(helper_Win32ErrorText(0xDEADBEEF), "Unknown Win32 Error.");
    // The no-argument form reads the last error, so it has to follow setLastError directly.
    win32::setLastError(win32::kErrorAccessDenied);
    EXPECT_EQ(helper_Win32ErrorText(), systemText(win32::kErrorAccessDenied));
}

TEST(Win32Helpers, StripNullTrimsBlanksAndCutsAtTheFirstNul) {
    struct Case { std::string in, out; };
    // Only spaces count as blanks, so tabs stay. Nothing from the first NUL on survives: " \0 x"
    // gives "" because only a space stands before the NUL.
    const Case cases[] = {
        {"  C:\\Games\\STBC  ", "C:\\Games\\STBC"},
        {std::string("C:\\Temp\\\0\0\0\0", 12), "C:\\Temp\\"},
        {std::string("ab\0cd\0", 6), "ab"},
        {std::string(" \0 x", 4), ""},
        {"no nul at all", "no nul at all"},
        {"\tkeeps tabs\t", "\tkeeps tabs\t"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(helper_StripNull(c.in), c.out) << c.in;
}

TEST(Win32Helpers, EveryFailureRaisesItsSourceAndDescription) {
    const fs::path dir = makeTempDir("helpers");
    const std::string existing = (dir / "Ships.TGL").string();
    const std::string readOnly = (dir / "ReadOnly.TGL").string();
    const std::string missing = (dir / "Missing.TGL").string();
    // Its folder does not exist, so deleting it fails with path-not-found rather than
    // file-not-found.
    const std::string missingFolder = (dir / "NoFolder" / "X.TGL").string();
    writeFile(existing, "ships");
    writeFile(readOnly, "locked");
    makeReadOnly(readOnly);

    struct Case {
        const char* name;
        std::function<void()> call;
        const char* source;
        std::string description;
        // Marks a case that needs a read-only file to refuse writes; the loop skips it where they
        // are not refused.
        bool writesReadOnly = false;
    };
    const std::string fileNotFound = systemText(win32::kErrorFileNotFound);
    const std::string accessDenied = systemText(win32::kErrorAccessDenied);
    // Copy messages name the source first and the target second, the reverse of helper_CopyFile's
    // arguments. A folder given to helper_DeleteFile is refused as access-denied.
    const Case cases[] = {
        {"delete a missing file", [&] { helper_DeleteFile(missing); }, "helper_DeleteFile",
         "Failed to delete the file '" + missing + "'\r\nReason: " + fileNotFound},
        {"delete in a missing folder", [&] { helper_DeleteFile(missingFolder); }, "helper_DeleteFile",
         "Failed to delete the file '" + missingFolder + "'\r\nReason: " + systemText(win32::kErrorPathNotFound)},
        {"delete a read-only file", [&] { helper_DeleteFile(readOnly); }, "helper_DeleteFile",
         "Failed to delete the file '" + readOnly + "'\r\nReason: " + accessDenied},
        {"delete a folder", [&] { helper_DeleteFile(dir.string()); }, "helper_DeleteFile",
         "Failed to delete the file '" + dir.string() + "'\r\nReason: " + accessDenied},
        {"copy onto an existing file without overwrite", [&] { helper_CopyFile(existing, readOnly, false); },
         "helper_CopyFile",
         "Failed to copy file '" + readOnly + "' to '" + existing + "'\r\nReason: " +
             systemText(win32::kErrorFileExists)},
        {"copy onto a read-only file", [&] { helper_CopyFile(readOnly, existing, true); }, "helper_CopyFile",
         "Failed to copy file '" + existing + "' to '" + readOnly + "'\r\nReason: " + accessDenied, true},
        {"copy a missing file", [&] { helper_CopyFile(existing, missing, true); }, "helper_CopyFile",
         "Failed to copy file '" + missing + "' to '" + existing + "'\r\nReason: " + fileNotFound},
        {"temporary file in a missing folder",
         [&] {
             // The temporary-folder variable names a folder that was never created, so
             // helper_GetTempFileName fails with the directory error.
             ScopedEnv tmp(kTemporaryFolderVariable, (dir / "gone").string());
             helper_GetTempFileName("TGL");
         },
         "helper_GetTempFileName", systemText(win32::kErrorDirectory)},
        {"file pointer of an invalid handle", [] { helper_SetFilePointer(win32::kInvalidHandleValue, 0, 0); },
         "helper_SetFilePointer", systemText(win32::kErrorInvalidHandle)},
        {"file pointer before the start",
         [&] {
             // The file holds the five bytes "ships", so -6 from the end would land at -1, before
             // the start.
             const auto handle = win32::createFile(existing, win32::kGenericRead, win32::kOpenExisting);
             ASSERT_NE(handle, win32::kInvalidHandleValue);
             // Closes the handle before rethrowing so the Error still reaches the loop's catch.
             try {
                 helper_SetFilePointer(handle, -6, win32::kFileEnd);
             } catch (...) {
                 win32::closeHandle(handle);
                 throw;
             }
             win32::closeHandle(handle);
         },
         "helper_SetFilePointer", systemText(win32::kErrorNegativeSeek)},
    };
    // Probed once. Where read-only files accept writes, marked cases are skipped, and the test
    // ends as skipped after the others have run.
    const bool readOnlyRefused = veltro::test::readOnlyFilesRefuseWriting();
    for (const auto& c : cases) {
        if (c.writesReadOnly && !readOnlyRefused) continue;
        try {
            c.call();
            ADD_FAILURE() << c.name << ": nothing raised";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), 0x80040000u) << c.name;
            EXPECT_EQ(e.source(), c.source) << c.name;
            EXPECT_EQ(e.description(), c.description) << c.name;
        }
    }
    // No failed call may have changed either file's contents.
    EXPECT_EQ(readFile(existing), "ships");
    EXPECT_EQ(readFile(readOnly), "locked");
    if (!readOnlyRefused) GTEST_SKIP() << veltro::test::kReadOnlyNotRefusedHere;
}

TEST(Win32Helpers, CopyFileReplacesOnlyWhenAllowed) {
    const fs::path dir = makeTempDir("copy");
    const std::string source = (dir / "new.TGL").string(), target = (dir / "Ships.TGL").string();
    writeFile(source, "new bytes");
    // The target comes first and does not exist yet, so copying without overwrite succeeds.
    helper_CopyFile(target, source, false);
    EXPECT_EQ(readFile(target), "new bytes");
    writeFile(source, "newer");
    // With overwrite allowed, the existing target is replaced.
    helper_CopyFile(target, source, true);
    EXPECT_EQ(readFile(target), "newer");
    EXPECT_EQ(readFile(source), "newer");
}

TEST(Win32Helpers, TempFileNameLeavesANewEmptyFileInTheTemporaryFolder) {
    // Also below a folder whose name the ANSI code page cannot hold.
    const fs::path temporary = makeTempDir("temporary") / veltro::pathFromUtf8("Températures-Ω");
    fs::create_directories(temporary);
    const ScopedEnv tmp(kTemporaryFolderVariable, veltro::utf8PathText(temporary));
    const std::string folder = helper_GetTempPath();
    // The folder comes back with a trailing separator, which temporary / "" appends.
    EXPECT_EQ(folder, veltro::utf8PathText(temporary / ""));

    const std::string first = helper_GetTempFileName("TGL");
    // From index 3 on, every character before ".tmp" must be a hexadecimal digit, so "TGLFILE" can
    // contribute only "TGL" to the name.
    const std::string second = helper_GetTempFileName("TGLFILE");
    EXPECT_NE(first, second);
    for (const auto& name : {first, second}) {
        const fs::path path = veltro::pathFromUtf8(name);
        EXPECT_EQ(path.parent_path(), temporary) << name;
        EXPECT_TRUE(fs::is_regular_file(path)) << name;
        // The name is reserved by an empty file that already exists when the call returns.
        EXPECT_EQ(fs::file_size(path), 0u) << name;
        const std::string file = path.filename().string();
        EXPECT_EQ(file.substr(0, 3), "TGL") << name;
        EXPECT_EQ(file.substr(file.size() - 4), ".tmp") << name;
        // More than seven characters means at least one digit between the three-letter prefix and
        // ".tmp".
        EXPECT_GT(file.size(), 7u) << name;
        // Windows writes the number in capital hexadecimal digits, Wine in small ones.
        const char* digits = veltro::test::runningUnderWine() ? "0123456789abcdef" : "0123456789ABCDEF";
        // The first non-digit from index 3 must be the dot of ".tmp": in "TGL1A2B.tmp", size 11,
        // it stands at 7 = 11 - 4.
        EXPECT_EQ(file.find_first_not_of(digits, 3), file.size() - 4) << name;
        helper_DeleteFile(name);
        EXPECT_FALSE(fs::exists(path));
    }
}

TEST(Win32Helpers, SetFilePointerMovesFromEachOrigin) {
    const fs::path file = makeTempDir("seek") / "ten.bin";
    writeFile(file, "0123456789");
    const auto handle = win32::createFile(file, win32::kGenericRead, win32::kOpenExisting);
    ASSERT_NE(handle, win32::kInvalidHandleValue);
    // Each call returns the new position counted from the start of the ten-byte file: 4, then 4 +
    // 3 = 7, then 10 - 2 = 8.
    EXPECT_EQ(helper_SetFilePointer(handle, 4, win32::kFileBegin), 4u);
    EXPECT_EQ(helper_SetFilePointer(handle, 3, win32::kFileCurrent), 7u);
    EXPECT_EQ(helper_SetFilePointer(handle, -2, win32::kFileEnd), 8u);
    // Moving past the end is accepted: 10 + 5 = 15, beyond the file's size.
    EXPECT_EQ(helper_SetFilePointer(handle, 5, win32::kFileEnd), 15u);
    win32::closeHandle(handle);
}

TEST(Win32Helpers, FileExistsMatchesFilesFoldersAndWildcards) {
    const fs::path game = makeTempDir("exists");
    writeFile(game / "stbc.exe", "");
    fs::create_directories(game / "scripts" / "Custom");
    struct Case { std::string relative; bool exists; };
    // Names match in any case, folders count, and * and ? match within a name. "\\scripts\\*" is
    // true because the folder holds Custom, while a pattern inside a missing folder is false.
    const Case cases[] = {
        {"\\stbc.exe", true},     {"\\STBC.EXE", true},       {"\\scripts", true},
        {"\\scripts\\*", true},   {"\\*.EXE", true},          {"\\stbc.*", true},
        {"\\st?c.exe", true},     {"\\*.py", false},          {"\\missing.exe", false},
        {"\\nofolder\\*", false}, {"\\scripts\\custom", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(helper_FileExists(game.string() + c.relative), c.exists) << c.relative;
    }
}

TEST(Win32Helpers, SendMailOpensAMessageToTheContactAddress) {
    RecordingShell shell;
    SendMail(shell);
    // Exactly one open call is expected, carrying the mailto link.
    ASSERT_EQ(shell.opened.size(), 1u);
    EXPECT_EQ(shell.opened[0], "mailto:veltro-installer@example.org");
}

#ifdef _WIN32
// The mail link through the system's own shell: the shell looks up the program for "mailto" in
// HKEY_CLASSES_ROOT, which here holds only what the test registers.
TEST(Win32Helpers, SendMailHandsTheLinkToTheSystemsMailProgram) {
    veltro::test::ScopedClassesRoot classes;
    const fs::path folder = makeTempDir("mail"), notes = folder / "link.txt";
    // The handler runs cmd to echo its argument into link.txt, so the test can read back the link
    // the shell passed.
    classes.addLinkHandler("mailto", "C:\\windows\\system32\\cmd.exe /c echo %1>\"" + utf8PathText(notes) + "\"");
    bool unavailable = false;
    // The callback would mark the mail program as unavailable; with a handler registered it must
    // not run.
    SendMail(systemShell(), [&] { unavailable = true; });
    EXPECT_FALSE(unavailable);
    // The mail program runs on its own; it is done once its line is whole.
    const HANDLE change = FindFirstChangeNotificationW(
        folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
    ASSERT_NE(change, INVALID_HANDLE_VALUE);
    std::string link;
    // Rereads the file after each change in the folder until the line ends in CRLF, as echo writes
    // it, or until no change comes within 20000 ms.
    for (;;) {
        std::error_code ec;
        if (fs::exists(notes, ec)) link = readFile(notes);
        if (link.size() >= 2 && link.substr(link.size() - 2) == "\r\n") break;
        if (WaitForSingleObject(change, 20000) != WAIT_OBJECT_0) break;
        FindNextChangeNotification(change);
    }
    FindCloseChangeNotification(change);
    EXPECT_EQ(link, "mailto:veltro-installer@example.org\r\n");
}

TEST(Win32Helpers, SendMailWithoutAMailProgramSaysItIsUnavailable) {
    const veltro::test::ScopedClassesRoot classes;
    bool unavailable = false;
    // With an empty classes root no program handles mailto, so SendMail must call the unavailable
    // callback.
    SendMail(systemShell(), [&] { unavailable = true; });
    EXPECT_TRUE(unavailable);
}
#endif

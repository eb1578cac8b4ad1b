/*
 * Checks the Win32 error helpers. messageText gives a code's system wording as an optional string,
 * and codeFromErrno maps an errno, optionally with the path that failed, to a Win32 code. The last
 * error, set through setLastError or setLastErrorFromErrno, is checked to be held per thread.
 */
#include "platform/Win32Error.h"

#include "platform/CodePage.h"
#include "support/SystemText.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace win32 = veltro::win32;

TEST(Win32Error, SystemTextsReadAsWindowsWritesThem) {
    // Windows' English wording, in the Linux build too; under Wine its own shorter one
    // ("File not found." for "The system cannot find the file specified."), named in systemText.
    const std::uint32_t codes[] = {
        win32::kErrorFileNotFound,   win32::kErrorPathNotFound,     win32::kErrorAccessDenied,
        win32::kErrorInvalidHandle,  win32::kErrorFileExists,       win32::kErrorAlreadyExists,
        win32::kErrorDiskFull,       win32::kErrorHandleEof,        win32::kErrorSharingViolation,
        win32::kErrorInvalidParameter, win32::kErrorNegativeSeek,
    };
    // Each code's text must equal what the system itself reports for it, whichever system runs the
    // test.
    for (const std::uint32_t code : codes) {
        EXPECT_EQ(win32::messageText(code), std::optional<std::string>(veltro::test::systemText(code))) << code;
    }
    // The exact English wording is pinned only outside Wine, whose texts differ.
    if (!veltro::test::runningUnderWine()) {
        EXPECT_EQ(win32::messageText(win32::kErrorFileNotFound),
                  std::optional<std::string>("The system cannot find the file specified.\r\n"));
    }
}

TEST(Win32Error, EveryKnownTextEndsWithALineBreakAndUnknownCodesHaveNone) {
    int known = 0;
    // Scans codes 0 to 4999 and skips those without text, so the checks below cover only known
    // codes.
    for (std::uint32_t code = 0; code < 5000; ++code) {
        const auto text = win32::messageText(code);
        if (!text) continue;
        ++known;
        // At least one character before the "\r\n"; this also keeps the substr below from running
        // before the string's start.
        ASSERT_GE(text->size(), 3u) << code;
        EXPECT_EQ(text->substr(text->size() - 2), "\r\n") << code;
        // Also in the user's language (Wine started with LANG=fr_FR.UTF-8: "Accès refusé.").
        EXPECT_EQ(veltro::codepage::utf16ToUtf8(veltro::codepage::utf8ToUtf16(*text)), *text) << code << " is no UTF-8";
    }
    // Guards against the loop passing with no known codes at all.
    EXPECT_GT(known, 20);
    EXPECT_FALSE(win32::messageText(0xDEADBEEF).has_value());
    // 4999 lies inside the scanned range yet must have no text.
    EXPECT_FALSE(win32::messageText(4999).has_value());
}

TEST(Win32Error, ErrnoMapsToTheNearestWin32Code) {
    struct Case { int err; std::uint32_t code; };
    // Several errnos share one code: EACCES, EPERM and EISDIR all map to access denied, and EDOM
    // falls to the general failure code.
    const Case cases[] = {
        {0, win32::kErrorSuccess},
        {ENOENT, win32::kErrorFileNotFound},
        {ENOTDIR, win32::kErrorPathNotFound},
        {EACCES, win32::kErrorAccessDenied},
        {EPERM, win32::kErrorAccessDenied},
        {EISDIR, win32::kErrorAccessDenied},
        {EBADF, win32::kErrorInvalidHandle},
        {EEXIST, win32::kErrorFileExists},
        {ENOSPC, win32::kErrorDiskFull},
        {EFBIG, win32::kErrorFileTooLarge},
        {EINVAL, win32::kErrorInvalidParameter},
        {EROFS, win32::kErrorWriteProtect},
        {ENOTEMPTY, win32::kErrorDirNotEmpty},
        {EDOM, win32::kErrorGenFailure},
    };
    for (const auto& c : cases) {
        const std::uint32_t code = win32::codeFromErrno(c.err);
        EXPECT_EQ(code, c.code) << c.err;
        // Wine has no text for "file too large" (223); Windows has one.
        if (veltro::test::runningUnderWine() && code == win32::kErrorFileTooLarge) continue;
        // Every code the mapping yields should also have a text, so messages can always be shown
        // for it.
        EXPECT_TRUE(win32::messageText(code).has_value()) << "no text for " << code;
    }
}

TEST(Win32Error, MissingFileAndMissingFolderAreToldApart) {
    const auto dir = veltro::test::makeTempDir("errno");
    // With a path, ENOENT is split by whether the parent folder exists: an existing parent gives
    // file not found, a missing one gives path not found. EACCES is unaffected by the path.
    EXPECT_EQ(win32::codeFromErrno(ENOENT, dir / "missing.txt"), win32::kErrorFileNotFound);
    EXPECT_EQ(win32::codeFromErrno(ENOENT, dir / "no-folder" / "missing.txt"), win32::kErrorPathNotFound);
    EXPECT_EQ(win32::codeFromErrno(EACCES, dir / "no-folder" / "x"), win32::kErrorAccessDenied);
}

TEST(Win32Error, LastErrorBelongsToTheThread) {
    // The threads hand over through atomics alone: on Windows any system call, the thread's
    // start and join among them, may set the last error itself.
    std::atomic<int> step{0};
    // 1234 is a sentinel, so reading kErrorSuccess proves the other thread read its own, fresh
    // last error.
    std::uint32_t seenByOther = 1234, keptByOther = 0;
    std::thread other([&] {
        // Spins on the atomic rather than a lock, since locking could make system calls that
        // change the last error.
        while (step.load() != 1) {
        }
        seenByOther = win32::getLastError();
        win32::setLastErrorFromErrno(ENOENT);
        keptByOther = win32::getLastError();
        step.store(2);
    });
    // Set before step 1 is released, so the other thread's read happens after this thread already
    // holds a code.
    win32::setLastError(win32::kErrorAccessDenied);
    step.store(1);
    while (step.load() != 2) {
    }
    // Checked before join, after the other thread has set ENOENT's code on its side.
    EXPECT_EQ(win32::getLastError(), win32::kErrorAccessDenied);
    other.join();
    EXPECT_EQ(seenByOther, win32::kErrorSuccess);
    EXPECT_EQ(keptByOther, win32::kErrorFileNotFound);
    // ENOSPC maps to disk full through the same mapping that codeFromErrno uses.
    win32::setLastErrorFromErrno(ENOSPC);
    EXPECT_EQ(win32::getLastError(), win32::kErrorDiskFull);
}

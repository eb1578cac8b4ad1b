#include "platform/Win32Error.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace win32 = veltro::win32;

TEST(Win32Error, SystemTextsReadAsWindowsWritesThem) {
    struct Case { std::uint32_t code; const char* text; };
    const Case cases[] = {
        {win32::kErrorFileNotFound, "The system cannot find the file specified.\r\n"},
        {win32::kErrorPathNotFound, "The system cannot find the path specified.\r\n"},
        {win32::kErrorAccessDenied, "Access is denied.\r\n"},
        {win32::kErrorInvalidHandle, "The handle is invalid.\r\n"},
        {win32::kErrorFileExists, "The file exists.\r\n"},
        {win32::kErrorAlreadyExists, "Cannot create a file when that file already exists.\r\n"},
        {win32::kErrorDiskFull, "There is not enough space on the disk.\r\n"},
        {win32::kErrorHandleEof, "Reached the end of the file.\r\n"},
        {win32::kErrorSharingViolation,
         "The process cannot access the file because it is being used by another process.\r\n"},
        {win32::kErrorInvalidParameter, "The parameter is incorrect.\r\n"},
        {win32::kErrorNegativeSeek,
         "An attempt was made to move the file pointer before the beginning of the file.\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(win32::messageText(c.code), std::optional<std::string>(c.text)) << c.code;
    }
}

TEST(Win32Error, EveryKnownTextEndsWithALineBreakAndUnknownCodesHaveNone) {
    int known = 0;
    for (std::uint32_t code = 0; code < 5000; ++code) {
        const auto text = win32::messageText(code);
        if (!text) continue;
        ++known;
        ASSERT_GE(text->size(), 3u) << code;
        EXPECT_EQ(text->substr(text->size() - 2), "\r\n") << code;
    }
    EXPECT_GT(known, 20);
    EXPECT_FALSE(win32::messageText(0xDEADBEEF).has_value());
    EXPECT_FALSE(win32::messageText(4999).has_value());
}

TEST(Win32Error, ErrnoMapsToTheNearestWin32Code) {
    struct Case { int err; std::uint32_t code; };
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
        EXPECT_TRUE(win32::messageText(code).has_value()) << "no text for " << code;
    }
}

TEST(Win32Error, MissingFileAndMissingFolderAreToldApart) {
    const auto dir = veltro::test::makeTempDir("errno");
    EXPECT_EQ(win32::codeFromErrno(ENOENT, dir / "missing.txt"), win32::kErrorFileNotFound);
    EXPECT_EQ(win32::codeFromErrno(ENOENT, dir / "no-folder" / "missing.txt"), win32::kErrorPathNotFound);
    EXPECT_EQ(win32::codeFromErrno(EACCES, dir / "no-folder" / "x"), win32::kErrorAccessDenied);
}

TEST(Win32Error, LastErrorBelongsToTheThread) {
    win32::setLastError(win32::kErrorAccessDenied);
    std::uint32_t seenByOther = 1234;
    std::thread other([&] {
        seenByOther = win32::getLastError();
        win32::setLastErrorFromErrno(ENOENT);
    });
    other.join();
    EXPECT_EQ(seenByOther, win32::kErrorSuccess);
    EXPECT_EQ(win32::getLastError(), win32::kErrorAccessDenied);
    win32::setLastErrorFromErrno(ENOSPC);
    EXPECT_EQ(win32::getLastError(), win32::kErrorDiskFull);
}

#include "platform/FileLock.h"

#include "platform/NativePath.h"
#include "platform/Win32Error.h"

#include <cerrno>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace veltro {
namespace {

[[noreturn]] void fail(int err, const std::string& what, const fs::path& path) {
    throw std::system_error(err, std::generic_category(), what + " '" + utf8PathText(path) + "'");
}

} // namespace

#ifdef _WIN32

// Whether the file behind `handle` is being removed: a holder before us marked it on release.
bool removalPending(HANDLE handle) {
    FILE_STANDARD_INFO info{};
    return GetFileInformationByHandleEx(handle, FileStandardInfo, &info, sizeof info) && info.DeletePending;
}

ExclusiveFileLock ExclusiveFileLock::acquire(const fs::path& lockFile, const std::function<void()>& onWait) {
    bool told = false;
    // A name whose file is being removed cannot be opened until its last handle closes, which
    // happens at once after a release; the bound only keeps a stuck handle from hanging us.
    for (int attempt = 0;; ++attempt) {
        // Delete sharing lets the holder remove the file while a waiter still has it open.
        HANDLE handle = CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_ACCESS_DENIED && attempt < 10000) {
                Sleep(attempt < 100 ? 0 : 1);
                continue;
            }
            // Named for what it is: a missing folder is no refused access.
            fail(win32::errnoFromCode(error), "cannot open the lock file", lockFile);
        }
        OVERLAPPED whole{};
        if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
            if (!told && onWait) onWait();
            told = true;
            OVERLAPPED again{};
            if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &again)) {
                CloseHandle(handle);
                fail(EIO, "cannot lock", lockFile);
            }
        }
        // The holder before us removed the file while we waited on it: our lock guards nothing.
        if (!removalPending(handle)) return ExclusiveFileLock(lockFile, reinterpret_cast<std::intptr_t>(handle));
        CloseHandle(handle);
    }
}

void ExclusiveFileLock::release() noexcept {
    if (handle_ == -1) return;
    // Marked for removal while still held, so nobody can take a lock on a name that is about to
    // go; the file goes with the last handle.
    HANDLE handle = reinterpret_cast<HANDLE>(handle_);
    FILE_DISPOSITION_INFO removal{};
    removal.DeleteFile = TRUE;
    SetFileInformationByHandle(handle, FileDispositionInfo, &removal, sizeof removal);
    OVERLAPPED whole{};
    UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(handle);
    handle_ = -1;
}

#else

ExclusiveFileLock ExclusiveFileLock::acquire(const fs::path& lockFile, const std::function<void()>& onWait) {
    bool told = false;
    for (;;) {
        const int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) fail(errno, "cannot open the lock file", lockFile);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK) {
                const int err = errno;
                ::close(fd);
                fail(err, "cannot lock", lockFile);
            }
            if (!told && onWait) onWait();
            told = true;
            while (::flock(fd, LOCK_EX) != 0) {
                if (errno != EINTR) {
                    const int err = errno;
                    ::close(fd);
                    fail(err, "cannot lock", lockFile);
                }
            }
        }
        // The holder before us may have removed the file while we waited on it: then our lock
        // guards nothing, and whoever opens the name now would not see it.
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::stat(lockFile.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            return ExclusiveFileLock(lockFile, fd);
        }
        ::close(fd);
    }
}

void ExclusiveFileLock::release() noexcept {
    if (handle_ == -1) return;
    // Removed while still held, so nobody can take a lock on a name that is about to go.
    ::unlink(path_.c_str());
    ::close(static_cast<int>(handle_));
    handle_ = -1;
}

#endif

ExclusiveFileLock::ExclusiveFileLock(ExclusiveFileLock&& other) noexcept
    : path_(std::move(other.path_)), handle_(other.handle_) {
    other.handle_ = -1;
}

ExclusiveFileLock& ExclusiveFileLock::operator=(ExclusiveFileLock&& other) noexcept {
    if (this != &other) {
        release();
        path_ = std::move(other.path_);
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

ExclusiveFileLock::~ExclusiveFileLock() { release(); }

} // namespace veltro

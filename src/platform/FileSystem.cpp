/*
 * Provides a set of Win32-style file calls for the program. On Windows they pass straight to the W
 * functions; on other systems they rebuild the same results from POSIX calls. There, failures are
 * reported through setLastError with Win32 codes, often turned from errno by codeFromErrno, and a
 * handle is a plain descriptor. The hidden, system and archive bits live in an extended attribute,
 * read-only is kept in the mode's write bits, and an open without sharing is held with an
 * exclusive flock. The wildcard helpers compare names after UTF-16 case folding, and findFiles
 * sorts its results the same way.
 */
#include "platform/FileSystem.h"

#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/NativePath.h"
#include "platform/Umask.h"
#include "platform/Win32Error.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace veltro::win32 {

bool hasWildcard(std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; }

bool matchesWildcard(std::string_view pattern, std::string_view name) {
    // "*.*" matches every name, including names without a dot, as it does on Windows.
    if (pattern == "*.*" || pattern == "*") return true;
    const std::u16string p = codepage::foldCase(codepage::utf8ToUtf16(pattern));
    const std::u16string n = codepage::foldCase(codepage::utf8ToUtf16(name));
    // Greedy match with one backtrack point for the last '*': linear in practice.
    std::size_t pi = 0, ni = 0, starP = std::u16string::npos, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == u'?' || p[pi] == n[ni])) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == u'*') {
            starP = pi++;
            starN = ni;
        } else if (starP != std::u16string::npos) {
            pi = starP + 1;
            // A mismatch after a '*' lets the star take one more name character, and matching
            // restarts after it.
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == u'*') ++pi;
    return pi == p.size();
}

std::vector<fs::path> findFiles(const fs::path& pattern) {
    const std::string last = pattern.filename().string();
    // A pattern ending in a separator names no file, so nothing is found.
    if (last.empty()) {
        setLastError(kErrorFileNotFound);
        return {};
    }
    std::error_code ec;
    if (!hasWildcard(last)) {
        // Without wildcards the name is returned as given if anything exists there, whether file
        // or folder.
        if (fs::exists(pattern, ec)) return {pattern};
        setLastError(codeFromErrno(ENOENT, pattern));
        return {};
    }
    const fs::path folder = pattern.has_parent_path() ? pattern.parent_path() : fs::path(".");
    fs::directory_iterator it(folder, ec);
    if (ec) {
        // A missing folder, or one that is not a folder, reports path-not-found; other failures
        // keep the cause that codeFromErrno gives.
        setLastError(ec.value() == ENOENT || ec.value() == ENOTDIR ? kErrorPathNotFound
                                                                   : codeFromErrno(ec.value()));
        return {};
    }
    std::vector<fs::path> matches;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (matchesWildcard(last, it->path().filename().string())) {
            // Results keep the folder part only when the pattern had one; "*.txt" gives bare file
            // names.
            matches.push_back(pattern.has_parent_path() ? it->path() : it->path().filename());
        }
    }
    if (matches.empty()) {
        setLastError(kErrorFileNotFound);
        return {};
    }
    // The order a Windows folder lists its names in: alphabetical without regard to case.
    std::sort(matches.begin(), matches.end(), [](const fs::path& a, const fs::path& b) {
        return codepage::foldCase(codepage::utf8ToUtf16(a.filename().string())) <
               codepage::foldCase(codepage::utf8ToUtf16(b.filename().string()));
    });
    return matches;
}

std::optional<fs::path> tempFolder() {
#ifdef _WIN32
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    // A zero result means failure, and a result above MAX_PATH is the size the path would need, so
    // it did not fit.
    if (length == 0 || length > MAX_PATH) return std::nullopt;
    return fs::path(std::wstring(buffer, length));
#else
    const char* dir = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    fs::path folder = dir && *dir ? fs::path(dir) : fs::path("/tmp");
    folder /= ""; // ends with a separator, as Windows gives its temporary folder
    return folder;
#endif
}

#ifdef _WIN32

std::uint32_t getFileAttributes(const fs::path& path) { return GetFileAttributesW(path.c_str()); }

bool setFileAttributes(const fs::path& path, std::uint32_t attributes) {
    return SetFileAttributesW(path.c_str(), attributes) != 0;
}

bool deleteFile(const fs::path& path) { return DeleteFileW(path.c_str()) != 0; }

bool copyFile(const fs::path& source, const fs::path& destination, bool failIfExists) {
    return CopyFileW(source.c_str(), destination.c_str(), failIfExists) != 0;
}

std::optional<fs::path> createTempFile(const fs::path& folder, std::string_view prefix) {
    wchar_t buffer[MAX_PATH + 1];
    const std::wstring widePrefix = pathFromUtf8(prefix).wstring();
    // The unique argument 0 lets the system pick the number and create the empty file.
    if (GetTempFileNameW(folder.c_str(), widePrefix.c_str(), 0, buffer) == 0) return std::nullopt;
    return fs::path(buffer);
}

FileHandle createFile(const fs::path& path, std::uint32_t desiredAccess, std::uint32_t creationDisposition) {
    // The sharing mode 0 keeps every other opener out while this handle is open.
    return reinterpret_cast<FileHandle>(CreateFileW(path.c_str(), desiredAccess, 0, nullptr, creationDisposition,
                                                    FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::uint32_t setFilePointer(FileHandle handle, std::int32_t distance, std::uint32_t moveMethod) {
    return SetFilePointer(reinterpret_cast<HANDLE>(handle), distance, nullptr, moveMethod);
}

bool closeHandle(FileHandle handle) { return CloseHandle(reinterpret_cast<HANDLE>(handle)) != 0; }

#else

namespace {

// The attribute holds text; readDosAttributes and writeDosAttributes are its only readers and
// writers here.
constexpr const char* kDosAttributeName = "user.DOSATTRIB";
// Only these bits are kept in the attribute; directory and read-only come from the mode.
constexpr std::uint32_t kDosAttributeMask = kFileAttributeHidden | kFileAttributeSystem | kFileAttributeArchive;

// Records the Win32 code for getLastError and returns false, so a caller can return it directly.
bool fail(std::uint32_t code) {
    setLastError(code);
    return false;
}

bool failFromErrno(int err, const fs::path& path) { return fail(codeFromErrno(err, path)); }

// A file counts as read-only only when nobody, not even its owner, has a write bit.
bool isReadOnlyMode(mode_t mode) { return (mode & 0222) == 0; }

// Wine writes the bits as text, "0x" and hexadecimal digits, without a terminating NUL.
std::uint32_t readDosAttributes(const fs::path& path) {
    char data[16];
    // One byte is kept back for the terminating NUL added below. A missing attribute returns -1
    // and fails the length check.
    const ssize_t length = ::getxattr(path.c_str(), kDosAttributeName, data, sizeof data - 1);
    // At least one digit must follow "0x"; anything else counts as no bits set.
    if (length <= 2 || data[0] != '0' || (data[1] != 'x' && data[1] != 'X')) return 0;
    data[length] = '\0';
    char* end = nullptr;
    const unsigned long value = std::strtoul(data + 2, &end, 16);
    // Digits followed by other characters are rejected as a whole rather than read in part.
    if (end == data + 2 || (*end != '\0')) return 0;
    return static_cast<std::uint32_t>(value) & kDosAttributeMask;
}

// Like Wine, an empty set removes the attribute. A file system without extended attributes
// simply does not keep these bits.
void writeDosAttributes(const fs::path& path, std::uint32_t attributes) {
    // Bits outside the mask are dropped, so directory or read-only are never written into the
    // attribute.
    attributes &= kDosAttributeMask;
    if (attributes == 0) {
        ::removexattr(path.c_str(), kDosAttributeName);
        return;
    }
    char data[16];
    // snprintf's length leaves out the NUL, so the attribute is stored without one; the result is
    // "0x" and lowercase hex digits.
    const int length = std::snprintf(data, sizeof data, "0x%x", attributes);
    ::setxattr(path.c_str(), kDosAttributeName, data, static_cast<std::size_t>(length), 0);
}

} // namespace

std::uint32_t getFileAttributes(const fs::path& path) {
    struct stat st {};
    // lstat looks at a link itself rather than at its target.
    if (::lstat(path.c_str(), &st) != 0) {
        failFromErrno(errno, path);
        return kInvalidFileAttributes;
    }
    if (S_ISLNK(st.st_mode)) {
        // The link's own: a link to a folder reads as one, as Windows shows a folder link.
        struct stat target {};
        // A broken link, or one to a file, reads as normal.
        return ::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode) ? kFileAttributeDirectory : kFileAttributeNormal;
    }
    std::uint32_t attributes = readDosAttributes(path);
    if (S_ISDIR(st.st_mode)) attributes |= kFileAttributeDirectory;
    else if (isReadOnlyMode(st.st_mode)) attributes |= kFileAttributeReadOnly;
    // No bit set gives the normal value, as Windows reports a plain file.
    return attributes == 0 ? kFileAttributeNormal : attributes;
}

bool setFileAttributes(const fs::path& path, std::uint32_t attributes) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return failFromErrno(errno, path);
    // A link has no attributes of its own here, and the file it points to may lie anywhere (a
    // package's target replaces the link instead). Only the normal set needs nothing done.
    if (S_ISLNK(st.st_mode)) return (attributes & ~kFileAttributeNormal) == 0 ? true : fail(kErrorAccessDenied);
    // Folders keep their mode; only their extended-attribute bits change.
    if (!S_ISDIR(st.st_mode)) {
        // Read-only takes every write bit away; clearing it gives write permission back where
        // there is read permission, within the umask (as Wine does).
        mode_t mode = st.st_mode & 07777;
        if (attributes & kFileAttributeReadOnly) mode &= ~mode_t(0222);
        else if (isReadOnlyMode(mode)) mode |= (0200 | ((mode & 044) >> 1)) & ~static_cast<mode_t>(processUmask());
        // chmod is called only when the mode really changes.
        if (mode != (st.st_mode & 07777) && ::chmod(path.c_str(), mode) != 0) return failFromErrno(errno, path);
    }
    // Runs on every path that gets here, so a set with no hidden, system or archive bit removes
    // the attribute.
    writeDosAttributes(path, attributes);
    return true;
}

bool deleteFile(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return failFromErrno(errno, path);
    // Deleting a folder, or a read-only plain file, is refused with access denied, as Windows
    // refuses it.
    if (S_ISDIR(st.st_mode)) return fail(kErrorAccessDenied);
    if (S_ISREG(st.st_mode) && isReadOnlyMode(st.st_mode)) return fail(kErrorAccessDenied);
    if (::unlink(path.c_str()) != 0) return failFromErrno(errno, path);
    return true;
}

bool copyFile(const fs::path& source, const fs::path& destination, bool failIfExists) {
    struct stat from {};
    if (::stat(source.c_str(), &from) != 0) return failFromErrno(errno, source);
    // The source is checked with stat, which follows links, so copying a link copies its target's
    // content.
    if (S_ISDIR(from.st_mode)) return fail(kErrorAccessDenied);
    struct stat to {};
    if (::stat(destination.c_str(), &to) == 0) {
        if (failIfExists) return fail(kErrorFileExists);
        // An existing read-only or folder destination is refused, as CopyFile does on Windows.
        if (S_ISDIR(to.st_mode) || isReadOnlyMode(to.st_mode)) return fail(kErrorAccessDenied);
    }
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return failFromErrno(errno, source);
    try {
        // The content goes through AtomicFileWriter, and commit() runs only after the whole source
        // has been read.
        AtomicFileWriter writer(destination);
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = ::read(in, buffer, sizeof buffer);
            // An interrupted read is retried; any other read error is thrown so that the catch
            // below closes the source.
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) throw std::system_error(errno, std::generic_category());
            if (got == 0) break;
            writer.write(std::string_view(buffer, static_cast<std::size_t>(got)));
        }
        ::close(in);
        writer.commit();
    } catch (const std::system_error& e) {
        ::close(in);
        // The code comes from the caught exception, whether it was thrown by the read or by the
        // writer.
        return failFromErrno(e.code().value(), destination);
    }
    ::chmod(destination.c_str(), from.st_mode & 07777);
    writeDosAttributes(destination, readDosAttributes(source));
    return true;
}

std::optional<fs::path> createTempFile(const fs::path& folder, std::string_view prefix) {
    // Windows takes at most three characters of the prefix.
    std::u16string shortPrefix = codepage::utf8ToUtf16(prefix).substr(0, 3);
    const std::string start = codepage::utf16ToUtf8(shortPrefix);
    std::mt19937 random(static_cast<unsigned>(
        std::random_device{}() ^ std::chrono::steady_clock::now().time_since_epoch().count()));
    // Starts at a random value from 1 to 0xFFFF.
    unsigned unique = random() % 0xFFFFu + 1;
    // Every value is tried once at most. The step wraps 0xFFFF to 1, so zero never occurs, and a
    // name such as "abc1F3A.tmp" results.
    for (unsigned attempt = 0; attempt < 0xFFFFu; ++attempt, unique = unique % 0xFFFFu + 1) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", unique);
        const fs::path candidate = folder / (start + hex + ".tmp");
        // O_EXCL claims the name. The empty file is left in place, so another caller cannot pick
        // the same name.
        const int fd = ::open(candidate.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno == EEXIST) continue;
        // A missing folder, or one that is not a folder, reports the directory error; other causes
        // are turned by codeFromErrno.
        setLastError(errno == ENOENT || errno == ENOTDIR ? kErrorDirectory : codeFromErrno(errno));
        return std::nullopt;
    }
    setLastError(kErrorFileExists);
    return std::nullopt;
}

FileHandle createFile(const fs::path& path, std::uint32_t desiredAccess, std::uint32_t creationDisposition) {
    const bool wantsWrite = (desiredAccess & kGenericWrite) != 0;
    int flags = O_CLOEXEC;
    // Write access without read opens write-only, and no write access opens read-only.
    flags |= wantsWrite ? ((desiredAccess & kGenericRead) ? O_RDWR : O_WRONLY) : O_RDONLY;
    bool truncate = false;
    switch (creationDisposition) {
    case kCreateNew: flags |= O_CREAT | O_EXCL; break;
    case kCreateAlways: flags |= O_CREAT; truncate = true; break;
    case kOpenExisting: break;
    case kOpenAlways: flags |= O_CREAT; break;
    case kTruncateExisting: truncate = true; break;
    default: fail(kErrorInvalidParameter); return kInvalidHandleValue;
    }
    // Truncating needs write access, so that combination is rejected before anything is touched.
    if (truncate && !wantsWrite) {
        fail(kErrorInvalidParameter);
        return kInvalidHandleValue;
    }
    struct stat st {};
    // These checks match what CreateFile refuses. O_EXCL still decides for a file created after
    // this stat.
    if (::stat(path.c_str(), &st) == 0) {
        if (creationDisposition == kCreateNew) {
            fail(kErrorFileExists);
            return kInvalidHandleValue;
        }
        // A folder is never opened, and a read-only file is not opened for writing or truncation.
        if (S_ISDIR(st.st_mode) || ((wantsWrite || truncate) && isReadOnlyMode(st.st_mode))) {
            fail(kErrorAccessDenied);
            return kInvalidHandleValue;
        }
    }
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        failFromErrno(errno, path);
        return kInvalidHandleValue;
    }
    // Opened without sharing: the lock comes before any truncation, so a file another handle
    // holds is left untouched.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        // A lock another holder has reports as a sharing violation; any other flock failure keeps
        // its own cause.
        fail(err == EWOULDBLOCK ? kErrorSharingViolation : codeFromErrno(err));
        return kInvalidHandleValue;
    }
    // Truncation runs only once the lock is held.
    if (truncate && ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        failFromErrno(err, path);
        return kInvalidHandleValue;
    }
    // The descriptor itself serves as the handle, and closeHandle or File::adopt take it from
    // there.
    return fd;
}

std::uint32_t setFilePointer(FileHandle handle, std::int32_t distance, std::uint32_t moveMethod) {
    const int fd = static_cast<int>(handle);
    off_t base = 0;
    // FILE_BEGIN moves from 0, so distance is the new position itself.
    if (moveMethod == kFileCurrent) base = ::lseek(fd, 0, SEEK_CUR);
    else if (moveMethod == kFileEnd) base = ::lseek(fd, 0, SEEK_END);
    else if (moveMethod != kFileBegin) return fail(kErrorInvalidParameter), kInvalidSetFilePointer;
    if (base < 0) return fail(codeFromErrno(errno)), kInvalidSetFilePointer;
    const long long target = static_cast<long long>(base) + distance;
    // Worked example: base 100 and distance -200 give -100, so the seek fails with the
    // negative-seek code.
    if (target < 0) return fail(kErrorNegativeSeek), kInvalidSetFilePointer;
    // Positions are 32-bit only, and kInvalidSetFilePointer itself is the failure signal, so it
    // and anything larger are refused.
    if (target >= static_cast<long long>(kInvalidSetFilePointer)) {
        return fail(kErrorInvalidParameter), kInvalidSetFilePointer;
    }
    if (::lseek(fd, static_cast<off_t>(target), SEEK_SET) < 0) {
        return fail(codeFromErrno(errno)), kInvalidSetFilePointer;
    }
    // The position is returned only after the seek succeeded, so a failed lseek leaves no new
    // position reported.
    return static_cast<std::uint32_t>(target);
}

bool closeHandle(FileHandle handle) {
    // A negative or unclosable handle reports an invalid handle, whatever errno the close left.
    if (handle < 0 || ::close(static_cast<int>(handle)) != 0) return fail(kErrorInvalidHandle);
    return true;
}

#endif

} // namespace veltro::win32

/*
 * Gives the program one file object over the C runtime's descriptors on Windows and POSIX
 * descriptors elsewhere. openFile turns an Access value into open flags, and the constructor or
 * adopt stores the descriptor in fd_. Every failing call goes through fail(), which keeps the
 * errno value in error_ and returns false, so bool methods can return it directly and counting
 * methods can pair it with -1. Reads and writes retry on EINTR, and on Windows they cap each
 * call's size. readWholeFile combines the constructor, describe() and read() to load a whole plain
 * file.
 */
#include "platform/File.h"

#include "platform/NativePath.h"
#include "platform/Win32Error.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace veltro {
namespace {

#ifdef _WIN32

// The CRT reads and writes at most an int's worth per call.
constexpr std::size_t kLargestCall = 0x40000000;

// _wopen takes the UTF-16 name, and _O_NOINHERIT keeps the descriptor out of any child process.
int openFile(const std::filesystem::path& path, File::Access access, bool privateFile) {
    int flags = _O_BINARY | _O_NOINHERIT;
    switch (access) {
    case File::Access::Read: flags |= _O_RDONLY; break;
    // There is no _O_TRUNC here, so an existing file keeps its content when it is opened
    // read-write.
    case File::Access::ReadWrite: flags |= _O_RDWR | _O_CREAT; break;
    // _O_EXCL together with _O_CREAT makes the open fail with EEXIST when the name already exists.
    case File::Access::CreateNew: flags |= _O_WRONLY | _O_CREAT | _O_EXCL; break;
    }
    (void)privateFile; // Windows files carry no permission bits of their own.
    // The permission argument only counts when the file is created; _S_IWRITE keeps the new file
    // writable.
    return ::_wopen(path.c_str(), flags, _S_IREAD | _S_IWRITE);
}

// The Win32 code of the last failure is mapped to an errno value, so error() has one meaning on
// both systems.
int errnoFromLastError() { return win32::errnoFromCode(GetLastError()); }

// The HANDLE still belongs to the descriptor; closing the descriptor closes it too.
HANDLE systemHandle(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// Splits a 64-bit offset into the two halves OVERLAPPED holds: offset 0x100000010 gives Offset
// 0x10 and OffsetHigh 1. The other fields stay zero, so no event is signalled.
OVERLAPPED at(std::int64_t offset) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    return where;
}

#else

// O_CLOEXEC closes the descriptor in any program this one starts with exec.
int openFile(const std::filesystem::path& path, File::Access access, bool privateFile) {
    int flags = O_CLOEXEC;
    switch (access) {
    case File::Access::Read: flags |= O_RDONLY; break;
    case File::Access::ReadWrite: flags |= O_RDWR | O_CREAT; break;
    case File::Access::CreateNew: flags |= O_WRONLY | O_CREAT | O_EXCL; break;
    }
    // The umask still applies to both modes: with umask 022, 0666 gives 0644 and 0600 stays 0600.
    return ::open(path.c_str(), flags, privateFile ? 0600 : 0666);
}

#endif

} // namespace

// On failure fd_ stays negative and error_ keeps the errno that the open left.
File::File(const std::filesystem::path& path, Access access, bool privateFile) {
    fd_ = openFile(path, access, privateFile);
    if (fd_ < 0) error_ = errno;
}

File File::adopt(std::intptr_t handle) {
    File file;
#ifdef _WIN32
    // The new descriptor owns the handle, so closing this File closes the handle as well.
    file.fd_ = ::_open_osfhandle(handle, _O_BINARY);
    if (file.fd_ < 0) file.error_ = EBADF;
#else
    // On POSIX the handle is already a descriptor; a negative one leaves the object closed, with
    // EBADF.
    file.fd_ = handle >= 0 ? static_cast<int>(handle) : -1;
    if (file.fd_ < 0) file.error_ = EBADF;
#endif
    return file;
}

// The source gets -1, so its destructor and close() leave the moved descriptor alone.
File::File(File&& other) noexcept : fd_(other.fd_), error_(other.error_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far is closed first so it is not leaked; the self-move check
        // keeps it from closing its own.
        close();
        fd_ = other.fd_;
        error_ = other.error_;
        other.fd_ = -1;
    }
    return *this;
}

File::~File() { close(); }

// Setting errno as well lets callers that look at errno, such as the read loops, see the same
// cause.
bool File::fail(int err) noexcept {
    error_ = err;
    errno = err;
    return false;
}

bool File::describe(Facts& facts) {
#ifdef _WIN32
    struct _stat64 info {};
    if (::_fstat64(fd_, &info) != 0) return fail(errno);
    facts.regular = (info.st_mode & _S_IFMT) == _S_IFREG;
    facts.folder = (info.st_mode & _S_IFMT) == _S_IFDIR;
#else
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return fail(errno);
    facts.regular = S_ISREG(info.st_mode);
    facts.folder = S_ISDIR(info.st_mode);
#endif
    facts.size = static_cast<std::int64_t>(info.st_size);
    facts.modified = static_cast<std::int64_t>(info.st_mtime);
#ifdef _WIN32
    // The last write as the file system keeps it, in 100-nanosecond steps since 1601.
    BY_HANDLE_FILE_INFORMATION handleInfo{};
    // _fstat64 gives whole seconds only, so the last-write time is asked from the system handle a
    // second time.
    if (!::GetFileInformationByHandle(reinterpret_cast<HANDLE>(::_get_osfhandle(fd_)), &handleInfo)) {
        return fail(errnoFromLastError());
    }
    constexpr std::uint64_t kStepsFrom1601To1970 = 116444736000000000ULL;
    const std::uint64_t steps = (static_cast<std::uint64_t>(handleInfo.ftLastWriteTime.dwHighDateTime) << 32) |
                                handleInfo.ftLastWriteTime.dwLowDateTime;
    // A time before 1970 becomes 0 and does not wrap around the unsigned value.
    const std::uint64_t since1970 = steps >= kStepsFrom1601To1970 ? steps - kStepsFrom1601To1970 : 0;
    // Worked example: 15,000,000 steps after 1970 give 1 second and 5,000,000 × 100 = 500,000,000
    // nanoseconds, which makes 1,500,000,000.
    facts.modifiedNanoseconds = static_cast<std::int64_t>(since1970 / 10000000) * 1000000000 +
                                static_cast<std::int64_t>(since1970 % 10000000) * 100;
#else
    facts.modifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
#endif
    return true;
}

std::int64_t File::read(void* out, std::size_t count) {
    for (;;) {
#ifdef _WIN32
        // A larger request reads at most kLargestCall bytes and returns a short count. Callers
        // that need everything loop, as readWholeFile does.
        const auto n = ::_read(fd_, out, static_cast<unsigned>(std::min(count, kLargestCall)));
#else
        const auto n = ::read(fd_, out, count);
#endif
        if (n >= 0) return static_cast<std::int64_t>(n);
        // An interrupted call is tried again; any other failure is recorded and reported as -1.
        if (errno != EINTR) return (fail(errno), -1);
    }
}

std::int64_t File::readAt(void* out, std::size_t count, std::int64_t offset) {
#ifdef _WIN32
    OVERLAPPED where = at(offset);
    DWORD got = 0;
    // An offset in OVERLAPPED on a handle not opened for overlapped I/O reads at that offset
    // synchronously.
    if (ReadFile(systemHandle(fd_), out, static_cast<DWORD>(std::min(count, kLargestCall)), &got, &where)) return got;
    // A read that starts at or past the end reports ERROR_HANDLE_EOF; it is turned into 0, as
    // pread gives.
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    return (fail(errnoFromLastError()), -1);
#else
    for (;;) {
        const ssize_t got = ::pread(fd_, out, count, static_cast<off_t>(offset));
        if (got >= 0) return got;
        if (errno != EINTR) return (fail(errno), -1);
    }
#endif
}

bool File::write(std::string_view bytes) {
    while (!bytes.empty()) {
#ifdef _WIN32
        const auto put = ::_write(fd_, bytes.data(), static_cast<unsigned>(std::min(bytes.size(), kLargestCall)));
#else
        const auto put = ::write(fd_, bytes.data(), bytes.size());
#endif
        if (put < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        // A short write drops the bytes already written, and the loop sends the rest.
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

bool File::writeAt(std::string_view bytes, std::int64_t offset) {
    while (!bytes.empty()) {
#ifdef _WIN32
        // The OVERLAPPED is rebuilt on each pass from the offset that was moved forward after the
        // last partial write.
        OVERLAPPED where = at(offset);
        DWORD put = 0;
        if (!WriteFile(systemHandle(fd_), bytes.data(), static_cast<DWORD>(std::min(bytes.size(), kLargestCall)), &put, &where)) {
            return fail(errnoFromLastError());
        }
#else
        const ssize_t put = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (put < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
#endif
        bytes.remove_prefix(static_cast<std::size_t>(put));
        offset += static_cast<std::int64_t>(put);
    }
    return true;
}

bool File::writeParts(std::span<const std::string_view> parts) {
    std::size_t first = 0;
#ifndef _WIN32
    // Most files are written whole by one call for all their parts.
    constexpr std::size_t kMostPieces = 8;
    // writev is used only for two to eight parts. A single part, or more than eight, goes through
    // write() one part at a time.
    if (parts.size() > 1 && parts.size() <= kMostPieces) {
        iovec pieces[kMostPieces];
        std::size_t total = 0;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            pieces[i] = {const_cast<char*>(parts[i].data()), parts[i].size()};
            total += parts[i].size();
        }
        ssize_t written = ::writev(fd_, pieces, static_cast<int>(parts.size()));
        // An interrupted writev leaves written at -1, so done becomes 0 and everything is sent
        // again from the first part.
        if (written < 0 && errno != EINTR) return fail(errno);
        if (written == static_cast<ssize_t>(total)) return true;
        // Cut short: the rest goes part by part from where the call stopped.
        std::size_t done = written > 0 ? static_cast<std::size_t>(written) : 0;
        // Skips the parts writev finished. With parts of 4, 6 and 5 bytes and 7 written: part 0 is
        // skipped with 3 left over, part 1 gets its last 3 bytes, and part 2 follows in the loop
        // below.
        for (; first < parts.size() && done >= parts[first].size(); ++first) done -= parts[first].size();
        if (first < parts.size() && !write(parts[first].substr(done))) return false;
        // The part finished just above is passed over by the loop below.
        if (first < parts.size()) ++first;
    }
#endif
    for (std::size_t i = first; i < parts.size(); ++i) {
        if (!write(parts[i])) return false;
    }
    return true;
}

bool File::sync() {
#ifdef _WIN32
    // _commit asks the runtime to flush the file's buffers to the disk.
    if (::_commit(fd_) != 0) return fail(errno);
#else
    if (::fsync(fd_) != 0) return fail(errno);
#endif
    return true;
}

bool File::setPermissions(unsigned mode) {
#ifdef _WIN32
    (void)mode;
#else
    if (::fchmod(fd_, static_cast<mode_t>(mode)) != 0) return fail(errno);
#endif
    return true;
}

bool File::close() {
    if (fd_ < 0) return true;
    const int fd = fd_;
    // fd_ is cleared before the close call, so a failed close is never tried again and a second
    // close() returns true.
    fd_ = -1;
#ifdef _WIN32
    if (::_close(fd) != 0) return fail(errno);
#else
    if (::close(fd) != 0) return fail(errno);
#endif
    return true;
}

bool readWholeFile(const std::filesystem::path& path, std::string& into, int* error) {
    const auto failed = [&](int err) {
        if (error) *error = err;
        return false;
    };
    File reader(path, File::Access::Read);
    File::Facts facts;
    // When the open failed, error() still holds the cause the constructor stored.
    if (!reader.open() || !reader.describe(facts)) return failed(reader.error());
    // A folder, pipe or device has no size to read up to, so anything but a plain file fails with
    // EISDIR.
    if (!facts.regular) return failed(EISDIR);
    // The size from describe() sets the length; bytes added after that call are not read.
    into.resize(static_cast<std::size_t>(facts.size));
    std::size_t got = 0;
    while (got < into.size()) {
        const std::int64_t n = reader.read(into.data() + got, into.size() - got);
        if (n < 0) return failed(reader.error());
        if (n == 0) return failed(EIO); // shrank while it was read
        got += static_cast<std::size_t>(n);
    }
    return true;
}

std::string readWholeFile(const std::filesystem::path& path) {
    std::string bytes;
    int error = 0;
    if (!readWholeFile(path, bytes, &error)) {
        // The errno value is reported with the generic category, so code() compares equal to
        // std::errc values.
        throw std::system_error(error, std::generic_category(), "cannot read '" + utf8PathText(path) + "'");
    }
    return bytes;
}

bool isTerminal(int standardStream) {
#ifdef _WIN32
    // _isatty takes every character device for a terminal, NUL among them: only a console is one.
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(standardStream));
    DWORD mode = 0;
    // _get_osfhandle gives INVALID_HANDLE_VALUE for a descriptor that is not open, and
    // GetConsoleMode succeeds only for a console.
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
#else
    return ::isatty(standardStream) != 0;
#endif
}

} // namespace veltro

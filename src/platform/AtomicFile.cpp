#include "platform/AtomicFile.h"

#include "platform/Umask.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace veltro {
namespace {

int simulatedWriteError = 0;
fs::path simulatedFolder;

[[noreturn]] void fail(int err, const std::string& what, const fs::path& path) {
    throw std::system_error(err, std::generic_category(), what + " '" + path.string() + "'");
}

// Our own read-only rule: no write permission bit means read-only, even for root.
void refuseReadOnlyTarget(const fs::path& target) {
    std::error_code ec;
    const auto status = fs::status(target, ec);
    if (ec || !fs::exists(status)) return;
    if ((status.permissions() & fs::perms::all & (fs::perms::owner_write | fs::perms::group_write |
                                                   fs::perms::others_write)) == fs::perms::none) {
        fail(EACCES, "cannot replace the read-only file", target);
    }
}

#ifdef _WIN32

int openTempFile(const fs::path& target, fs::path& temp) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temp = folder / ("." + target.filename().string() + "." +
                         std::to_string(GetCurrentProcessId()) + "." + std::to_string(GetTickCount() + attempt) + ".tmp");
        const int fd = _wopen(temp.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}
int writeSomeBytes(int fd, const char* data, std::size_t size) {
    return _write(fd, data, static_cast<unsigned>(size > 0x40000000 ? 0x40000000 : size));
}
int syncFile(int fd) { return _commit(fd); }
int closeFile(int fd) { return _close(fd); }
int replaceFile(const fs::path& from, const fs::path& to) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return -1;
}
void syncFolder(const fs::path&) {} // MOVEFILE_WRITE_THROUGH already waited for the disk.

#else

int openTempFile(const fs::path& target, fs::path& temp) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(pattern.data()); // O_CREAT | O_EXCL
    if (fd < 0) return fd;
    temp = pattern;
    // mkstemp makes the file private; give it the mode a newly written file would have, or the
    // mode of the file it replaces.
    struct stat existing {};
    mode_t mode;
    if (::stat(target.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        mode = 0666 & ~static_cast<mode_t>(processUmask());
    }
    ::fchmod(fd, mode);
    return fd;
}
ssize_t writeSomeBytes(int fd, const char* data, std::size_t size) { return ::write(fd, data, size); }
int syncFile(int fd) { return ::fsync(fd); }
int closeFile(int fd) { return ::close(fd); }
int replaceFile(const fs::path& from, const fs::path& to) { return ::rename(from.c_str(), to.c_str()); }
void syncFolder(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return; // The rename is done; a folder we cannot open cannot be synced either.
    ::fsync(fd);
    ::close(fd);
}

#endif

bool writeFailsFor(const fs::path& target) {
    return simulatedWriteError != 0 && (simulatedFolder.empty() || target.parent_path() == simulatedFolder);
}

auto writeSome(const fs::path& target, int fd, const char* data, std::size_t size) {
    if (writeFailsFor(target)) {
        errno = simulatedWriteError;
        return decltype(writeSomeBytes(fd, data, size))(-1);
    }
    return writeSomeBytes(fd, data, size);
}

} // namespace

void simulateWriteFailure(int err, const fs::path& folder) {
    simulatedWriteError = err;
    simulatedFolder = folder;
}

AtomicFileWriter::AtomicFileWriter(const fs::path& target) : target_(target) {
    refuseReadOnlyTarget(target_);
    fd_ = openTempFile(target_, temp_);
    if (fd_ < 0) fail(errno, "cannot create a temporary file beside", target_);
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ >= 0) closeFile(fd_);
    if (!committed_ && !temp_.empty()) {
        std::error_code ec;
        fs::remove(temp_, ec);
    }
}

void AtomicFileWriter::write(std::string_view bytes) {
    if (fd_ < 0) fail(EBADF, "cannot write after committing", target_);
    while (!bytes.empty()) {
        const auto written = writeSome(target_, fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(errno, "cannot write the new content of", target_);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void AtomicFileWriter::commit(bool sync) {
    if (fd_ < 0) fail(EBADF, "cannot commit twice", target_);
    if (sync && syncFile(fd_) != 0) fail(errno, "cannot flush the new content of", target_);
    const int fd = fd_;
    fd_ = -1;
    if (closeFile(fd) != 0) fail(errno, "cannot flush the new content of", target_);
    refuseReadOnlyTarget(target_);
    if (replaceFile(temp_, target_) != 0) fail(errno, "cannot replace", target_);
    committed_ = true;
    if (sync) syncFolder(target_);
}

void writeFileAtomically(const fs::path& target, std::string_view bytes, bool sync) {
    AtomicFileWriter writer(target);
    writer.write(bytes);
    writer.commit(sync);
}

void writeNewFile(const fs::path& target, std::initializer_list<std::string_view> parts) {
#ifdef _WIN32
    const int fd = _wopen(target.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
#else
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
    if (fd < 0) fail(errno, "cannot create", target);
    int err = 0;
    std::vector<std::string_view> left(parts);
#ifndef _WIN32
    // Most files are written whole by one call for all their parts.
    if (left.size() > 1 && left.size() <= 8) {
        iovec pieces[8];
        std::size_t total = 0;
        for (std::size_t i = 0; i < left.size(); ++i) {
            pieces[i] = {const_cast<char*>(left[i].data()), left[i].size()};
            total += left[i].size();
        }
        ssize_t written = writeFailsFor(target) ? (errno = simulatedWriteError, -1) : ::writev(fd, pieces, static_cast<int>(left.size()));
        if (written < 0 && errno != EINTR) err = errno;
        if (written == static_cast<ssize_t>(total)) left.clear();
        for (std::size_t i = 0; written > 0 && i < left.size(); ++i) {
            const std::size_t taken = std::min<std::size_t>(static_cast<std::size_t>(written), left[i].size());
            left[i].remove_prefix(taken);
            written -= static_cast<ssize_t>(taken);
        }
    }
#endif
    for (std::string_view bytes : left) {
        while (!bytes.empty() && err == 0) {
            const auto written = writeSome(target, fd, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno != EINTR) err = errno;
                continue;
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    }
    if (closeFile(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
        std::error_code ec;
        fs::remove(target, ec);
        fail(err, "cannot write", target);
    }
}

void moveReplacing(const fs::path& from, const fs::path& to) {
#ifdef _WIN32
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) return;
    fail(GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO, "cannot move " + from.string() + " to", to);
#else
    if (::rename(from.c_str(), to.c_str()) == 0) return;
    if (errno != EXDEV) fail(errno, "cannot move " + from.string() + " to", to);
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) fail(ec.value(), "cannot copy " + from.string() + " to", to);
    fs::remove(from, ec);
#endif
}

} // namespace veltro

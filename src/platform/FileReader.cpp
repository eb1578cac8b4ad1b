#include "platform/FileReader.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace veltro {

FileReader::FileReader(const std::filesystem::path& path) {
#ifdef _WIN32
    fd_ = _wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    struct _stat64 info {};
    if (fd_ >= 0 && (_fstat64(fd_, &info) != 0 || (info.st_mode & _S_IFREG) == 0)) {
#else
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd_ >= 0 && (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))) {
#endif
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ >= 0) size_ = static_cast<std::int64_t>(info.st_size);
}

FileReader::~FileReader() {
    if (fd_ >= 0) ::close(fd_);
}

std::int64_t FileReader::read(char* out, std::size_t count) {
    for (;;) {
#ifdef _WIN32
        const auto n = ::_read(fd_, out, static_cast<unsigned>(count > 0x40000000 ? 0x40000000 : count));
#else
        const auto n = ::read(fd_, out, count);
#endif
        if (n < 0 && errno == EINTR) continue;
        return static_cast<std::int64_t>(n);
    }
}

bool isTerminal(int standardStream) {
#ifdef _WIN32
    return ::_isatty(standardStream) != 0;
#else
    return ::isatty(standardStream) != 0;
#endif
}

} // namespace veltro

#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace veltro {

// One open file: every read and write of file content in the program goes through it. It is
// opened by its full name (UTF-16 on Windows, so any name the file system holds can be opened),
// always binary (no line-end or end-of-file byte is touched), and its handle is never inherited
// by a program this one starts. Closed with the object.
//
// Failures come back as errno values (ENOENT, EACCES, EEXIST, ENOSPC, ...) on every system, so
// callers have one set of causes to tell apart.
class File {
public:
    enum class Access {
        Read,       // an existing file, for reading
        ReadWrite,  // reading and writing; created empty when missing; nothing is cut off
        CreateNew,  // writing into a new file; one that exists already fails with EEXIST
    };

    File() = default;
    // Opens `path`; open() tells whether it worked and error() why not. A new file gets the
    // permissions a new file of the user gets (0666 less the umask), unless `privateFile` asks
    // for the owner's alone (a temporary file whose permissions are set before it is used).
    File(const std::filesystem::path& path, Access access, bool privateFile = false);
    // Takes over a file the platform's CreateFile opened (win32::createFile: the descriptor on
    // Linux, the HANDLE on Windows), so a stream opened the Win32 way reads and writes through
    // File too; closed with the object.
    static File adopt(std::intptr_t handle);
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    bool open() const noexcept { return fd_ >= 0; }
    // Why the file could not be opened, or why the last call failed.
    int error() const noexcept { return error_; }

    // What the open handle is, so nothing can swap the file between the open and the question.
    struct Facts {
        bool regular = false;  // a plain file (not a folder, device or pipe)
        bool folder = false;
        std::int64_t size = 0;
        std::int64_t modified = 0;  // seconds since 1970 UTC, as the system's stat gives them
        std::int64_t modifiedNanoseconds = 0;  // the same to the nanosecond, as finely as the system keeps it
    };
    // False when the system cannot tell (error()).
    bool describe(Facts& facts);

    // Up to `count` bytes at the current position: the number read, 0 at the end, -1 on failure.
    std::int64_t read(void* out, std::size_t count);
    // The same at the 0-based `offset`, leaving the current position alone.
    std::int64_t readAt(void* out, std::size_t count, std::int64_t offset);
    // All of `bytes` at the current position, or false (error()).
    bool write(std::string_view bytes);
    // All of `bytes` at the 0-based `offset`.
    bool writeAt(std::string_view bytes, std::int64_t offset);
    // All parts one after the other, as one system call where the system has one for it.
    bool writeParts(std::span<const std::string_view> parts);

    // Waits until what was written is on the disk.
    bool sync();
    // Sets the permission bits (Linux: the mode; Windows keeps no such bits and accepts any).
    bool setPermissions(unsigned mode);
    // Closes now; false (error()) when the system reports a failure of a delayed write.
    bool close();

    // The system's descriptor, for tests that check how it was opened.
    int descriptor() const noexcept { return fd_; }

private:
    bool fail(int err) noexcept;

    int fd_ = -1;
    int error_ = 0;
};

// The whole plain file at `path` into `into`, whose memory is reused from call to call (a pass
// over thousands of files allocates once); false when it cannot be read, with the errno value of
// the cause in `error` when asked (EISDIR for anything but a plain file).
bool readWholeFile(const std::filesystem::path& path, std::string& into, int* error = nullptr);
// The same as a new text; a failure raises std::system_error naming the file.
std::string readWholeFile(const std::filesystem::path& path);

// Whether standard input (0) or standard error (2) is a terminal.
bool isTerminal(int standardStream);

} // namespace veltro

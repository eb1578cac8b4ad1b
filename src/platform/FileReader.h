#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace veltro {

// A regular file opened for reading from its start, binary, its handle not inherited by child
// programs. Closed with the object.
class FileReader {
public:
    // Not open() when the file cannot be opened or is no regular file.
    explicit FileReader(const std::filesystem::path& path);
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    ~FileReader();

    bool open() const noexcept { return fd_ >= 0; }
    std::int64_t size() const noexcept { return size_; }
    // Up to `count` bytes at the current position: the number read, 0 at the end, -1 on failure.
    std::int64_t read(char* out, std::size_t count);

private:
    int fd_ = -1;
    std::int64_t size_ = 0;
};

// Whether standard input (0) or standard error (2) is a terminal.
bool isTerminal(int standardStream);

} // namespace veltro

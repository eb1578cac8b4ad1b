#pragma once

#include "platform/File.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltro::tgl {

// Typed reads and writes on a numbered binary file at 1-based byte positions; the TGL reader
// reads every field through it. Position -1 means "where the last operation ended". Reading
// beyond the end yields zeros (a terminator for ReadString) and is no failure; ReadBeyondEnd()
// tells afterwards whether any read since OpenFile did so, so a reader can tell a file that is
// cut short from data.
//
// Reads go through a small cache (texts are read unit by unit); writes go straight to the file
// so a failure surfaces at the call that caused it.
class VBFileStream {
public:
    VBFileStream() = default;
    VBFileStream(const VBFileStream&) = delete;
    VBFileStream& operator=(const VBFileStream&) = delete;
    ~VBFileStream();

    const std::string& Filename() const noexcept { return filename_; }
    std::int16_t FileNumber() const noexcept { return fileNumber_; }

    enum class OpenMode {
        // Reading and writing, creating an empty file when none exists; nothing is cut off. A
        // read-only file (no write permission) opens for reading only; writes to it then fail.
        ReadWrite,
        // Reading only, and only a file that exists: a reader must create nothing on disk.
        ReadExisting,
    };
    void OpenFile(std::string_view filename, OpenMode mode = OpenMode::ReadWrite);
    // Reads `bytes` (kept alive by the caller) as if they were a file named `name`, for tables
    // that are not on disk (a package's ship table); writes are refused as to a read-only file.
    void OpenBytes(std::string_view bytes, std::string_view name);

    std::int32_t FileSize() const noexcept;
    std::int32_t CurrentFilePos() const noexcept;

    std::int32_t ReadLong(std::int32_t position = -1);
    void WriteLong(std::int32_t value, std::int32_t position = -1);
    std::int16_t ReadInt(std::int32_t position = -1);
    void WriteInt(std::int16_t value, std::int32_t position = -1);
    std::uint8_t ReadByte(std::int32_t position = -1);
    void WriteByte(std::uint8_t value, std::int32_t position = -1);
    std::vector<std::uint8_t> ReadBytes(std::int32_t count, std::int32_t position = -1);
    // The same into the caller's buffer, for readers that take a file in pieces.
    void ReadBytes(std::span<std::uint8_t> into, std::int32_t position = -1);
    void WriteBytes(std::span<const std::uint8_t> bytes, std::int32_t position = -1);

    // StringType 0: single-byte code page; 1: UTF-16. `count` is lowered by one per unit read.
    std::u16string ReadString(std::int32_t stringType, std::int32_t& count);
    void WriteString(std::u16string_view value, std::int32_t stringType, bool includeNull,
                     std::int32_t position = -1);

    bool ReadBeyondEnd() const noexcept { return readBeyondEnd_; }

private:
    void CloseFile() noexcept;
    bool isOpen() const noexcept { return file_.open() || memory_ != nullptr; }
    void ValidateFileHandle() const;
    void seek(std::int32_t position);
    // Copies `count` bytes at the current position into `out`, zeros past the end.
    void readRaw(unsigned char* out, std::size_t count);
    std::uint16_t readUnit(std::int32_t stringType);
    std::optional<std::u16string> readCachedText(std::int32_t stringType, std::int32_t& count);
    void writeRaw(std::string_view bytes, std::int32_t position);
    void fillCache();
    // Up to `count` bytes at the 0-based `offset`; fewer only at the end of the file.
    std::size_t readAt(unsigned char* out, std::size_t count, std::int64_t offset);
    [[noreturn]] void raiseFileError(const char* source, int err) const;

    File file_;
    const char* memory_ = nullptr; // the bytes read instead of a file (OpenBytes)
    std::int16_t fileNumber_ = 0;
    std::string filename_;
    bool writable_ = false;
    std::int64_t position_ = 0; // 0-based
    std::int64_t size_ = 0;
    bool readBeyondEnd_ = false;
    std::vector<unsigned char> cache_;
    std::int64_t cacheStart_ = 0;
    std::size_t cacheLength_ = 0;
};

} // namespace veltro::tgl

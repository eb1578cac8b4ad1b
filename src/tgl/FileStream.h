#pragma once

#include "platform/File.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veltro::tgl {

// Typed reads and writes over a Win32-style file handle, at the handle's current position
// (0-based). Files are opened without sharing: a second opener fails while one is open. Reading
// beyond the end yields zeros, as VBFileStream does. Reads and writes go straight through File;
// nothing is buffered here.
class FileStream {
public:
    FileStream() = default;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;
    ~FileStream();

    // `desiredAccess` (win32::kGenericRead/kGenericWrite) and `creationDisposition`
    // (win32::kCreateNew ... kTruncateExisting) go to the platform as they are.
    void CreateFile(std::string_view filename, std::uint32_t desiredAccess, std::uint32_t creationDisposition,
                    std::uint32_t flagsAndAttributes);
    // Read and write access, no sharing.
    void OpenFile(std::string_view filename, std::uint32_t creationDisposition);
    // Flushes and closes; nothing happens when no file is open.
    void CloseFile();

    const std::string& Filename() const noexcept { return filename_; }
    win32::FileHandle FileHandle() const noexcept { return handle_; }
    std::int32_t FileSize() const;

    // The current position; setting it moves the position by `distance` from where it stands.
    std::int32_t FilePointerPos() const;
    void SetFilePointerPos(std::int32_t distance);
    // win32::kFileBegin, kFileCurrent or kFileEnd.
    void SetFilePointer(std::int32_t distance, std::uint32_t moveMethod);

    std::int32_t ReadLong();
    void WriteLong(std::int32_t value);
    std::int16_t ReadInt();
    void WriteInt(std::int16_t value);
    std::uint8_t ReadByte();
    void WriteByte(std::uint8_t value);
    std::vector<std::uint8_t> ReadBytes(std::int32_t count);
    void WriteBytes(std::span<const std::uint8_t> bytes);
    // Note the argument order, unlike VBFileStream's.
    std::u16string ReadString(std::int32_t& count, std::int32_t stringType);
    void WriteString(std::u16string_view value, bool includeNull, std::int32_t stringType);

private:
    void ValidateFileHandle() const;
    void open(std::string_view filename, std::uint32_t desiredAccess, std::uint32_t creationDisposition,
              const char* operation, const char* verb);
    void readRaw(unsigned char* out, std::uint32_t count);
    void writeRaw(std::string_view bytes, const char* source);

    // Mutable: asking the file its size (FileSize) records why it could not answer.
    mutable File file_;
    // The same file as the platform's handle, for FileHandle() and the helpers that move its
    // position.
    win32::FileHandle handle_ = win32::kInvalidHandleValue;
    std::string filename_;
};

} // namespace veltro::tgl

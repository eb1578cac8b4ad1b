/*
 * Opens files through the platform's Win32-style createFile and then wraps the same handle in a
 * File, which does every read and write. The handle itself is kept for moving the position.
 * readRaw and writeRaw are the only paths to the bytes; the typed reads and writes encode and
 * decode their values through streamtext. On a failure, File's errno is copied into the Win32 last
 * error and an Error is thrown with a source name and that error's text. Opening a new file closes
 * any file already open, and the destructor closes too.
 */
#include "tgl/FileStream.h"

#include "helpers/Win32Helpers.h"
#include "platform/Error.h"
#include "platform/NativePath.h"
#include "platform/Win32Error.h"
#include "tgl/StreamText.h"

#include <cstring>

namespace veltro::tgl {

// A destructor may not let an exception escape; one thrown here would end the program, so every
// error from CloseFile is caught.
FileStream::~FileStream() {
    try {
        CloseFile();
    } catch (...) {
        // Closing while being destroyed has no one to tell.
    }
}

void FileStream::open(std::string_view filename, std::uint32_t desiredAccess, std::uint32_t creationDisposition,
                      const char* operation, const char* verb) {
    // An empty name, or one made only of spaces, is refused before anything is closed, so a file
    // already open stays open.
    if (filename.find_first_not_of(' ') == std::string_view::npos) {
        throw Error("FileStream.CreateFile",
                    std::string("The Filename parameter is empty.  Please specify a non-empty string when calling ") +
                        operation + ".");
    }
    // The previous file is closed before the new open is tried, so a failed open leaves the stream
    // with no file.
    CloseFile();
    // The reason text is read when the error is thrown, so refuse must follow straight after the
    // call that set the last error.
    const auto refuse = [&] {
        throw Error("FileStream.CreateFile", std::string("Failed to ") + verb + " file '" + std::string(filename) +
                                                 "' Reason: " + helper_Win32ErrorText());
    };
    // Opened the Win32 way (its dispositions, no sharing, its error codes); read and written
    // through File like every other file.
    const auto handle = win32::createFile(nativePath(filename), desiredAccess, creationDisposition);
    if (handle == win32::kInvalidHandleValue) refuse();
    File file = File::adopt(handle);
    // If File cannot take over the handle, the handle is closed here. File's errno becomes the
    // last error, so the message gives File's reason.
    if (!file.open()) {
        win32::closeHandle(handle);
        win32::setLastErrorFromErrno(file.error());
        refuse();
    }
    // The three fields are set only once both steps have succeeded.
    file_ = std::move(file);
    handle_ = handle;
    filename_ = std::string(filename);
}

void FileStream::CreateFile(std::string_view filename, std::uint32_t desiredAccess,
                            std::uint32_t creationDisposition, std::uint32_t /*flagsAndAttributes*/) {
    // The stand-in file layer keeps no creation flags; attributes are set with setFileAttributes.
    open(filename, desiredAccess, creationDisposition, "CreateFile", "create");
}

void FileStream::OpenFile(std::string_view filename, std::uint32_t creationDisposition) {
    open(filename, win32::kGenericRead | win32::kGenericWrite, creationDisposition, "OpenFile", "open");
}

void FileStream::CloseFile() {
    // With no file open this returns at once, so a repeated close and the destructor's close do
    // nothing.
    if (handle_ == win32::kInvalidHandleValue) return;
    filename_.clear();
    file_.sync();
    file_.close();
    handle_ = win32::kInvalidHandleValue;
}

void FileStream::ValidateFileHandle() const {
    if (handle_ == win32::kInvalidHandleValue) {
        throw Error("FileStream.ValidateFileHandle", "Invalid file handle.  FileStream has not been opened/created!");
    }
}

std::int32_t FileStream::FileSize() const {
    File::Facts facts;
    // With no file open, or when File cannot describe it, the size comes back as 0 rather than as
    // an error.
    if (!file_.open() || !file_.describe(facts)) return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(facts.size));
}

std::int32_t FileStream::FilePointerPos() const {
    return static_cast<std::int32_t>(helper_SetFilePointer(handle_, 0, win32::kFileCurrent));
}

// Moves relative to the current position, not from the start of the file.
void FileStream::SetFilePointerPos(std::int32_t distance) { helper_SetFilePointer(handle_, distance, win32::kFileCurrent); }

void FileStream::SetFilePointer(std::int32_t distance, std::uint32_t moveMethod) {
    helper_SetFilePointer(handle_, distance, moveMethod);
}

void FileStream::readRaw(unsigned char* out, std::uint32_t count) {
    ValidateFileHandle();
    std::uint32_t got = 0;
    // Loops because File may return fewer bytes than asked for. A result of 0 means end of file
    // and stops the loop; a negative result is an error.
    while (got < count) {
        const std::int64_t n = file_.read(out + got, count - got);
        if (n == 0) break;
        if (n < 0) {
            win32::setLastErrorFromErrno(file_.error());
            throw Error("FileStream.ReadString",
                        "An error occurred while attempting to read from the file.  Reason: " + helper_Win32ErrorText());
        }
        got += static_cast<std::uint32_t>(n);
    }
    // Past the end there are no bytes: the rest of the value reads as zeros.
    std::memset(out + got, 0, count - got);
}

void FileStream::writeRaw(std::string_view bytes, const char* source) {
    ValidateFileHandle();
    if (!file_.write(bytes)) {
        win32::setLastErrorFromErrno(file_.error());
        throw Error(source, "An error occurred while attempt to write to the file.  Reason: " + helper_Win32ErrorText());
    }
}

std::int32_t FileStream::ReadLong() {
    unsigned char b[4];
    readRaw(b, 4);
    // For example, with only 2 bytes left, ReadLong decodes those two bytes followed by two zero
    // bytes.
    return streamtext::decodeLong(b);
}

std::int16_t FileStream::ReadInt() {
    unsigned char b[2];
    readRaw(b, 2);
    return streamtext::decodeInt(b);
}

std::uint8_t FileStream::ReadByte() {
    unsigned char b = 0;
    readRaw(&b, 1);
    return b;
}

std::vector<std::uint8_t> FileStream::ReadBytes(std::int32_t count) {
    // A negative count reads nothing and returns an empty vector.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(count, 0)));
    readRaw(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

std::u16string FileStream::ReadString(std::int32_t& count, std::int32_t stringType) {
    ValidateFileHandle();
    // readText takes one character unit at a time through the callback: one byte for kSingleByte,
    // otherwise two bytes joined low byte first. For example, 0x41 0x00 gives 0x0041.
    return streamtext::readText(stringType, count, [this](std::int32_t type) {
        unsigned char b[2] = {0, 0};
        readRaw(b, type == streamtext::kSingleByte ? 1 : 2);
        return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    });
}

void FileStream::WriteLong(std::int32_t value) {
    std::string bytes;
    streamtext::appendLong(bytes, value);
    writeRaw(bytes, "FileStream.WriteBytes");
}

void FileStream::WriteInt(std::int16_t value) {
    std::string bytes;
    streamtext::appendInt(bytes, value);
    writeRaw(bytes, "FileStream.WriteBytes");
}

void FileStream::WriteByte(std::uint8_t value) {
    const char byte = static_cast<char>(value);
    writeRaw(std::string_view(&byte, 1), "FileStream.WriteBytes");
}

void FileStream::WriteBytes(std::span<const std::uint8_t> bytes) {
    writeRaw(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), "FileStream.WriteBytes");
}

void FileStream::WriteString(std::u16string_view value, bool includeNull, std::int32_t stringType) {
    ValidateFileHandle();
    std::string bytes;
    // Text that cannot be encoded in the chosen type throws with unencodableText's message, and
    // nothing is written. An encoding that comes out empty also writes nothing.
    if (!streamtext::encodeText(bytes, value, stringType, includeNull)) {
        throw Error("FileStream.WriteString", streamtext::unencodableText(value));
    }
    if (!bytes.empty()) writeRaw(bytes, "FileStream.WriteString");
}

} // namespace veltro::tgl

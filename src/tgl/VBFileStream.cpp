/*
 * Reads and writes a file, or a caller's bytes held in memory, at 1-based positions in the manner
 * of the numbered-file runtime, and each open stream holds one file number from a process-wide
 * pool. Reads go through one cache window of up to 64 KiB that starts where it was last filled:
 * readRaw copies from it, refills it, or hands large reads straight to readAt, and anything past
 * the end of the data reads as zeros. The Read and Write methods each check the handle, seek, and
 * then go through readRaw, readUnit or writeRaw, which drops the cache before writing. OS error
 * codes are turned into the runtime's numbered errors.
 */
#include "tgl/VBFileStream.h"

#include "platform/Error.h"
#include "platform/File.h"
#include "platform/NativePath.h"
#include "tgl/StreamText.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <climits>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace veltro::tgl {
namespace {

// Largest cache window; a read of at least this many bytes that misses the window bypasses the
// cache.
constexpr std::size_t kCacheSize = 64 * 1024;

// File numbers as the numbered-file runtime hands them out: the lowest free one from 1 up.
class FileNumbers {
public:
    // Scans from 1 so that 0 is left to mean failure: 511 streams can be open at once, and a
    // further take returns 0.
    std::int16_t take() {
        // One pool serves every stream in the process, hence the lock.
        std::lock_guard lock(mutex_);
        for (std::size_t n = 1; n < used_.size(); ++n) {
            if (!used_[n]) {
                used_[n] = true;
                return static_cast<std::int16_t>(n);
            }
        }
        return 0;
    }
    void release(std::int16_t n) {
        std::lock_guard lock(mutex_);
        used_[static_cast<std::size_t>(n)] = false;
    }

private:
    std::mutex mutex_;
    std::bitset<512> used_;
};

FileNumbers& fileNumbers() {
    static FileNumbers numbers;
    return numbers;
}

// The numbered-file runtime's own error numbers and words.
struct RuntimeError {
    std::uint32_t number;
    const char* words;
};

// Maps an OS error code to the runtime's number and words; codes not listed fall back to 75 with
// "Path/File access error", and EDQUOT counts only where the platform defines it.
RuntimeError runtimeErrorFor(int err) {
    switch (err) {
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return {61, "Disk full"};
    case EACCES:
    case EPERM:
    case EROFS: return {70, "Permission denied"};
    case ENOENT:
    case ENOTDIR: return {76, "Path not found"};
    case EMFILE:
    case ENFILE: return {67, "Too many files"};
    default: return {75, "Path/File access error"};
    }
}

bool hasNoWritePermission(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    constexpr auto anyWrite = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // True only for an existing regular file with no write bit for owner, group or others; a
    // missing file or a failed status gives false, so the open itself reports the problem.
    return !ec && fs::is_regular_file(status) && (status.permissions() & anyWrite) == fs::perms::none;
}

} // namespace

VBFileStream::~VBFileStream() { CloseFile(); }

void VBFileStream::raiseFileError(const char* source, int err) const {
    const auto error = runtimeErrorFor(err);
    // The message names filename_ as it stands at the moment of raising.
    throw Error(source, std::string(error.words) + " (file '" + filename_ + "').", error.number);
}

void VBFileStream::OpenFile(std::string_view filename, OpenMode mode) {
    // Empty or all-space names are refused before anything else, under the source name CreateFile.
    if (filename.find_first_not_of(' ') == std::string_view::npos) {
        throw Error("VBFileStream.CreateFile",
                    "The Filename parameter is empty.  Please specify a non-empty string when calling CreateFile.");
    }
    // A file already open is closed first, so a failed open leaves the stream closed.
    CloseFile();
    const std::filesystem::path path = nativePath(filename);
    filename_ = std::string(filename);
    const std::int16_t number = fileNumbers().take();
    // With all 511 numbers in use, the open fails as too many files.
    if (number == 0) raiseFileError("VBFileStream.OpenFile", EMFILE);

    // A file without write permission is read-only even for root, as on Windows.
    File file;
    writable_ = mode == OpenMode::ReadWrite && !hasNoWritePermission(path);
    if (writable_) {
        file = File(path, File::Access::ReadWrite);
        // A ReadWrite open refused for access or because of a read-only file system falls back to
        // reading; any other failure is not retried and is raised below.
        if (!file.open() && (file.error() == EACCES || file.error() == EROFS)) writable_ = false;
    }
    if (!writable_) file = File(path, File::Access::Read);
    File::Facts facts;
    int err = file.error();
    // An opened folder, or a file whose facts cannot be read, is closed again and reported; a
    // folder is reported as EISDIR, which maps to the generic access error.
    if (file.open() && (!file.describe(facts) || facts.folder)) {
        err = facts.folder ? EISDIR : file.error();
        file.close();
    }
    if (!file.open()) {
        // The number goes back to the pool and filename_ is cleared before raising, so the failed
        // stream holds nothing.
        fileNumbers().release(number);
        const std::string name = filename_;
        filename_.clear();
        const auto error = runtimeErrorFor(err);
        throw Error("VBFileStream.OpenFile", std::string(error.words) + " (file '" + name + "').", error.number);
    }
    file_ = std::move(file);
    fileNumber_ = number;
    // size_ is taken once here; later reads cut it when the file turns out shorter, and writes
    // grow it.
    size_ = facts.size;
    position_ = 0;
    readBeyondEnd_ = false;
    cacheLength_ = 0;
}

// The bytes are not copied: memory_ points at the caller's data, which must stay alive and
// unchanged until the stream is closed or reopened.
void VBFileStream::OpenBytes(std::string_view bytes, std::string_view name) {
    CloseFile();
    const std::int16_t number = fileNumbers().take();
    if (number == 0) raiseFileError("VBFileStream.OpenFile", EMFILE);
    // Never null, so even no bytes at all count as an open stream.
    memory_ = bytes.empty() ? "" : bytes.data();
    filename_ = std::string(name);
    fileNumber_ = number;
    // Memory streams never accept writes; writeRaw refuses them as permission denied.
    writable_ = false;
    size_ = static_cast<std::int64_t>(bytes.size());
    position_ = 0;
    readBeyondEnd_ = false;
    cacheLength_ = 0;
}

void VBFileStream::CloseFile() noexcept {
    // Closing a closed stream does nothing; size_ and position_ are left as they are, but FileSize
    // and CurrentFilePos hide them behind their isOpen tests.
    if (!isOpen()) return;
    file_.close();
    memory_ = nullptr;
    fileNumbers().release(fileNumber_);
    fileNumber_ = 0;
    filename_.clear();
    cacheLength_ = 0;
}

void VBFileStream::ValidateFileHandle() const {
    if (!isOpen()) {
        throw Error("FileStream.ValidateFileHandle", "Invalid file handle.  VBFileStream has not been opened!");
    }
}

std::int32_t VBFileStream::FileSize() const noexcept {
    // size_ is narrowed to 32 bits.
    return isOpen() ? static_cast<std::int32_t>(size_) : 0;
}

std::int32_t VBFileStream::CurrentFilePos() const noexcept {
    // Positions are 1-based, so right after opening this is 1.
    return isOpen() ? static_cast<std::int32_t>(position_ + 1) : 0;
}

void VBFileStream::seek(std::int32_t position) {
    // -1 keeps the current position; any other value below 1 is error 63. Nothing is checked
    // against the size, so positions past the end read as zeros. Example: seek(5) sets position_
    // to 4, the fifth byte.
    if (position == -1) return;
    if (position < 1) {
        throw Error("VBFileStream.Seek", "Bad record number " + std::to_string(position) +
                                             ": file positions start at 1.", 63);
    }
    position_ = position - 1;
}

void VBFileStream::fillCache() {
    // The window starts at the current position, so a refill never keeps bytes that lie before it.
    cacheStart_ = position_;
    cacheLength_ = 0;
    // A small table gets a cache of its own size: zeroing a whole one costs more than reading it.
    const auto left = static_cast<std::size_t>(std::max<std::int64_t>(size_ - cacheStart_, 0));
    const std::size_t room = std::min(kCacheSize, left);
    // The cache only ever grows, so a shorter window reuses the same storage.
    if (cache_.size() < room) cache_.resize(room);
    while (cacheLength_ < room && cacheStart_ + static_cast<std::int64_t>(cacheLength_) < size_) {
        const std::size_t got = readAt(cache_.data() + cacheLength_, room - cacheLength_,
                                       cacheStart_ + static_cast<std::int64_t>(cacheLength_));
        if (got == 0) break; // shrank under us: the rest reads as zeros
        cacheLength_ += got;
    }
}

std::size_t VBFileStream::readAt(unsigned char* out, std::size_t count, std::int64_t offset) {
    if (memory_) {
        // From memory it copies what lies between offset and size_, at most count bytes, and
        // nothing past the end.
        const auto take = static_cast<std::size_t>(std::clamp<std::int64_t>(size_ - offset, 0, static_cast<std::int64_t>(count)));
        if (take != 0) std::memcpy(out, memory_ + offset, take);
        return take;
    }
    const std::int64_t got = file_.readAt(out, count, offset);
    // A negative count from the file is an OS error; 0 means the data has ended.
    if (got < 0) raiseFileError("VBFileStream.Read", file_.error());
    return static_cast<std::size_t>(got);
}

void VBFileStream::readRaw(unsigned char* out, std::size_t count) {
    while (count > 0) {
        const std::int64_t offset = position_ - cacheStart_;
        if (offset < 0 || offset >= static_cast<std::int64_t>(cacheLength_)) {
            // Outside the window and at or past the end: the rest is zero-filled, the position
            // still advances by count, and readBeyondEnd_ is set.
            if (position_ >= size_) {
                std::memset(out, 0, count);
                position_ += static_cast<std::int64_t>(count);
                readBeyondEnd_ = true;
                return;
            }
            // A read as big as the cache goes straight to the caller: copying it through the
            // cache would only double the work.
            if (count >= kCacheSize) {
                // Clamped to the bytes left, so the direct read never asks past size_.
                const auto want = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), size_ - position_));
                const std::size_t got = readAt(out, want, position_);
                if (got == 0) {
                    size_ = position_; // shrank under us: the rest reads as zeros
                    continue;
                }
                out += got;
                count -= got;
                position_ += static_cast<std::int64_t>(got);
                continue;
            }
            fillCache();
            if (cacheLength_ == 0) {
                // An empty refill means the file ended early: size_ is cut to here, and the next
                // turn of the loop gives zeros.
                size_ = position_;
                continue;
            }
            continue;
        }
        // Copies as much as the window holds from the position on, then loops for the rest.
        const std::size_t take = std::min(count, cacheLength_ - static_cast<std::size_t>(offset));
        std::memcpy(out, cache_.data() + offset, take);
        out += take;
        count -= take;
        position_ += static_cast<std::int64_t>(take);
    }
}

std::uint16_t VBFileStream::readUnit(std::int32_t stringType) {
    const std::int64_t offset = position_ - cacheStart_;
    // Fast path: one byte, or two bytes with both inside the window, taken straight from the
    // cache, two bytes as little-endian.
    if (stringType == streamtext::kSingleByte && offset >= 0 && offset < static_cast<std::int64_t>(cacheLength_)) {
        ++position_;
        return cache_[static_cast<std::size_t>(offset)];
    }
    if (stringType == streamtext::kTwoByte && offset >= 0 && offset + 1 < static_cast<std::int64_t>(cacheLength_)) {
        position_ += 2;
        const auto* p = cache_.data() + offset;
        return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
    }
    unsigned char bytes[2] = {0, 0};
    // Otherwise readRaw crosses windows or fills in zeros; any type other than single-byte reads
    // two bytes.
    readRaw(bytes, stringType == streamtext::kSingleByte ? 1 : 2);
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::int32_t VBFileStream::ReadLong(std::int32_t position) {
    ValidateFileHandle();
    seek(position);
    unsigned char b[4];
    readRaw(b, 4);
    return streamtext::decodeLong(b);
}

std::int16_t VBFileStream::ReadInt(std::int32_t position) {
    ValidateFileHandle();
    seek(position);
    unsigned char b[2];
    readRaw(b, 2);
    return streamtext::decodeInt(b);
}

std::uint8_t VBFileStream::ReadByte(std::int32_t position) {
    ValidateFileHandle();
    seek(position);
    unsigned char b = 0;
    readRaw(&b, 1);
    return b;
}

std::vector<std::uint8_t> VBFileStream::ReadBytes(std::int32_t count, std::int32_t position) {
    ValidateFileHandle();
    // A negative count reads nothing and gives an empty vector.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(count, 0)));
    ReadBytes(bytes, position);
    return bytes;
}

void VBFileStream::ReadBytes(std::span<std::uint8_t> into, std::int32_t position) {
    ValidateFileHandle();
    seek(position);
    readRaw(into.data(), into.size());
}

std::u16string VBFileStream::ReadString(std::int32_t stringType, std::int32_t& count) {
    ValidateFileHandle();
    // Only a negative count tries the cached whole-text path; any other count, or a text not
    // wholly inside the window, is read unit by unit through readUnit.
    if (count < 0) {
        if (auto text = readCachedText(stringType, count)) return std::move(*text);
    }
    return streamtext::readText(stringType, count, [this](std::int32_t type) { return readUnit(type); });
}

// The common case, a whole terminated text inside the cache, taken in one step: the same result
// as reading it unit by unit, with one allocation. Nothing when the text is not wholly there.
std::optional<std::u16string> VBFileStream::readCachedText(std::int32_t stringType, std::int32_t& count) {
    // Only single-byte and two-byte texts have this fast path.
    if (stringType != streamtext::kSingleByte && stringType != streamtext::kTwoByte) return std::nullopt;
    const std::size_t unitSize = stringType == streamtext::kSingleByte ? 1 : 2;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::int64_t offset = position_ - cacheStart_;
        if (offset >= 0 && offset < static_cast<std::int64_t>(cacheLength_)) {
            const unsigned char* bytes = cache_.data() + offset;
            // Whole units left in the window; an odd last byte is not counted for a two-byte text.
            const std::size_t units = (cacheLength_ - static_cast<std::size_t>(offset)) / unitSize;
            std::size_t length = 0;
            if (unitSize == 1) {
                const void* zero = std::memchr(bytes, 0, units);
                length = zero ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - bytes) : units;
            } else {
                length = streamtext::findZeroUnit(bytes, units);
            }
            // length < units means a terminator was found inside the window.
            if (length < units) {
                std::u16string text(length, u'\0');
                if (unitSize == 1) {
                    for (std::size_t i = 0; i < length; ++i) {
                        // Bytes below 0x80 are taken as they are; the others go through the code
                        // page.
                        text[i] = bytes[i] < 0x80 ? char16_t{bytes[i]} : codepage::toUnicode(bytes[i]);
                    }
                } else if constexpr (std::endian::native == std::endian::little) {
                    // On a little-endian host the units are copied as they lie; the other branch
                    // assembles the same little-endian values byte by byte.
                    std::memcpy(text.data(), bytes, 2 * length);
                } else {
                    for (std::size_t i = 0; i < length; ++i) {
                        text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
                    }
                }
                // The terminator is consumed too. Example: count -1 and the single-byte text "Hi"
                // followed by 0 move the position 3 bytes and make count -1 - 3 = -4; the floor at
                // INT32_MIN keeps count from wrapping.
                position_ += static_cast<std::int64_t>((length + 1) * unitSize);
                count = static_cast<std::int32_t>(
                    std::max<std::int64_t>(std::int64_t{count} - static_cast<std::int64_t>(length + 1), INT32_MIN));
                return text;
            }
        }
        // Start the cache at the text and look once more; past the end the slow path gives zeros.
        if (attempt > 0 || position_ >= size_ || offset == 0) break;
        fillCache();
    }
    // A text longer than a full window is never found here and is left to the unit-by-unit path.
    return std::nullopt;
}

void VBFileStream::writeRaw(std::string_view bytes, std::int32_t position) {
    ValidateFileHandle();
    seek(position);
    // A read-only or in-memory stream is refused as permission denied, after the seek has already
    // moved the position.
    if (!writable_) raiseFileError("VBFileStream.Write", EACCES);
    // The cache is dropped before writing, so later reads see the new bytes and not stale ones.
    cacheLength_ = 0;
    if (!file_.writeAt(bytes, position_)) raiseFileError("VBFileStream.Write", file_.error());
    position_ += static_cast<std::int64_t>(bytes.size());
    // Writing past the end grows the size; writing inside it leaves the size as it was.
    size_ = std::max(size_, position_);
}

void VBFileStream::WriteLong(std::int32_t value, std::int32_t position) {
    std::string bytes;
    streamtext::appendLong(bytes, value);
    writeRaw(bytes, position);
}

void VBFileStream::WriteInt(std::int16_t value, std::int32_t position) {
    std::string bytes;
    streamtext::appendInt(bytes, value);
    writeRaw(bytes, position);
}

void VBFileStream::WriteByte(std::uint8_t value, std::int32_t position) {
    const char byte = static_cast<char>(value);
    writeRaw(std::string_view(&byte, 1), position);
}

void VBFileStream::WriteBytes(std::span<const std::uint8_t> bytes, std::int32_t position) {
    writeRaw(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), position);
}

void VBFileStream::WriteString(std::u16string_view value, std::int32_t stringType, bool includeNull,
                               std::int32_t position) {
    ValidateFileHandle();
    std::string bytes;
    // Text the chosen encoding cannot hold is refused before anything is written.
    if (!streamtext::encodeText(bytes, value, stringType, includeNull)) {
        throw Error("VBFileStream.WriteString", streamtext::unencodableText(value));
    }
    writeRaw(bytes, position);
}

} // namespace veltro::tgl

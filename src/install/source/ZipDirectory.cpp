/*
 * Finds a zip's end of central directory record by searching the file's last bytes backwards. When
 * any count, size or offset in that record is all ones, it follows the zip64 locator to the zip64
 * end record instead. It then reads the central directory that ends where that record begins, and
 * turns each entry's fixed 46-byte part into a ZipDirectoryEntry. Any size or signature that does
 * not fit the bytes read makes the whole read give nothing, never a partial list.
 */
#include "install/source/ZipDirectory.h"

#include <algorithm>
#include <fstream>
#include <string_view>

namespace fs = std::filesystem;

namespace veltro::install {
namespace {

constexpr std::string_view kEndSignature = "PK\x05\x06";
constexpr std::string_view kZip64LocatorSignature = "PK\x06\x07";
constexpr std::string_view kZip64EndSignature = "PK\x06\x06";
constexpr std::string_view kEntrySignature = "PK\x01\x02";
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kEntrySize = 46;
constexpr std::size_t kLongestComment = 0xFFFF;
constexpr std::uint32_t kFull32 = 0xFFFFFFFF;
constexpr unsigned kUnixSystem = 3;
// A directory of millions of entries is no mod's; reading it would only cost memory.
constexpr std::uint64_t kLargestDirectory = 256u << 20;

// Reads `width` bytes at `at` as a little-endian number, going from the highest byte down so
// earlier bytes shift up; bytes 0x34 0x12 with width 2 give 0x1234. The caller keeps `at + width`
// inside `bytes`.
std::uint64_t little(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// clear() resets the end-of-file or failure state left by an earlier read, which would otherwise
// make seekg and read fail; false when fewer than `size` bytes could be read.
bool readAt(std::ifstream& file, std::uint64_t offset, std::size_t size, std::string& bytes) {
    bytes.assign(size, '\0');
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(file.read(bytes.data(), static_cast<std::streamsize>(size)));
}

// The zip64 extended information of a directory entry: the fields its fixed part holds as all ones.
void readZip64Extra(std::string_view extra, std::uint32_t uncompressed, ZipDirectoryEntry& entry) {
    // Walks records of a 2-byte id and a 2-byte size; a record whose size runs past the field ends
    // the walk, leaving the 32-bit values as they were.
    for (std::size_t at = 0; at + 4 <= extra.size();) {
        const std::uint64_t id = little(extra, at, 2);
        const std::size_t size = static_cast<std::size_t>(little(extra, at + 2, 2));
        at += 4;
        if (at + size > extra.size()) return;
        if (id == 0x0001) {
            std::size_t field = at;
            // Takes the next 8-byte value only when it lies inside this record; otherwise the
            // value stays all ones.
            const auto next = [&](std::uint64_t& value) {
                if (field + 8 > at + size) return;
                value = little(extra, field, 8);
                field += 8;
            };
            std::uint64_t ignored = 0;
            // The zip64 record holds its values in a fixed order (uncompressed size, compressed
            // size, local header offset), each present only when its 32-bit field is all ones, so
            // the uncompressed size is read only to step past it.
            if (uncompressed == kFull32) next(ignored);
            if (entry.compressedSize == kFull32) next(entry.compressedSize);
            if (entry.localHeader == kFull32) next(entry.localHeader);
            return;
        }
        at += size;
    }
}

} // namespace

std::optional<std::vector<ZipDirectoryEntry>> readZipDirectory(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::error_code ec;
    const std::uint64_t size = fs::file_size(path, ec);
    if (!file || ec || size < kEndSize) return std::nullopt;
    // An end record is 22 bytes plus a comment of at most 0xFFFF bytes, so it starts within the
    // last 65557 bytes; a smaller file is read whole.
    const std::uint64_t tailSize = std::min<std::uint64_t>(size, kEndSize + kLongestComment);
    std::string tail;
    if (!readAt(file, size - tailSize, static_cast<std::size_t>(tailSize), tail)) return std::nullopt;
    // The last end record whose comment reaches to the file's end.
    std::size_t end = std::string::npos;
    for (std::size_t at = tail.rfind(kEndSignature); at != std::string::npos;
         at = at == 0 ? std::string::npos : tail.rfind(kEndSignature, at - 1)) {
        // Bytes 20 and 21 hold the comment length. A record counts only when it plus its comment
        // ends exactly at the file's end, so a signature found inside a comment or entry data is
        // passed over. For example, one found 30 bytes from the end counts only with a comment
        // length of 8.
        if (at + kEndSize <= tail.size() && at + kEndSize + little(tail, at + 20, 2) == tail.size()) {
            end = at;
            break;
        }
    }
    if (end == std::string::npos) return std::nullopt;
    const std::uint64_t endOffset = size - tailSize + end;
    // Offset 10 holds the total entry count, 12 the directory size and 16 its offset; the offset
    // is used only to tell whether zip64 applies.
    std::uint64_t count = little(tail, end + 10, 2);
    std::uint64_t directorySize = little(tail, end + 12, 4);
    std::uint64_t directoryOffset = little(tail, end + 16, 4);
    // Where the directory lies: right before the end record (or the zip64 one), whatever its
    // recorded offset says, as a self-extracting archive's offsets leave out the program before it.
    std::uint64_t directoryEnd = endOffset;
    if (count == 0xFFFF || directorySize == kFull32 || directoryOffset == kFull32) {
        std::string locator, end64;
        if (endOffset < kZip64LocatorSize || !readAt(file, endOffset - kZip64LocatorSize, kZip64LocatorSize, locator) ||
            !locator.starts_with(kZip64LocatorSignature)) {
            return std::nullopt;
        }
        // Bytes 8 to 15 of the locator give the zip64 end record's absolute offset.
        const std::uint64_t end64Offset = little(locator, 8, 8);
        if (end64Offset + kZip64EndSize > size || !readAt(file, end64Offset, kZip64EndSize, end64) ||
            !end64.starts_with(kZip64EndSignature)) {
            return std::nullopt;
        }
        // In the zip64 end record, offset 32 holds the total entry count and offset 40 the
        // directory size.
        count = little(end64, 32, 8);
        directorySize = little(end64, 40, 8);
        directoryEnd = end64Offset;
    }
    // Each entry needs at least 46 bytes, so a 4600-byte directory allows at most 100 entries;
    // this also bounds the reserve below.
    if (directorySize > directoryEnd || directorySize > kLargestDirectory || count > directorySize / kEntrySize) return std::nullopt;
    std::string directory;
    if (!readAt(file, directoryEnd - directorySize, static_cast<std::size_t>(directorySize), directory)) return std::nullopt;

    std::vector<ZipDirectoryEntry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        // Offsets 28, 30 and 32 of each entry hold its name, extra and comment lengths.
        if (at + kEntrySize > directory.size() || std::string_view(directory).substr(at, 4) != kEntrySignature) return std::nullopt;
        const std::size_t nameSize = static_cast<std::size_t>(little(directory, at + 28, 2));
        const std::size_t extraSize = static_cast<std::size_t>(little(directory, at + 30, 2));
        const std::size_t commentSize = static_cast<std::size_t>(little(directory, at + 32, 2));
        if (at + kEntrySize + nameSize + extraSize + commentSize > directory.size()) return std::nullopt;
        ZipDirectoryEntry entry;
        entry.name = directory.substr(at + kEntrySize, nameSize);
        // Byte 5 is the host system half of "version made by"; for Unix, the high 16 bits of the
        // external attributes at offset 38 hold the mode.
        if (little(directory, at + 5, 1) == kUnixSystem) entry.unixMode = static_cast<std::uint32_t>(little(directory, at + 38, 4) >> 16);
        entry.compressedSize = little(directory, at + 20, 4);
        entry.localHeader = little(directory, at + 42, 4);
        // The uncompressed size at offset 24 is passed only so the zip64 parse knows whether to
        // skip it.
        readZip64Extra(std::string_view(directory).substr(at + kEntrySize + nameSize, extraSize),
                       static_cast<std::uint32_t>(little(directory, at + 24, 4)), entry);
        entries.push_back(std::move(entry));
        at += kEntrySize + nameSize + extraSize + commentSize;
    }
    return entries;
}

} // namespace veltro::install

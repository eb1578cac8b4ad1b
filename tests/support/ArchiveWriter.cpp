/*
 * Writes test archives of the formats in ArchiveFormat. A Folder is written straight onto disk,
 * and the three RAR formats are assembled byte by byte as stored, uncompressed entries. Every
 * other format goes through a libarchive writer set up for that format, after which each item
 * becomes one entry with a fixed time and permissions. Failures from the library or from file
 * output are thrown as std::runtime_error.
 */
#include "support/ArchiveWriter.h"

#ifdef VELTRO_WITH_LIBARCHIVE

#include <archive.h>
#include <archive_entry.h>

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace veltro::test {
namespace {

// libarchive results at or above ARCHIVE_WARN pass, so warnings are tolerated; worse results throw
// with the library's message, or "?" when it has none.
void check(archive* handle, int result, const char* what) {
    if (result < ARCHIVE_WARN) {
        throw std::runtime_error(std::string(what) + ": " + (archive_error_string(handle) ? archive_error_string(handle) : "?"));
    }
}

} // namespace

std::string archiveExtension(ArchiveFormat format) {
    switch (format) {
    case ArchiveFormat::Zip:
    case ArchiveFormat::ZipStored:
    case ArchiveFormat::Zip64: return ".zip";
    case ArchiveFormat::SevenZip:
    case ArchiveFormat::SevenZipLzma1: return ".7z";
    case ArchiveFormat::Tar: return ".tar";
    case ArchiveFormat::TarGz: return ".tar.gz";
    case ArchiveFormat::TarBz2: return ".tar.bz2";
    case ArchiveFormat::TarXz: return ".tar.xz";
    case ArchiveFormat::Rar4:
    case ArchiveFormat::Rar4Old:
    case ArchiveFormat::Rar5: return ".rar";
    case ArchiveFormat::Folder: return "";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

namespace {

// Symbolic link targets are kept as given, while hard link targets are taken relative to `folder`.
// Device items, and on Windows Fifo items, take the default branch and become ordinary files.
void writeFolder(const std::filesystem::path& folder, const std::vector<ArchiveItem>& items) {
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    for (const ArchiveItem& item : items) {
        const fs::path path = folder / fs::u8path(item.path);
        if (item.kind == ArchiveItem::Kind::Folder) {
            fs::create_directories(path);
            continue;
        }
        fs::create_directories(path.parent_path());
        switch (item.kind) {
        case ArchiveItem::Kind::SymbolicLink: fs::create_symlink(fs::u8path(item.linkTarget), path); break;
        case ArchiveItem::Kind::HardLink: fs::create_hard_link(folder / fs::u8path(item.linkTarget), path); break;
#ifndef _WIN32
        case ArchiveItem::Kind::Fifo:
            if (::mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("no FIFO " + path.string());
            break;
#endif
        default: {
            std::ofstream out(path, std::ios::binary);
            // A nonzero zeroBytes wins over `bytes`.
            out << (item.zeroBytes > 0 ? std::string(item.zeroBytes, '\0') : item.bytes);
            if (!out) throw std::runtime_error("cannot write " + path.string());
        }
        }
    }
}

std::uint32_t crc32Of(std::string_view bytes) {
    // zlib's CRC-32 started from 0.
    return static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Lowest byte first, `bytes` bytes wide.
void putLittle(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string fileBytes(const ArchiveItem& item) { return item.zeroBytes > 0 ? std::string(item.zeroBytes, '\0') : item.bytes; }

// RAR 4: each block is its CRC (the low half of the CRC-32 of the rest), its type, flags and size.
std::string rar4Block(int type, std::uint16_t flags, const std::string& fields) {
    // The size field counts the 7 header bytes (2 CRC, 1 type, 2 flags, 2 size) plus the fields,
    // so an empty block is 7 bytes long.
    std::string block;
    putLittle(block, static_cast<std::uint64_t>(type), 1);
    putLittle(block, flags, 2);
    putLittle(block, 7 + fields.size(), 2);
    block += fields;
    std::string out;
    // The CRC covers everything after itself, and only its low 16 bits are kept.
    putLittle(out, crc32Of(block) & 0xFFFF, 2);
    return out + block;
}

std::string rar4(const std::vector<ArchiveItem>& items, bool old) {
    std::string out("Rar!\x1A\x07\x00", 7);
    // Main archive header (type 0x73) with six zero bytes of fields, so the block is 13 bytes.
    out += rar4Block(0x73, 0, std::string(6, '\0'));
    for (const ArchiveItem& item : items) {
        const bool folder = item.kind == ArchiveItem::Kind::Folder;
        const std::string data = folder ? std::string() : fileBytes(item);
        std::string fields;
        // Packed and unpacked sizes are equal because the data is stored.
        putLittle(fields, data.size(), 4);          // packed size
        putLittle(fields, data.size(), 4);          // unpacked size
        putLittle(fields, 2, 1);                    // written on Windows
        putLittle(fields, crc32Of(data), 4);
        putLittle(fields, 0x5A8E3100, 4);           // a DOS time
        putLittle(fields, old ? 20 : 29, 1);        // the version needed to unpack
        putLittle(fields, 0x30, 1);                 // stored
        putLittle(fields, item.path.size(), 2);
        putLittle(fields, folder ? 0x10 : 0x20, 4); // Windows attributes
        fields += item.path;
        // A long block (its data follows it); a folder's window bits are all set.
        out += rar4Block(0x74, static_cast<std::uint16_t>(0x8000 | (folder ? 0xE0 : 0)), fields) + data;
    }
    // Only the newer RAR 4 layout ends with an end-of-archive block (type 0x7B).
    if (!old) out += rar4Block(0x7B, 0x4000, {});
    return out;
}

// RAR 5: numbers are variable-length, seven bits a byte; each header is its CRC-32, its size and
// its fields.
void putNumber(std::string& out, std::uint64_t value) {
    // Worked example: 300 is written as 0xAC (low seven bits 0x2C plus the continue bit), then
    // 0x02. The do-while still emits one 0x00 byte for zero.
    do {
        const auto low = static_cast<char>(value & 0x7F);
        value >>= 7;
        out += static_cast<char>(low | (value ? 0x80 : 0));
    } while (value);
}

// The CRC-32 covers the size number and the fields, but not the CRC itself.
std::string rar5Header(const std::string& fields) {
    std::string sized;
    putNumber(sized, fields.size());
    sized += fields;
    std::string out;
    putLittle(out, crc32Of(sized), 4);
    return out + sized;
}

std::string rar5(const std::vector<ArchiveItem>& items) {
    std::string out("Rar!\x1A\x07\x01\x00", 8);
    std::string main;
    // Header type 1 is the main archive header.
    for (int field : {1, 0, 0}) putNumber(main, static_cast<std::uint64_t>(field));  // type, flags, archive flags
    out += rar5Header(main);
    for (const ArchiveItem& item : items) {
        const bool folder = item.kind == ArchiveItem::Kind::Folder;
        const std::string data = folder ? std::string() : fileBytes(item);
        std::string fields;
        putNumber(fields, 2);                        // a file
        putNumber(fields, 2);                        // with a data area
        putNumber(fields, data.size());
        putNumber(fields, folder ? 0x1 : 0x4);       // a folder, or a file with its CRC
        putNumber(fields, data.size());
        putNumber(fields, folder ? 0x10 : 0x20);     // Windows attributes
        // The CRC is present only when file flag 0x4 is set, so folders leave it out.
        if (!folder) putLittle(fields, crc32Of(data), 4);
        putNumber(fields, 0);                        // stored
        putNumber(fields, 0);                        // written on Windows
        putNumber(fields, item.path.size());
        fields += item.path;
        out += rar5Header(fields) + data;
    }
    std::string end;
    // Header type 5 ends the archive.
    for (int field : {5, 0, 0}) putNumber(end, static_cast<std::uint64_t>(field));
    return out + rar5Header(end);
}

} // namespace

void writeArchive(const std::filesystem::path& path, ArchiveFormat format, const std::vector<ArchiveItem>& items,
                  const std::string& passphrase) {
    // A Folder is written directly; the passphrase is ignored.
    if (format == ArchiveFormat::Folder) return writeFolder(path, items);
    if (format == ArchiveFormat::Rar4 || format == ArchiveFormat::Rar4Old || format == ArchiveFormat::Rar5) {
        std::ofstream out(path, std::ios::binary);
        // The RAR writers take no passphrase either.
        out << (format == ArchiveFormat::Rar5 ? rar5(items) : rar4(items, format == ArchiveFormat::Rar4Old));
        if (!out) throw std::runtime_error("cannot write " + path.string());
        return;
    }
    archive* handle = archive_write_new();
    // The RAR and Folder cases have already returned; they are listed only so the switch covers
    // every enumerator.
    switch (format) {
    case ArchiveFormat::Zip: check(handle, archive_write_set_format_zip(handle), "zip"); break;
    case ArchiveFormat::ZipStored:
        check(handle, archive_write_set_format_zip(handle), "zip");
        check(handle, archive_write_set_options(handle, "zip:compression=store"), "store");
        break;
    case ArchiveFormat::Zip64:
        check(handle, archive_write_set_format_zip(handle), "zip");
        check(handle, archive_write_set_options(handle, "zip:zip64"), "zip64");
        break;
    case ArchiveFormat::SevenZip:
        check(handle, archive_write_set_format_7zip(handle), "7z");
        check(handle, archive_write_set_options(handle, "7zip:compression=lzma2"), "lzma2");
        break;
    case ArchiveFormat::SevenZipLzma1:
        check(handle, archive_write_set_format_7zip(handle), "7z");
        check(handle, archive_write_set_options(handle, "7zip:compression=lzma1"), "lzma1");
        break;
    case ArchiveFormat::Tar: check(handle, archive_write_set_format_pax_restricted(handle), "tar"); break;
    case ArchiveFormat::TarGz:
        check(handle, archive_write_set_format_pax_restricted(handle), "tar");
        check(handle, archive_write_add_filter_gzip(handle), "gzip");
        break;
    case ArchiveFormat::TarBz2:
        check(handle, archive_write_set_format_pax_restricted(handle), "tar");
        check(handle, archive_write_add_filter_bzip2(handle), "bzip2");
        break;
    case ArchiveFormat::TarXz:
        check(handle, archive_write_set_format_pax_restricted(handle), "tar");
        check(handle, archive_write_add_filter_xz(handle), "xz");
        break;
    case ArchiveFormat::Rar4:
    case ArchiveFormat::Rar4Old:
    case ArchiveFormat::Rar5:
    case ArchiveFormat::Folder: break;
    }
    // The encryption options must be set after the format is chosen and before the archive is
    // opened.
    if (!passphrase.empty()) {
        check(handle, archive_write_set_options(handle, "zip:encryption=zipcrypt"), "encryption");
        check(handle, archive_write_set_passphrase(handle, passphrase.c_str()), "passphrase");
    }
#ifdef _WIN32
    // On Windows path::c_str() yields wide characters, hence the _w opener.
    check(handle, archive_write_open_filename_w(handle, path.c_str()), "open");
#else
    check(handle, archive_write_open_filename(handle, path.c_str()), "open");
#endif
    for (const ArchiveItem& item : items) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.path.c_str());
        // Every entry gets the same fixed modification time and 0644 permissions.
        archive_entry_set_mtime(entry, 1700000000, 0);
        archive_entry_set_perm(entry, 0644);
        std::uint64_t size = 0;
        switch (item.kind) {
        case ArchiveItem::Kind::File:
            // The size must be set before archive_write_header, since formats such as tar record
            // it in the header.
            size = item.zeroBytes ? item.zeroBytes : item.bytes.size();
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, static_cast<la_int64_t>(size));
            break;
        case ArchiveItem::Kind::Folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
            break;
        case ArchiveItem::Kind::SymbolicLink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, item.linkTarget.c_str());
            break;
        case ArchiveItem::Kind::HardLink:
            // A hard link is a regular entry pointing at another entry's path, with no size or
            // data of its own.
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, item.linkTarget.c_str());
            break;
        case ArchiveItem::Kind::Fifo: archive_entry_set_filetype(entry, AE_IFIFO); break;
        case ArchiveItem::Kind::Device:
            archive_entry_set_filetype(entry, AE_IFCHR);
            archive_entry_set_rdev(entry, 0x0103);
            break;
        }
        check(handle, archive_write_header(handle, entry), "header");
        if (item.zeroBytes) {
            // Zeros are streamed from a single 1 MiB buffer, so a 2.5 MiB item is written as
            // chunks of 1, 1 and 0.5 MiB.
            const std::string zeros(1 << 20, '\0');
            for (std::uint64_t left = item.zeroBytes; left > 0;) {
                const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
                // A negative return is turned into a throw by passing ARCHIVE_FATAL to check.
                if (archive_write_data(handle, zeros.data(), chunk) < 0) check(handle, ARCHIVE_FATAL, "data");
                left -= chunk;
            }
        } else if (!item.bytes.empty()) {
            if (archive_write_data(handle, item.bytes.data(), item.bytes.size()) < 0) check(handle, ARCHIVE_FATAL, "data");
        }
        archive_entry_free(entry);
    }
    // Closing writes the format's trailer and flushes the file, so errors can still surface here.
    check(handle, archive_write_close(handle), "close");
    archive_write_free(handle);
}

} // namespace veltro::test

#endif

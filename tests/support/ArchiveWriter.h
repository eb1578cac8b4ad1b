#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Mod archives for tests, written with libarchive's writer (only in builds that read archives:
// VELTRO_WITH_LIBARCHIVE).
namespace veltro::test {

enum class ArchiveFormat {
    Zip,        // deflate
    ZipStored,  // no compression
    Zip64,      // deflate, every entry with zip64 extensions
    SevenZip,   // LZMA2
    SevenZipLzma1,
    Tar,
    TarGz,
    TarBz2,
    TarXz,
    // RAR, which libarchive reads but cannot write: files (and folders) stored uncompressed, in the
    // layouts RAR's own writers use.
    Rar4,       // RAR 2.9 to 4.x: the files need 2.9 to unpack; an end-of-archive block closes it
    Rar4Old,    // RAR 1.5 to 2.x: the files need 2.0; no end-of-archive block, as those writers left it out
    Rar5,       // an end-of-archive header closes it
    Folder,     // not an archive: the items written as files and folders, as a player unpacks them
};

struct ArchiveItem {
    enum class Kind { File, Folder, SymbolicLink, HardLink, Fifo, Device };
    std::string path{};
    std::string bytes{};
    Kind kind = Kind::File;
    std::string linkTarget{};     // links
    std::uint64_t zeroBytes = 0;  // a file of that many zero bytes instead of `bytes`
};

// Writes the items in order. A passphrase encrypts a zip's entries (traditional PKWARE). A Folder
// is made at `path` with the items in it; its links are made as links.
void writeArchive(const std::filesystem::path& path, ArchiveFormat format, const std::vector<ArchiveItem>& items,
                  const std::string& passphrase = {});

// The file name extension of the format (".zip", ".7z", ".tar.xz", ...; "" for a folder).
std::string archiveExtension(ArchiveFormat format);

} // namespace veltro::test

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

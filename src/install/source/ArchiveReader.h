#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Mod archives (zip, 7z, rar, tar and compressed tar) read entry by entry through libarchive,
// recognised by their content whatever their name says; and mods unpacked into a folder, read
// the same way through the library's disk reader. Nothing of an archive is held in
// memory beyond one entry's header and one block of its data, so an archive of gigabytes
// costs what a small one does.
namespace veltro::install {

// What the archive says of one entry before its data is read.
struct ArchiveEntryHeader {
    enum class Type { File, Folder, SymbolicLink, HardLink, Device, Fifo, Other };
    std::string path;                   // as the archive gives it, UTF-8 where the archive says how
    Type type = Type::File;
    std::optional<std::uint64_t> size;  // the size it declares; nothing when it declares none
    bool encrypted = false;
    // False when the name is no UTF-8 text: `path` then holds what bytes of it the library kept.
    bool nameIsText = true;
    // A folder's file: when it was last changed, in nanoseconds since 1970 (an archive's
    // entries are not watched for change: nothing writes into an archive being read).
    std::optional<std::int64_t> modified;
};

// Whether this build reads archives at all (a build without libarchive reads packages only).
bool archivesSupported();

// Whether the file is an archive the installer reads (by its content); false for a package,
// for a file that cannot be opened and when archives are not supported.
bool isArchiveFile(const std::string& path);

// Why no archive reader takes a file.
struct UnreadableArchive {
    std::string reason;                 // the library's, or the compressed data's
    bool compressedDataBroken = false;  // a gzip, bzip2, xz... file whose data is cut short or damaged
};
// Nothing when an archive reader takes the file.
std::optional<UnreadableArchive> unreadableArchiveReason(const std::string& path);

class ArchiveReader {
public:
    struct State;

    // Opens the archive at `path` (the program's path text), or the folder when `path` is one.
    // Raises veltro::Error naming the archive and the library's reason when it cannot be opened
    // or is no archive it knows. A folder's entries are named from inside it ("scripts/a.py").
    explicit ArchiveReader(const std::string& path);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // The next entry's header; false after the last. Raises veltro::Error when the archive is
    // damaged there, or ends without the mark a tar ends with. Only the false of a whole archive
    // tells that all of it was read.
    bool next(ArchiveEntryHeader& header);
    // The next block of the current entry's data; empty at its end. Raises veltro::Error when
    // the data is damaged (a failed checksum, a cut-off stream) or cannot be decrypted.
    std::string_view read();

    // How many bytes of the archive file have been read so far, and its size: the progress. Of
    // a folder, the bytes of its files' data read so far, and 0.
    std::uint64_t position() const;
    std::uint64_t fileSize() const noexcept { return fileSize_; }
    // Whether the archive is a zip (known once the first header is read).
    bool isZip() const;
    // Whether a folder is read rather than an archive.
    bool isFolder() const;

private:
    bool nextInFolder(ArchiveEntryHeader& header);
    std::unique_ptr<State> state_;
    std::string path_;
    std::uint64_t fileSize_ = 0;
};

// The sentence that tells an archive's data is damaged, with the library's own reason.
std::string damagedArchiveReason(std::string_view libraryReason);
// The sentence that tells a folder's file changed between the plan and its copy.
std::string changedWhileInstalledReason(std::string_view file);

} // namespace veltro::install

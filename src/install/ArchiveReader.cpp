/*
 * Reads mod archives entry by entry through libarchive when the build includes it; otherwise it
 * refuses every archive. The constructor opens the file with a fixed set of recognised formats and
 * compression filters. It keeps the library handle and one reusable read block in State. Callers
 * then alternate next, which fills an ArchiveEntryHeader, with read, which hands back the current
 * entry's bytes one block at a time until it returns an empty view. position reports how many
 * bytes of the file the library has consumed, for progress against fileSize_, and every library
 * failure becomes an Error under kSource.
 */
#include "install/ArchiveReader.h"

#include "install/SafeTarget.h"
#include "platform/Error.h"
#include "platform/NativePath.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef VELTRO_WITH_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>
#endif

namespace fs = std::filesystem;

namespace veltro::install {
namespace {

// Source name carried by every Error raised in this file.
constexpr const char* kSource = "ArchiveReader";
// Used both as the read request size when opening and as the size of the block that read fills:
// 256 × 1024 = 262144 bytes.
constexpr std::size_t kBlockSize = 256 * 1024;

} // namespace

// Wraps a library message in the wording shared by next and read; the library text passes through
// printableName before it is embedded.
std::string damagedArchiveReason(std::string_view libraryReason) {
    return "the archive is damaged or cut short (" + printableName(libraryReason) + ")";
}

#ifdef VELTRO_WITH_LIBARCHIVE

// Owns the open read handle and frees it on destruction. block is the buffer that read fills and
// returns views into, so a view from read stays valid only until the next read or the reader's
// destruction.
struct ArchiveReader::State {
    archive* handle = nullptr;
    std::string block;
    ~State() {
        if (handle) archive_read_free(handle);
    }
};

namespace {

// Returns an open handle that the caller must free. On failure the handle is freed here, and Error
// is thrown with the library's reason, or a fixed reason when the library gives none.
archive* openArchive(const fs::path& path) {
    archive* handle = archive_read_new();
    // The formats mods come in, each by its content; no format that would take a plain text.
    archive_read_support_format_zip(handle);
    archive_read_support_format_7zip(handle);
    archive_read_support_format_rar(handle);
    archive_read_support_format_rar5(handle);
    archive_read_support_format_tar(handle);
    archive_read_support_filter_gzip(handle);
    archive_read_support_filter_bzip2(handle);
    archive_read_support_filter_xz(handle);
    archive_read_support_filter_lzma(handle);
    archive_read_support_filter_zstd(handle);
#ifdef _WIN32
    // On Windows, path.c_str() is the wide form, so the wide open call is needed to take it.
    const int result = archive_read_open_filename_w(handle, path.c_str(), kBlockSize);
#else
    const int result = archive_read_open_filename(handle, path.c_str(), kBlockSize);
#endif
    if (result != ARCHIVE_OK) {
        const std::string reason = archive_error_string(handle) ? archive_error_string(handle) : "it cannot be opened";
        archive_read_free(handle);
        throw Error(kSource, "The archive " + printableName(utf8PathText(path)) + " cannot be read: " + printableName(reason) + ".");
    }
    return handle;
}

// archive_error_string may return null, so a fixed text stands in for it.
std::string errorOf(archive* handle) {
    const char* text = archive_error_string(handle);
    return text ? text : "the library gives no reason";
}

} // namespace

// Tells callers that this build reads archives; the build without libarchive answers false.
bool archivesSupported() { return true; }

bool isArchiveFile(const std::string& path) {
    // Opening succeeds only once a format has recognised the content, before any header is
    // read: a damaged archive is still an archive, and a zip's whole directory is not read here.
    try {
        archive_read_free(openArchive(nativePath(path)));
        return true;
    } catch (const Error&) {
        return false;
    }
}

// The size is read before opening and falls back to 0 when it cannot be read, so a missing size
// never throws. openArchive then throws Error for an unreadable or unrecognised file.
ArchiveReader::ArchiveReader(const std::string& path) : state_(std::make_unique<State>()), path_(path) {
    const fs::path native = nativePath(path);
    std::error_code ec;
    const auto size = fs::file_size(native, ec);
    fileSize_ = ec ? 0 : size;
    state_->handle = openArchive(native);
    state_->block.resize(kBlockSize);
}

ArchiveReader::~ArchiveReader() = default;

// Returns false at the archive's end; otherwise it fills every field of header for the new entry.
bool ArchiveReader::next(ArchiveEntryHeader& header) {
    archive_entry* entry = nullptr;
    int result = archive_read_next_header(state_->handle, &entry);
    if (result == ARCHIVE_EOF) return false;
    // A warning still yields a usable entry; only results below ARCHIVE_WARN (failed or fatal), or
    // a null entry, end the read with the damaged-archive Error.
    if (result < ARCHIVE_WARN || entry == nullptr) throw Error(kSource, damagedArchiveReason(errorOf(state_->handle)));
    // A name of plain ASCII reads the same in every character set: it is taken as it is, since
    // asking the library for UTF-8 opens a character set conversion for each entry (a twentieth
    // of a small mod's install).
    const char* raw = archive_entry_pathname(entry);
    // Example: "data/ships/a.py" has every byte below 0x80 and is copied as it is; a name with any
    // byte of 0x80 or above goes through the UTF-8 lookup instead.
    if (raw && std::all_of(raw, raw + std::strlen(raw), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        header.path = raw;
    } else {
        const char* utf8 = archive_entry_pathname_utf8(entry);
        // When no UTF-8 form can be produced, the raw bytes are kept, and a missing name becomes
        // an empty path.
        header.path = utf8 ? utf8 : raw ? raw : "";
    }
    // The size stays unknown when the archive does not record it; a negative recorded size is
    // clamped to 0.
    header.size = archive_entry_size_is_set(entry) ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(
                                                         archive_entry_size(entry) < 0 ? 0 : archive_entry_size(entry)))
                                                   : std::nullopt;
    header.encrypted = archive_entry_is_encrypted(entry) != 0;
    // A hard link is reported as such whatever its file type says, and the switch is skipped.
    if (archive_entry_hardlink(entry) != nullptr) {
        header.type = ArchiveEntryHeader::Type::HardLink;
        return true;
    }
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG: header.type = ArchiveEntryHeader::Type::File; break;
    case AE_IFDIR: header.type = ArchiveEntryHeader::Type::Folder; break;
    case AE_IFLNK: header.type = ArchiveEntryHeader::Type::SymbolicLink; break;
    // Character and block devices share one type.
    case AE_IFCHR:
    case AE_IFBLK: header.type = ArchiveEntryHeader::Type::Device; break;
    case AE_IFIFO: header.type = ArchiveEntryHeader::Type::Fifo; break;
    default: header.type = ArchiveEntryHeader::Type::Other; break;
    }
    return true;
}

// Returns up to one block of the current entry's data; an empty view means the entry is exhausted.
// The view points into State's block, which the next call overwrites.
std::string_view ArchiveReader::read() {
    const la_ssize_t count = archive_read_data(state_->handle, state_->block.data(), state_->block.size());
    if (count < 0) {
        throw Error(kSource, damagedArchiveReason(errorOf(state_->handle)));
    }
    return std::string_view(state_->block.data(), static_cast<std::size_t>(count));
}

std::uint64_t ArchiveReader::position() const {
    // Filter index -1 names the last filter, which counts bytes read from the file itself, so the
    // value compares with fileSize_. A negative answer becomes 0.
    const la_int64_t bytes = archive_filter_bytes(state_->handle, -1);
    return bytes < 0 ? 0 : static_cast<std::uint64_t>(bytes);
}

// The base mask drops the format variant, so every zip flavour counts as zip.
bool ArchiveReader::isZip() const { return (archive_format(state_->handle) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP; }

#else

// Built without libarchive (VELTRO_WITH_ARCHIVES=OFF): packages only.
struct ArchiveReader::State {};

// Without libarchive no file counts as an archive, and the constructor always throws, so the stubs
// below never run on a constructed reader.
bool archivesSupported() { return false; }
bool isArchiveFile(const std::string&) { return false; }

ArchiveReader::ArchiveReader(const std::string& path) : path_(path) {
    throw Error(kSource, "The archive " + printableName(path) + " cannot be read: this build of the program reads packages only.");
}
ArchiveReader::~ArchiveReader() = default;
bool ArchiveReader::next(ArchiveEntryHeader&) { return false; }
std::string_view ArchiveReader::read() { return {}; }
std::uint64_t ArchiveReader::position() const { return 0; }
bool ArchiveReader::isZip() const { return false; }

#endif

} // namespace veltro::install

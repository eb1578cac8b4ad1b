#include "install/source/ArchiveReader.h"

#include "install/plan/SafeTarget.h"
#include "platform/Error.h"
#include "platform/File.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef VELTRO_WITH_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>
#endif

namespace fs = std::filesystem;

namespace veltro::install {
namespace {

constexpr const char* kSource = "ArchiveReader";
constexpr std::size_t kBlockSize = 256 * 1024;

} // namespace

std::string damagedArchiveReason(std::string_view libraryReason) {
    // Some of the library's reasons end in a line break.
    return "the archive is damaged or cut short (" + printableName(oneLine(libraryReason)) + ")";
}

std::string changedWhileInstalledReason(std::string_view file) {
    return "the file \"" + printableName(file) + "\" changed while it was being installed; install it again once it is left alone";
}

#ifdef VELTRO_WITH_LIBARCHIVE

namespace {

constexpr std::size_t kTarBlock = 512;

// A gzip file decompressed by zlib and handed to libarchive as the archive's own bytes.
// libarchive's gzip reader never checks the CRC and length that close a gzip stream, so a tar.gz
// with a damaged byte would install its damaged files as good; zlib checks both, and tells a
// stream that ends too soon. One decode serves: libarchive reads what this gives.
class GzipStream {
public:
    explicit GzipStream(const fs::path& path) : file_(path, File::Access::Read), input_(kBlockSize, '\0'), output_(kBlockSize, '\0') {
        // 16 + the largest window: gzip's wrapper, its header read and its trailer checked.
        if (inflateInit2(&stream_, 16 + MAX_WBITS) != Z_OK) throw Error(kSource, "gzip: zlib cannot be set up");
    }
    ~GzipStream() { inflateEnd(&stream_); }
    GzipStream(const GzipStream&) = delete;
    GzipStream& operator=(const GzipStream&) = delete;

    bool open() const noexcept { return file_.open(); }

    // The next block of the decompressed data; empty after the last stream's trailer. Raises
    // veltro::Error when the data is damaged or ends before its trailer.
    std::string_view read() {
        while (!ended_) {
            if (stream_.avail_in == 0 && !fileEnded_) fill();
            if (!inMember_) {
                // gzip files may hold several streams one after the other; bytes after the last one
                // that begin no stream (a writer's padding) are ignored, as gzip does.
                if (stream_.avail_in == 0 || *stream_.next_in != 0x1F) {
                    ended_ = true;
                    break;
                }
                inMember_ = true;
            }
            stream_.next_out = reinterpret_cast<Bytef*>(output_.data());
            stream_.avail_out = static_cast<uInt>(output_.size());
            const int result = inflate(&stream_, Z_NO_FLUSH);
            const std::size_t produced = output_.size() - stream_.avail_out;
            if (result == Z_STREAM_END) {
                inflateReset(&stream_);
                inMember_ = false;
            } else if (result == Z_BUF_ERROR || (result == Z_OK && produced == 0)) {
                if (stream_.avail_in == 0 && fileEnded_) throw Error(kSource, "gzip: the compressed data is cut short");
            } else if (result != Z_OK) {
                throw Error(kSource, std::string("gzip: ") + (stream_.msg ? stream_.msg : "the compressed data is damaged"));
            }
            if (produced > 0) return std::string_view(output_.data(), produced);
        }
        return {};
    }

    // How many bytes of the file have been read.
    std::uint64_t consumed() const noexcept { return consumed_; }
    // Why the data failed, once it has: libarchive does not always pass its reader's reason on.
    const std::string& failure() const noexcept { return failure_; }
    void failed(std::string reason) { failure_ = std::move(reason); }

private:
    void fill() {
        const std::int64_t count = file_.read(input_.data(), input_.size());
        if (count < 0) throw Error(kSource, "the file cannot be read: " + std::generic_category().message(file_.error()));
        fileEnded_ = count == 0;
        consumed_ += static_cast<std::uint64_t>(count);
        stream_.next_in = reinterpret_cast<Bytef*>(input_.data());
        stream_.avail_in = static_cast<uInt>(count);
    }

    File file_;
    z_stream stream_{};
    std::string input_, output_;
    std::uint64_t consumed_ = 0;
    std::string failure_;
    bool fileEnded_ = false, inMember_ = false, ended_ = false;
};

la_ssize_t readGzip(archive* handle, void* client, const void** buffer) {
    // No exception may cross libarchive's C frames: a failure becomes the archive's error.
    auto& gzip = *static_cast<GzipStream*>(client);
    try {
        const std::string_view block = gzip.read();
        *buffer = block.data();
        return static_cast<la_ssize_t>(block.size());
    } catch (const Error& e) {
        gzip.failed(e.description());
    } catch (const std::exception& e) {
        gzip.failed(e.what());
    }
    archive_set_error(handle, EIO, "%s", gzip.failure().c_str());
    return -1;
}

// The first bytes of the file, as many as there are up to `count`.
std::string fileStart(const fs::path& path, std::size_t count) {
    File file(path, File::Access::Read);
    std::string start(count, '\0');
    const std::int64_t got = file.open() ? file.read(start.data(), count) : 0;
    start.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return start;
}

bool startsAsGzip(const fs::path& path) { return fileStart(path, 2) == "\x1F\x8B"; }

// Whether the file begins as the compressions tar archives come in do (bzip2, xz, zstd).
bool startsCompressed(const fs::path& path) {
    const std::string start = fileStart(path, 6);
    return start.starts_with("BZh") || start == std::string("\xFD" "7zXZ\0", 6) || start.starts_with("\x28\xB5\x2F\xFD");
}

std::string errorOf(archive* handle) {
    const char* text = archive_error_string(handle);
    return text ? text : "the library gives no reason";
}

// Opens the file for the reader, by its wide name on Windows so that any file name works.
int openFile(archive* handle, const fs::path& path) {
#ifdef _WIN32
    return archive_read_open_filename_w(handle, path.c_str(), kBlockSize);
#else
    return archive_read_open_filename(handle, path.c_str(), kBlockSize);
#endif
}

archive* newReader() {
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
    return handle;
}

} // namespace

struct ArchiveReader::State {
    archive* handle = nullptr;
    fs::path path;  // the archive's file, whose end a RAR's end is measured against
    std::unique_ptr<GzipStream> gzip;  // a gzip file's decompressed data, when it is one
    std::string block;
    bool entryRead = false;
    // A folder read through the library's disk reader: what its entries' paths begin with, the
    // entry it fills, and the data bytes read so far (a folder has no file position).
    bool folder = false;
    std::string folderPrefix;
    archive_entry* diskEntry = nullptr;
    std::uint64_t dataRead = 0;
    ~State() {
        if (diskEntry) archive_entry_free(diskEntry);
        if (handle) archive_read_free(handle);
    }
    // The reason of the library's last failure.
    std::string error() const { return gzip && !gzip->failure().empty() ? gzip->failure() : errorOf(handle); }
};

namespace {

// Opens the archive into `state`; raises veltro::Error with the reason alone (the library's, or
// the gzip data's) when no format takes the content.
void openArchive(const fs::path& path, ArchiveReader::State& state) {
    state.handle = newReader();
    state.path = path;
    int result = ARCHIVE_OK;
    if (startsAsGzip(path)) {
        state.gzip = std::make_unique<GzipStream>(path);
        if (!state.gzip->open()) throw Error(kSource, "it cannot be opened");
        result = archive_read_open(state.handle, state.gzip.get(), nullptr, readGzip, nullptr);
    } else {
        result = openFile(state.handle, path);
    }
    if (result != ARCHIVE_OK) throw Error(kSource, state.error());
}

// Opens a mod's folder for reading as the archive reader reads an archive: entry by entry, its
// files' data block by block. Links are reported as links, never followed, and nothing is read
// of extended attributes, access lists, file flags or holes, which no mod carries (the holes
// alone cost a dozen seeks a file).
void openFolder(const fs::path& path, ArchiveReader::State& state) {
    state.folder = true;
    state.handle = archive_read_disk_new();
    archive_read_disk_set_symlink_physical(state.handle);
    archive_read_disk_set_behavior(state.handle, ARCHIVE_READDISK_NO_XATTR | ARCHIVE_READDISK_NO_ACL |
                                                     ARCHIVE_READDISK_NO_FFLAGS | ARCHIVE_READDISK_NO_SPARSE |
                                                     ARCHIVE_READDISK_NO_TRAVERSE_MOUNTS);
#ifdef _WIN32
    const int result = archive_read_disk_open_w(state.handle, path.c_str());
#else
    const int result = archive_read_disk_open(state.handle, path.c_str());
#endif
    if (result != ARCHIVE_OK) throw Error(kSource, errorOf(state.handle));
    state.diskEntry = archive_entry_new();
}

// Whether a RAR 4 archive was written by RAR 2.9 or later, which close an archive with an
// end-of-archive block: they mark what they pack as needing 2.9 to unpack. RAR 1.5 to 2.x wrote
// no such block, so their archives end with their last file, as a cut one does. The first file's
// block tells; an archive that cannot be read this far is given the benefit of the doubt.
bool rar4ClosesWithEndBlock(const fs::path& path) {
    constexpr std::size_t kMarker = 7, kBlockTypeAt = 2, kBlockSizeAt = 5, kUnpackVersionAt = 24;
    const auto number16 = [](const std::string& bytes, std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8));
    };
    std::string start = fileStart(path, kMarker + kBlockSizeAt + 2);
    if (start.size() < kMarker + kBlockSizeAt + 2 || !start.starts_with("Rar!")) return false;
    const std::size_t firstFile = kMarker + number16(start, kMarker + kBlockSizeAt);
    start = fileStart(path, firstFile + kUnpackVersionAt + 1);
    if (start.size() < firstFile + kUnpackVersionAt + 1 || start[firstFile + kBlockTypeAt] != 0x74) return false;
    return static_cast<unsigned char>(start[firstFile + kUnpackVersionAt]) >= 29;
}

// A RAR ends with an end-of-archive block (RAR 5 always; RAR 4 from 2.9 on); libarchive ends a
// RAR that stops after an entry's data without one quietly, and only the file's size tells that
// nothing came where the next block begins.
bool rarEndsWithoutEndBlock(const ArchiveReader::State& state, la_int64_t nextBlock) {
    const int format = archive_format(state.handle);
    if (state.gzip) return false;  // positions are in the decompressed data, not the file
    if (format != ARCHIVE_FORMAT_RAR_V5 && (format != ARCHIVE_FORMAT_RAR || !rar4ClosesWithEndBlock(state.path))) return false;
    std::error_code error;
    const auto size = fs::file_size(state.path, error);
    return !error && static_cast<la_int64_t>(size) <= nextBlock;
}

ArchiveEntryHeader::Type typeOf(unsigned fileType) {
    switch (fileType) {
    case AE_IFREG: return ArchiveEntryHeader::Type::File;
    case AE_IFDIR: return ArchiveEntryHeader::Type::Folder;
    case AE_IFLNK: return ArchiveEntryHeader::Type::SymbolicLink;
    case AE_IFCHR:
    case AE_IFBLK: return ArchiveEntryHeader::Type::Device;
    case AE_IFIFO: return ArchiveEntryHeader::Type::Fifo;
    default: return ArchiveEntryHeader::Type::Other;
    }
}

// When a folder's file last changed, in nanoseconds since 1970.
std::int64_t modifiedOf(archive_entry* entry) {
    return static_cast<std::int64_t>(archive_entry_mtime(entry)) * 1000000000 + archive_entry_mtime_nsec(entry);
}

bool isPlainAscii(const char* text) {
    return std::all_of(text, text + std::strlen(text), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

bool archivesSupported() { return true; }

bool isArchiveFile(const std::string& path) {
    // Opening succeeds only once a format has recognised the content, before any header is
    // read: a damaged archive is still an archive, and a zip's whole directory is not read here.
    try {
        ArchiveReader::State state;
        openArchive(nativePath(path), state);
        return true;
    } catch (const Error&) {
        return false;
    }
}

std::optional<UnreadableArchive> unreadableArchiveReason(const std::string& path) {
    const fs::path native = nativePath(path);
    std::string libraryReason;
    try {
        ArchiveReader::State state;
        openArchive(native, state);
        return std::nullopt;
    } catch (const Error& e) {
        libraryReason = e.description();
    }
    // A compressed file that no format takes is read through to its end: its compression tells
    // whether it is whole (and holds no archive) or cut short or damaged.
    if (startsAsGzip(native)) {
        try {
            GzipStream gzip(native);
            while (!gzip.read().empty()) {
            }
        } catch (const Error& e) {
            return UnreadableArchive{e.description(), true};
        }
        return UnreadableArchive{libraryReason, false};
    }
    if (!startsCompressed(native)) return UnreadableArchive{libraryReason, false};
    archive* raw = archive_read_new();
    archive_read_support_format_raw(raw);
    archive_read_support_filter_bzip2(raw);
    archive_read_support_filter_xz(raw);
    archive_read_support_filter_lzma(raw);
    archive_read_support_filter_zstd(raw);
    std::optional<UnreadableArchive> broken;
    archive_entry* entry = nullptr;
    const int result = openFile(raw, native);
    la_ssize_t count = result == ARCHIVE_OK && archive_read_next_header(raw, &entry) == ARCHIVE_OK ? 1 : -1;
    std::string block(kBlockSize, '\0');
    while (count > 0) count = archive_read_data(raw, block.data(), block.size());
    if (count < 0) broken = UnreadableArchive{errorOf(raw), true};
    archive_read_free(raw);
    if (broken) return broken;
    return UnreadableArchive{libraryReason, false};
}

ArchiveReader::ArchiveReader(const std::string& path) : state_(std::make_unique<State>()), path_(path) {
    const fs::path native = nativePath(path);
    std::error_code ec;
    if (fs::is_directory(native, ec)) {
        // "Mod\" is the folder "Mod": the Windows reader cannot walk a name that ends in a separator.
        fs::path folder = native;
        while (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
        try {
            openFolder(folder, *state_);
        } catch (const Error& e) {
            throw Error(kSource, "The folder " + printableName(utf8PathText(native)) + " cannot be read: " + printableName(e.description()) + ".");
        }
        state_->block.resize(kBlockSize);
        return;
    }
    const auto size = fs::file_size(native, ec);
    fileSize_ = ec ? 0 : size;
    try {
        openArchive(native, *state_);
    } catch (const Error& e) {
        throw Error(kSource, "The archive " + printableName(utf8PathText(native)) + " cannot be read: " + printableName(e.description()) + ".");
    }
    state_->block.resize(kBlockSize);
}

ArchiveReader::~ArchiveReader() = default;

bool ArchiveReader::nextInFolder(ArchiveEntryHeader& header) {
    archive* handle = state_->handle;
    archive_entry* entry = state_->diskEntry;
    for (;;) {
        archive_entry_clear(entry);
        const int result = archive_read_next_header2(handle, entry);
        if (result == ARCHIVE_EOF) return false;
        if (result < ARCHIVE_WARN) throw Error(kSource, "the folder cannot be read (" + printableName(oneLine(errorOf(handle))) + ")");
        const unsigned type = archive_entry_filetype(entry);
#ifdef _WIN32
        const wchar_t* wide = archive_entry_pathname_w(entry);
        std::string full = wide ? utf8PathText(fs::path(wide)) : std::string();
        // The library joins with either separator; the entries are named with '/'.
        std::replace(full.begin(), full.end(), '\\', '/');
        // A junction leads elsewhere as a link does, but the library knows only symbolic links
        // and would walk into it as a folder: every reparse point is taken for a link.
        const std::uint32_t attributes = wide ? win32::getFileAttributes(fs::path(wide)) : win32::kInvalidFileAttributes;
        const bool leadsElsewhere =
            attributes != win32::kInvalidFileAttributes && (attributes & win32::kFileAttributeReparsePoint) != 0;
#else
        const char* raw = archive_entry_pathname(entry);
        std::string full = raw ? raw : "";
        const bool leadsElsewhere = false;  // a link is reported as what it is
#endif
        // Into every folder; never through a link (the folder named to be read is read wherever it leads).
        const bool root = state_->folderPrefix.empty();
        if (type == AE_IFDIR && (root || !leadsElsewhere)) archive_read_disk_descend(handle);
        // The folder itself comes first; its entries are named from inside it.
        if (root) {
            state_->folderPrefix = full;
            if (!state_->folderPrefix.empty() && state_->folderPrefix.back() != '/') state_->folderPrefix += '/';
            continue;
        }
        header.path = full.starts_with(state_->folderPrefix) ? full.substr(state_->folderPrefix.size()) : full;
        header.nameIsText = isUtf8Text(header.path);
        header.encrypted = false;
        header.size = type == AE_IFREG ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0)))
                                       : std::optional<std::uint64_t>(0);
        header.modified = modifiedOf(entry);
        header.type = leadsElsewhere ? ArchiveEntryHeader::Type::SymbolicLink : typeOf(type);
        return true;
    }
}

bool ArchiveReader::next(ArchiveEntryHeader& header) {
    if (state_->folder) return nextInFolder(header);
    archive* handle = state_->handle;
    // A tar's end is marked by zero blocks; a tar that stops at an entry's end without them is cut
    // short, though libarchive ends it quietly. The rest of the entry before is consumed first, so
    // what the next call consumes is the header, or the mark.
    if (state_->entryRead && archive_read_data_skip(handle) < ARCHIVE_WARN) {
        throw Error(kSource, damagedArchiveReason(state_->error()));
    }
    const la_int64_t before = archive_filter_bytes(handle, 0);
    archive_entry* entry = nullptr;
    const int result = archive_read_next_header(handle, &entry);
    if (result == ARCHIVE_EOF) {
        const bool tar = (archive_format(handle) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_TAR;
        if (tar && archive_filter_bytes(handle, 0) - before < static_cast<la_int64_t>(kTarBlock)) {
            throw Error(kSource, damagedArchiveReason("the tar data ends without its end mark"));
        }
        if (rarEndsWithoutEndBlock(*state_, before)) {
            throw Error(kSource, damagedArchiveReason("the rar data ends without its end-of-archive block"));
        }
        return false;
    }
    if (result < ARCHIVE_WARN || entry == nullptr) throw Error(kSource, damagedArchiveReason(state_->error()));
    state_->entryRead = true;
    header.modified.reset();
    // A name of plain ASCII reads the same in every character set: it is taken as it is, since
    // asking the library for UTF-8 opens a character set conversion for each entry (a twentieth
    // of a small mod's install).
    const char* raw = archive_entry_pathname(entry);
    header.nameIsText = true;
    if (raw && isPlainAscii(raw)) {
        header.path = raw;
    } else {
        const char* utf8 = archive_entry_pathname_utf8(entry);
        header.path = utf8 ? utf8 : raw ? raw : "";
        // A name no character set makes text of: its bytes, as far as the library kept them.
        header.nameIsText = (utf8 || raw) && isUtf8Text(header.path);
    }
    header.size = archive_entry_size_is_set(entry) ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(
                                                         archive_entry_size(entry) < 0 ? 0 : archive_entry_size(entry)))
                                                   : std::nullopt;
    header.encrypted = archive_entry_is_encrypted(entry) != 0;
    if (archive_entry_hardlink(entry) != nullptr) {
        header.type = ArchiveEntryHeader::Type::HardLink;
        return true;
    }
    header.type = typeOf(archive_entry_filetype(entry));
    return true;
}

std::string_view ArchiveReader::read() {
    const la_ssize_t count = archive_read_data(state_->handle, state_->block.data(), state_->block.size());
    if (count < 0) {
        if (state_->folder) throw Error(kSource, "it cannot be read (" + printableName(oneLine(state_->error())) + ")");
        throw Error(kSource, damagedArchiveReason(state_->error()));
    }
    state_->dataRead += static_cast<std::uint64_t>(count);
    return std::string_view(state_->block.data(), static_cast<std::size_t>(count));
}

bool ArchiveReader::isFolder() const { return state_->folder; }

std::uint64_t ArchiveReader::position() const {
    if (state_->folder) return state_->dataRead;
    if (state_->gzip) return state_->gzip->consumed();
    const la_int64_t bytes = archive_filter_bytes(state_->handle, -1);
    return bytes < 0 ? 0 : static_cast<std::uint64_t>(bytes);
}

bool ArchiveReader::isZip() const { return !state_->folder && (archive_format(state_->handle) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP; }

#else

// Built without libarchive (VELTRO_WITH_ARCHIVES=OFF): packages only.
struct ArchiveReader::State {};

bool archivesSupported() { return false; }
bool isArchiveFile(const std::string&) { return false; }
std::optional<UnreadableArchive> unreadableArchiveReason(const std::string&) {
    return UnreadableArchive{"this build of the program reads packages only", false};
}

ArchiveReader::ArchiveReader(const std::string& path) : path_(path) {
    throw Error(kSource, "The archive " + printableName(path) + " cannot be read: this build of the program reads packages only.");
}
ArchiveReader::~ArchiveReader() = default;
bool ArchiveReader::next(ArchiveEntryHeader&) { return false; }
std::string_view ArchiveReader::read() { return {}; }
std::uint64_t ArchiveReader::position() const { return 0; }
bool ArchiveReader::isZip() const { return false; }
bool ArchiveReader::isFolder() const { return false; }
bool ArchiveReader::nextInFolder(ArchiveEntryHeader&) { return false; }

#endif

} // namespace veltro::install

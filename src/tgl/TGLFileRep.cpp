#include "tgl/TGLFileRep.h"

#include "helpers/Win32Helpers.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/NativePath.h"
#include "platform/Prefetch.h"
#include "platform/Win32Error.h"
#include "tgl/StreamText.h"
#include "tgl/TGLStringHasher.h"
#include "tgl/VBFileStream.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory_resource>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <system_error>
#include <unordered_map>

namespace veltro::tgl {
namespace {

void requireEntries(const TGLStrings& strings) {
    if (strings.Count() == 0) {
        throw Error("TGLFile.Update", "There are no TGL strings in the Strings() collection!  Update failed.");
    }
}

constexpr std::int32_t kSignature = 5889;
constexpr std::int32_t kMajorVersion = 1;
constexpr std::int32_t kMinorVersion = 0;
// Header, three block lengths, and per entry an offset record plus the smallest name, text and
// sound name (their terminators alone).
constexpr std::int64_t kFixedBytes = 16 + 3 * 4;
constexpr std::int64_t kSmallestEntryBytes = 12 + 1 + 2 + 1;

bool isReadOnlyFile(const std::filesystem::path& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    using std::filesystem::perms;
    return !ec && std::filesystem::is_regular_file(status) &&
           (status.permissions() & (perms::owner_write | perms::group_write | perms::others_write)) == perms::none;
}

std::string entryLabel(const TGLString& entry) {
    return "'" + codepage::utf16ToUtf8(entry.Name) + "'";
}

bool holdsZeroUnit(std::u16string_view text) {
    return streamtext::findZeroUnit(reinterpret_cast<const unsigned char*>(text.data()), text.size()) != text.size();
}

std::string cutShort(const char* where, std::int32_t entry, std::int32_t count) {
    return "The file is cut short: it ends inside " + std::string(where) + " of entry " +
           std::to_string(entry) + " of " + std::to_string(count) + ".";
}

} // namespace

// The part of a table after its offset records, taken apart as it is read: the stream is read
// a window at a time, so a big table never sits in memory twice. Past the end only zeros are
// read, as from the stream itself; a text whose terminator is not in the file means the file is
// cut short.
class TGLFileRep::BlockReader {
public:
    explicit BlockReader(VBFileStream& stream)
        : stream_(stream), left_(static_cast<std::size_t>(std::max(0, stream.FileSize() - stream.CurrentFilePos() + 1))),
          window_(std::min<std::size_t>(left_, kWindow)) {}

    std::int32_t readLong() {
        unsigned char b[4] = {0, 0, 0, 0};
        fill(4);
        const std::size_t available = std::min<std::size_t>(4, end_ - begin_);
        if (available != 0) std::memcpy(b, window_.data() + begin_, available);
        begin_ += available;
        return streamtext::decodeLong(b);
    }

    // The next single-byte text in `out` (decoded from the code page); false when it has no
    // terminator before the end of the file.
    bool readSingleByte(TGLString::Text& out) {
        std::size_t length = 0;
        for (std::size_t scanned = 0;;) {
            const unsigned char* start = window_.data() + begin_;
            const void* zero = end_ - begin_ > scanned ? std::memchr(start + scanned, 0, end_ - begin_ - scanned) : nullptr;
            if (zero) {
                length = static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - start);
                break;
            }
            scanned = end_ - begin_;
            if (!fill(scanned + 1)) return false;
        }
        const unsigned char* start = window_.data() + begin_;
        TGLString::Text text(length, u'\0', out.get_allocator());
        for (std::size_t i = 0; i < length; ++i) {
            text[i] = start[i] < 0x80 ? static_cast<char16_t>(start[i]) : codepage::toUnicode(start[i]);
        }
        out = std::move(text);
        begin_ += length + 1;
        return true;
    }

    // The next UTF-16 text in `out`; false when it has no terminator before the end of the file.
    bool readTwoByte(TGLString::Text& out) {
        std::size_t length = 0;
        for (std::size_t scanned = 0;;) {
            const std::size_t units = (end_ - begin_) / 2;
            length = scanned + streamtext::findZeroUnit(window_.data() + begin_ + 2 * scanned, units - scanned);
            if (length != units) break;
            scanned = units;
            if (!fill(2 * units + 2)) return false;
        }
        const unsigned char* start = window_.data() + begin_;
        if constexpr (std::endian::native == std::endian::little) {
            // Aligned (alignTwoByte), so the units are taken as they stand.
            out = TGLString::Text(reinterpret_cast<const char16_t*>(start), length, out.get_allocator());
        } else {
            TGLString::Text text(length, u'\0', out.get_allocator());
            for (std::size_t i = 0; i < length; ++i) {
                text[i] = static_cast<char16_t>(start[2 * i] | (start[2 * i + 1] << 8));
            }
            out = std::move(text);
        }
        begin_ += 2 * (length + 1);
        return true;
    }

    // Puts the unread bytes at an even place in the window, where they stay while only UTF-16
    // texts are read (each takes an even number of bytes and refills keep even places even).
    void alignTwoByte() {
        if (begin_ % 2 == 0) return;
        std::memmove(window_.data(), window_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }

    // Everything the blocks hold, read or not: a bound for what their texts can need.
    std::size_t totalBytes() const noexcept { return end_ - begin_ + left_; }

private:
    static constexpr std::size_t kWindow = 1 << 18;

    // Makes the window hold `bytes` unread bytes, or everything the file has left; false when it
    // cannot hold that many.
    bool fill(std::size_t bytes) {
        if (end_ - begin_ >= bytes) return true;
        if (left_ == 0) return false;
        if (begin_ != 0) {
            std::memmove(window_.data(), window_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        // A text longer than the window widens it.
        if (window_.size() < bytes) window_.resize(std::min(std::max(bytes, 2 * window_.size()), end_ + left_));
        const std::size_t take = std::min(left_, window_.size() - end_);
        stream_.ReadBytes(std::span<std::uint8_t>(window_.data() + end_, take));
        end_ += take;
        left_ -= take;
        return end_ - begin_ >= bytes;
    }

    VBFileStream& stream_;
    std::size_t left_;            // bytes of the file not yet in the window
    std::vector<std::uint8_t> window_;
    std::size_t begin_ = 0;       // unread bytes are [begin_, end_)
    std::size_t end_ = 0;
};

TGLStrings TGLFileRep::ReadFile(std::string_view filename) {
    return Read([filename](VBFileStream& stream) {
        if (filename.find_first_not_of(' ') == std::string_view::npos) {
            throw Error("TGLFile.Load", "No source filename specified.  Load failed.");
        }
        if (!helper_FileExists(std::string(filename))) {
            throw Error("TGLFile.Load", "Couldn't find source file '" + std::string(filename) + ".'  Load failed.");
        }
        stream.OpenFile(filename, VBFileStream::OpenMode::ReadExisting);
    });
}

TGLStrings TGLFileRep::ReadBytes(std::string_view bytes, std::string_view name) {
    return Read([bytes, name](VBFileStream& stream) { stream.OpenBytes(bytes, name); });
}

TGLStrings TGLFileRep::Read(const std::function<void(VBFileStream&)>& open) {
    try {
        VBFileStream stream;
        open(stream);
        Read_FileHeader(stream);
        Read_FileOffsetBlocks(stream);
        // The size check of the offset records keeps the count sane, and no text can need more
        // than twice the bytes it takes in the file.
        BlockReader blocks(stream);
        TGLStrings strings;
        auto& block = strings.startBlock(2 * blocks.totalBytes() + (sizeof(TGLString) + 16) * EntryCount);
        block.entries.reserve(static_cast<std::size_t>(EntryCount));
        Read_Names(blocks, block.entries, strings);
        Read_Data(blocks, block.entries);
        Read_MediaFilenames(blocks, block.entries);
        return strings;
    } catch (const Error& e) {
        MajorVersion = 0;
        MinorVersion = 0;
        throw Error::wrap("TGLFileRep.ReadFile", "An error occurred while attempting to read the file.", "  Error: ", e);
    } catch (const std::exception& e) {
        MajorVersion = 0;
        MinorVersion = 0;
        throw Error("TGLFileRep.ReadFile", std::string("An error occurred while attempting to read the file.  Error: ") + e.what());
    }
}

void TGLFileRep::Read_FileHeader(VBFileStream& stream) {
    Signature = stream.ReadLong();
    MajorVersion = stream.ReadLong();
    MinorVersion = stream.ReadLong();
    EntryCount = stream.ReadLong();
    if (Signature != kSignature) {
        throw Error("TGLFileRep.Read_FileHeader", "The file does not appear to be a valid TGL file!");
    }
    if (MajorVersion != kMajorVersion || MinorVersion != kMinorVersion) {
        throw Error("TGLFileRep.Read_FileHeader",
                    "Wrong file version.  The file version is " + std::to_string(MajorVersion) + "." +
                        std::to_string(MinorVersion) + " - expected version " + std::to_string(kMajorVersion) +
                        "." + std::to_string(kMinorVersion) + ".");
    }
}

void TGLFileRep::Read_FileOffsetBlocks(VBFileStream& stream) {
    try {
        if (EntryCount < 1) {
            throw Error("TGLFileRep.Read_FileOffsetBlocks",
                        "The entry count " + std::to_string(EntryCount) +
                            " is below 1, so there are no offset records to hold.");
        }
        // Checked before anything is allocated: a damaged count must not exhaust memory.
        const std::int64_t needed = kFixedBytes + kSmallestEntryBytes * EntryCount;
        if (stream.FileSize() < needed) {
            throw Error("TGLFileRep.Read_FileOffsetBlocks",
                        "The file is cut short: its " + std::to_string(stream.FileSize()) +
                            " bytes cannot hold the " + std::to_string(EntryCount) +
                            " entries it claims, which need at least " + std::to_string(needed) + " bytes.");
        }
        // One read for all records: the size check above keeps them inside the file.
        const std::vector<std::uint8_t> records = stream.ReadBytes(12 * EntryCount);
        Offsets.assign(static_cast<std::size_t>(EntryCount), {});
        const unsigned char* at = records.data();
        for (auto& record : Offsets) {
            record.NameOffset = streamtext::decodeLong(at);
            record.DataOffset = streamtext::decodeLong(at + 4);
            record.MediaOffset = streamtext::decodeLong(at + 8);
            at += 12;
        }
    } catch (const Error& e) {
        throw Error::wrap("TGLFileRep.Read_FileOffsetBlocks",
                          "An error occurred while reading in the file offset blocks!", "  Error: ", e);
    }
}

void TGLFileRep::Read_Names(BlockReader& blocks, const std::vector<TGLString*>& entries, TGLStrings& strings) {
    NameBlockLength = blocks.readLong();
    strings.reserve(static_cast<std::size_t>(EntryCount),
                    std::min<std::size_t>(static_cast<std::size_t>(std::max(NameBlockLength, 0)), blocks.totalBytes()));
    // Each key's bucket is asked for a few names ahead of filing the entry under it, so the
    // look-ups of a big table do not wait on memory one by one. Entries are still filed in file
    // order, so the first repeated name is the one reported.
    constexpr std::int32_t kAhead = 8;
    TGLStrings::StagedKey staged[kAhead];
    std::int32_t filed = 0;
    const auto fileUpTo = [&](std::int32_t upTo) {
        for (; filed < upTo; ++filed) {
            const auto entry = TGLStringRef(strings.block_, entries[static_cast<std::size_t>(filed)]);
            if (!strings.place(staged[filed % kAhead], entry)) {
                throw Error("TGLFileRep.Read_Names",
                            "The name of entry " + std::to_string(filed + 1) + ", '" +
                                codepage::utf16ToUtf8(entry->Name) +
                                "', repeats the name of an earlier entry (names are compared without regard to case).");
            }
        }
    };
    for (std::int32_t k = 1; k <= EntryCount; ++k) {
        TGLString& entry = *strings.block_->make(u"", u"", u"");
        // A name that runs into the end of the file is no name: past the end only zeros are read.
        if (!blocks.readSingleByte(entry.Name)) {
            fileUpTo(k - 1);
            throw Error("TGLFileRep.Read_Names", cutShort("the name", k, EntryCount) +
                                                     "  The TGL string's Name parameter cannot be blank.  Add failed.");
        }
        // A blank name the file really holds is the game's own data and is kept as it is.
        if (k > kAhead) fileUpTo(k - kAhead);
        staged[(k - 1) % kAhead] = strings.stage(entry.Name);
    }
    fileUpTo(EntryCount);
}

void TGLFileRep::Read_Data(BlockReader& blocks, const std::vector<TGLString*>& entries) {
    DataBlockLength = blocks.readLong();
    blocks.alignTwoByte();
    const auto count = static_cast<std::int32_t>(entries.size());
    for (std::int32_t k = 1; k <= count; ++k) {
        if (!blocks.readTwoByte(entries[k - 1]->Data)) {
            throw Error("TGLFileRep.Read_Data", cutShort("the text", k, count));
        }
    }
}

void TGLFileRep::Read_MediaFilenames(BlockReader& blocks, const std::vector<TGLString*>& entries) {
    MediaBlockLength = blocks.readLong();
    const auto count = static_cast<std::int32_t>(entries.size());
    for (std::int32_t k = 1; k <= count; ++k) {
        if (!blocks.readSingleByte(entries[k - 1]->MediaFilename)) {
            throw Error("TGLFileRep.Read_MediaFilenames", cutShort("the sound file name", k, count));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Writing

void TGLFileRep::SortByHashKey(std::vector<std::pair<std::uint32_t, std::uint32_t>>& keyed) {
    // A radix sort, a byte of the key at a time from the lowest: each pass keeps the order of the
    // one before among equal bytes, so ties keep their relative order, and four passes over the
    // entries do what a comparison sort needs some seventeen for a big table. A byte that every
    // key shares is skipped.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> other(keyed.size());
    for (unsigned shift = 0; shift < 32; shift += 8) {
        std::array<std::size_t, 257> start{};
        for (const auto& item : keyed) ++start[((item.first >> shift) & 0xFF) + 1];
        if (std::find(start.begin() + 1, start.end(), keyed.size()) != start.end()) continue;
        for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
        for (const auto& item : keyed) other[start[(item.first >> shift) & 0xFF]++] = item;
        keyed.swap(other);
    }
}

void TGLFileRep::Write_SortString(const TGLStrings& strings) {
    // One walk in collection order, where the entries lie in memory as they were added, gathers
    // everything the writing needs besides the order: the keys, each entry's lengths, whether
    // every entry can be written, and whether the names are still the keys they were added
    // under. The names and sound file names are put into their single-byte form on the way, so
    // that laying them out in file order later reads one small buffer.
    const auto& slots = strings.order_;
    const std::size_t count = slots.size();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> keyed;
    keyed.reserve(count);
    measured_.resize(count);
    singleBytes_.clear();
    singleBytes_.reserve(48 * count);
    namesMatchKeys_ = true;
    allFit_ = true;
    for (std::size_t i = 0; i < count; ++i) {
        if (i + 8 < count) prefetch(slots[i + 8].entry.get());
        if (i + 4 < count) {
            const TGLString& ahead = *slots[i + 4].entry;
            prefetch(ahead.Name.data());
            prefetch(ahead.MediaFilename.data());
        }
        const TGLString& entry = *slots[i].entry;
        keyed.emplace_back(TGLStringHasher::HashKey(entry.Name), static_cast<std::uint32_t>(i));
        namesMatchKeys_ = namesMatchKeys_ && strings.nameMatchesKey(i);
        const std::size_t at = singleBytes_.size();
        measured_[i] = {entry.Data, at, entry.Name.size(), entry.MediaFilename.size()};
        singleBytes_.resize(at + entry.Name.size() + entry.MediaFilename.size() + 2);
        char* put = streamtext::putSingleByte(singleBytes_.data() + at, entry.Name, allFit_);
        *put++ = '\0';
        *streamtext::putSingleByte(put, entry.MediaFilename, allFit_) = '\0';
    }
    SortByHashKey(keyed);
    const auto entryAt = [&](std::size_t position) -> const TGLString& { return *slots[position].entry; };

    // Two names with one key cannot both stand in the file. Report the pair that adding the
    // entries one by one in collection order would trip over first.
    std::size_t clash = count;
    std::size_t earlier = 0;
    for (std::size_t i = 1; i < keyed.size(); ++i) {
        if (keyed[i].first != keyed[i - 1].first) continue;
        // Within a run of equal keys the stable sort kept collection order, so the run's
        // second member is the first one refused.
        if (i >= 2 && keyed[i - 2].first == keyed[i].first) continue;
        if (keyed[i].second < clash) {
            clash = keyed[i].second;
            earlier = keyed[i - 1].second;
        }
    }
    if (clash != count) {
        throw Error("TGLFileRep.Write_SortString",
                    "An error occurred in while hashing the strings.  Error: The hash key " +
                        TGLStringHasher::KeyText(TGLStringHasher::HashKey(entryAt(clash).Name)) + " of " +
                        entryLabel(entryAt(clash)) + " is already taken by " + entryLabel(entryAt(earlier)) +
                        "; two entries of one table cannot share a key.");
    }

    fileOrder_.clear();
    fileOrder_.reserve(count);
    for (const auto& [key, position] : keyed) fileOrder_.push_back(position);
}

void TGLFileRep::Write_Refuse(const TGLStrings& strings) const {
    const auto refuse = [](const TGLString& entry, const std::string& what) {
        throw Error("TGLFile.Update", "The TGL string " + entryLabel(entry) + " cannot be written: " + what +
                                          "  Update failed.");
    };
    std::unordered_map<std::u16string, const TGLString*> foldedNames;
    for (const std::uint32_t position : fileOrder_) {
        const TGLString& entry = *strings.order_[position].entry;
        for (char16_t unit : entry.Name) {
            if (unit == 0) refuse(entry, "its name holds a zero character.");
            if (unit >= 0x80 && !codepage::fromUnicode(unit)) {
                refuse(entry, "its name holds a character that Windows-1252 cannot hold in one byte.");
            }
        }
        for (char16_t unit : entry.MediaFilename) {
            if (unit == 0) refuse(entry, "its sound file name holds a zero character.");
            if (unit >= 0x80 && !codepage::fromUnicode(unit)) {
                refuse(entry, "its sound file name '" + codepage::utf16ToUtf8(entry.MediaFilename) +
                                  "' holds a character that Windows-1252 cannot hold in one byte.");
            }
        }
        if (entry.Data.find(u'\0') != std::u16string::npos) refuse(entry, "its text holds a zero character.");
        if (!namesMatchKeys_) {
            const auto [it, added] = foldedNames.try_emplace(codepage::foldCase(entry.Name), &entry);
            if (!added) refuse(entry, "its name repeats " + entryLabel(*it->second) + " without regard to case.");
        }
    }
}

void TGLFileRep::Write_CalcOffsets() {
    // Each offset counts the characters and terminators of the entries before it in the file.
    // The measures are put in file order on the way, so that writing walks them front to back.
    const std::size_t count = fileOrder_.size();
    Offsets.resize(count);
    std::vector<Measured> inFileOrder(count);
    std::int64_t names = 0, data = 0, media = 0;
    for (std::size_t j = 0; j < count; ++j) {
        const Measured& entry = inFileOrder[j] = measured_[fileOrder_[j]];
        // Checked against the total below before anything is written.
        Offsets[j] = {static_cast<std::int32_t>(names), static_cast<std::int32_t>(data),
                      static_cast<std::int32_t>(media)};
        names += static_cast<std::int64_t>(entry.name) + 1;
        data += static_cast<std::int64_t>(entry.text.size()) + 1;
        media += static_cast<std::int64_t>(entry.media) + 1;
    }
    measured_ = std::move(inFileOrder);
    const std::int64_t total = 16 + 12 * static_cast<std::int64_t>(fileOrder_.size()) + 4 + names + 4 + 2 * data + 4 + media;
    if (total > std::numeric_limits<std::int32_t>::max()) {
        throw Error("TGLFile.Update", "The table would take " + std::to_string(total) +
                                          " bytes, more than a TGL file can address.  Update failed.");
    }
    NameBlockLength = static_cast<std::int32_t>(names);
    DataBlockLength = static_cast<std::int32_t>(data);
    MediaBlockLength = static_cast<std::int32_t>(media);
}

void TGLFileRep::Write_Prepare(std::string_view outputFilename, const TGLStrings* strings, bool overwrite) {
    if (outputFilename.find_first_not_of(' ') == std::string_view::npos) {
        throw Error("TGLFile.Update", "No output filename specified!  Update failed.");
    }
    if (!strings) {
        throw Error("TGLFile.Update", "Invalid parameter.  Parameter 'Strings' is Null.  Update failed.");
    }
    requireEntries(*strings);
    if (!overwrite && helper_FileExists(std::string(outputFilename))) {
        throw Error("TGLFile.Update", "Output file '" + std::string(outputFilename) +
                                          "' already exists and Overwrite parameter is False.  Update failed.");
    }
    Write_PrepareStrings(*strings);
}

void TGLFileRep::Write_PrepareStrings(const TGLStrings& strings) {
    Write_SortString(strings);
    // The layout counts characters and bytes alike, so every name and sound file name must be
    // one byte per character in the code page, and no text may hold its own terminator, or the
    // reader would split it. A table the game or this program could not read back is refused,
    // naming its first offender in file order. Names can only repeat when some were changed
    // after they were added (or added under a key of their own); only then is each one looked at
    // against the others. The texts, most of the table, are looked at as they are written
    // (Write_Blocks), so that each is read from memory once.
    if (!allFit_ || !namesMatchKeys_) Write_Refuse(strings);
    Write_CalcOffsets();
}

// The table's bytes in file order, handed on in pieces of a reused buffer (texts as long as
// the buffer go on directly), so even a big table is never built whole in memory.
class TGLFileRep::ByteSink {
public:
    explicit ByteSink(const std::function<void(std::string_view)>& put) : put_(put) { buffer_.reserve(kPiece); }

    void appendLong(std::int32_t value) {
        room(4);
        streamtext::appendLong(buffer_, value);
    }
    void append(const char* bytes, std::size_t size) {
        if (size >= kPiece) {
            flush();
            put_({bytes, size});
            return;
        }
        room(size);
        buffer_.append(bytes, size);
    }
    void appendTwoByte(std::u16string_view text) {
        if constexpr (std::endian::native == std::endian::little) {
            append(reinterpret_cast<const char*>(text.data()), 2 * text.size());
        } else {
            for (std::size_t at = 0; at < text.size(); at += kPiece / 2) {
                const auto part = text.substr(at, kPiece / 2);
                room(2 * part.size());
                streamtext::appendTwoByte(buffer_, part);
            }
        }
        append("\0\0", 2);
    }
    void flush() {
        if (!buffer_.empty()) put_(buffer_);
        buffer_.clear();
    }

private:
    static constexpr std::size_t kPiece = 1 << 18;
    void room(std::size_t size) {
        if (buffer_.size() + size > kPiece) flush();
    }
    const std::function<void(std::string_view)>& put_;
    std::string buffer_;
};

void TGLFileRep::Write_Blocks(const TGLStrings& strings, const std::function<void(std::string_view)>& put) {
    ByteSink out(put);
    // Write_FileHeader
    out.appendLong(kSignature);
    out.appendLong(kMajorVersion);
    out.appendLong(kMinorVersion);
    out.appendLong(static_cast<std::int32_t>(measured_.size()));
    // Write_FileOffsetBlocks
    for (const OffsetRecord& record : Offsets) {
        out.appendLong(record.NameOffset);
        out.appendLong(record.DataOffset);
        out.appendLong(record.MediaOffset);
    }
    // Write_Names and, below, Write_MediaFilenames: from their single-byte forms.
    out.appendLong(NameBlockLength);
    for (const Measured& entry : measured_) out.append(singleBytes_.data() + entry.singleBytesAt, entry.name + 1);
    // Write_Data: the texts are most of the table; they are asked for a few steps ahead, as file
    // order jumps about in memory. One that holds a zero stops the writing with its refusal; as
    // every earlier entry passed, it is the first offender in file order.
    out.appendLong(DataBlockLength);
    const std::size_t count = measured_.size();
    for (std::size_t j = 0; j < count; ++j) {
        if (j + 8 < count) {
            const std::u16string_view ahead = measured_[j + 8].text;
            const char* bytes = reinterpret_cast<const char*>(ahead.data());
            const std::size_t size = std::min<std::size_t>(2 * ahead.size(), 1024);
            for (std::size_t at = 0; at < size; at += 64) prefetch(bytes + at);
        }
        const std::u16string_view text = measured_[j].text;
        if (holdsZeroUnit(text)) Write_Refuse(strings);
        out.appendTwoByte(text);
    }
    out.appendLong(MediaBlockLength);
    for (const Measured& entry : measured_) {
        out.append(singleBytes_.data() + entry.singleBytesAt + entry.name + 1, entry.media + 1);
    }
    out.flush();
}

void TGLFileRep::WriteBytes(const TGLStrings& strings, const std::function<void(std::string_view)>& put) {
    requireEntries(strings);
    Write_PrepareStrings(strings);
    Write_Blocks(strings, put);
}

void TGLFileRep::WriteFile(std::string_view filename, const TGLStrings* strings, bool overwrite) {
    Write_Prepare(filename, strings, overwrite);
    const auto target = nativePath(filename);
    const auto reason = [&](const std::system_error& e) {
        return helper_Win32ErrorText(win32::codeFromErrno(e.code().value(), target));
    };
    // The new table is written beside the target and renamed over it, so the old table stays
    // whole until the new one is complete on disk.
    if (isReadOnlyFile(target)) {
        throw Error("helper_CopyFile", "Failed to copy file to '" + std::string(filename) + "'\r\nReason: " +
                                           helper_Win32ErrorText(win32::kErrorAccessDenied));
    }
    std::optional<AtomicFileWriter> writer;
    try {
        writer.emplace(target);
    } catch (const std::system_error& e) {
        throw Error("helper_GetTempFileName", reason(e));
    }
    try {
        Write_Blocks(*strings, [&](std::string_view piece) { writer->write(piece); });
        writer->commit();
    } catch (const std::system_error& e) {
        throw Error("helper_CopyFile", "Failed to copy file '" + writer->temporary().string() + "' to '" +
                                           std::string(filename) + "'\r\nReason: " + reason(e));
    }
}

} // namespace veltro::tgl

#include "tgl/TGLFileRep.h"

#include "helpers/Win32Helpers.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/Error.h"
#include "platform/NativePath.h"
#include "platform/Win32Error.h"
#include "tgl/StreamText.h"
#include "tgl/TGLStringHasher.h"
#include "tgl/VBFileStream.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>
#include <unordered_map>

namespace veltro::tgl {
namespace {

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

// Whether a name or sound file name can go into its single-byte block: one byte per character
// in the code page and no zero, which the reader would take for the end.
bool fitsSingleByteBlock(std::u16string_view text) {
    for (char16_t unit : text) {
        if (unit == 0 || (unit >= 0x80 && !codepage::fromUnicode(unit))) return false;
    }
    return true;
}

bool holdsZeroUnit(std::u16string_view text) {
    return streamtext::findZeroUnit(reinterpret_cast<const unsigned char*>(text.data()), text.size()) != text.size();
}

std::string cutShort(const char* where, std::int32_t entry, std::int32_t count) {
    return "The file is cut short: it ends inside " + std::string(where) + " of entry " +
           std::to_string(entry) + " of " + std::to_string(count) + ".";
}

// One text per entry, in collection (file) order, into `field`.
void readTexts(VBFileStream& stream, const TGLStrings& strings, std::int32_t stringType,
               std::u16string TGLString::*field, const char* source, const char* what) {
    std::int32_t k = 1;
    for (const auto& entry : strings) {
        std::int32_t count = -1;
        (*entry).*field = stream.ReadString(stringType, count);
        if (stream.ReadBeyondEnd()) throw Error(source, cutShort(what, k, strings.Count()));
        ++k;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Reading

TGLStrings TGLFileRep::ReadFile(std::string_view filename) {
    try {
        if (filename.find_first_not_of(' ') == std::string_view::npos) {
            throw Error("TGLFile.Load", "No source filename specified.  Load failed.");
        }
        if (!helper_FileExists(std::string(filename))) {
            throw Error("TGLFile.Load", "Couldn't find source file '" + std::string(filename) + ".'  Load failed.");
        }
        VBFileStream stream;
        stream.OpenFile(filename, VBFileStream::OpenMode::ReadExisting);
        TGLStrings strings;
        Read_FileHeader(stream);
        Read_FileOffsetBlocks(stream);
        Read_Names(stream, strings);
        Read_Data(stream, strings);
        Read_MediaFilenames(stream, strings);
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

void TGLFileRep::Read_Names(VBFileStream& stream, TGLStrings& strings) {
    NameBlockLength = stream.ReadLong();
    strings.reserve(static_cast<std::size_t>(EntryCount));
    for (std::int32_t k = 1; k <= EntryCount; ++k) {
        std::int32_t count = -1;
        std::u16string name = stream.ReadString(streamtext::kSingleByte, count);
        // A name that runs into the end of the file is no name: past the end only zeros are read.
        if (stream.ReadBeyondEnd()) {
            throw Error("TGLFileRep.Read_Names", cutShort("the name", k, EntryCount) +
                                                     "  The TGL string's Name parameter cannot be blank.  Add failed.");
        }
        // A blank name the file really holds is the game's own data and is kept as it is.
        auto entry = std::make_shared<TGLString>();
        std::u16string key = codepage::foldCase(name);
        entry->Name = std::move(name);
        if (!strings.insert(std::move(key), entry)) {
            throw Error("TGLFileRep.Read_Names",
                        "The name of entry " + std::to_string(k) + ", '" + codepage::utf16ToUtf8(entry->Name) +
                            "', repeats the name of an earlier entry (names are compared without regard to case).");
        }
    }
}

void TGLFileRep::Read_Data(VBFileStream& stream, TGLStrings& strings) {
    DataBlockLength = stream.ReadLong();
    readTexts(stream, strings, streamtext::kTwoByte, &TGLString::Data, "TGLFileRep.Read_Data", "the text");
}

void TGLFileRep::Read_MediaFilenames(VBFileStream& stream, TGLStrings& strings) {
    MediaBlockLength = stream.ReadLong();
    readTexts(stream, strings, streamtext::kSingleByte, &TGLString::MediaFilename, "TGLFileRep.Read_MediaFilenames",
              "the sound file name");
}

// ---------------------------------------------------------------------------------------------
// Writing

void TGLFileRep::SortByHashKey(std::vector<std::pair<std::uint32_t, std::size_t>>& keyed) {
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

std::vector<const TGLString*> TGLFileRep::Write_SortString(const TGLStrings& strings) {
    std::vector<const TGLString*> byPosition;
    byPosition.reserve(static_cast<std::size_t>(strings.Count()));
    for (const auto& entry : strings) byPosition.push_back(entry.get());
    std::vector<std::pair<std::uint32_t, std::size_t>> keyed;
    keyed.reserve(byPosition.size());
    for (std::size_t i = 0; i < byPosition.size(); ++i) {
        keyed.emplace_back(TGLStringHasher::HashKey(byPosition[i]->Name), i);
    }
    SortByHashKey(keyed);

    // Two names with one key cannot both stand in the file. Report the pair that adding the
    // entries one by one in collection order would trip over first.
    std::size_t clash = byPosition.size();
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
    if (clash != byPosition.size()) {
        throw Error("TGLFileRep.Write_SortString",
                    "An error occurred in while hashing the strings.  Error: The hash key " +
                        TGLStringHasher::KeyText(TGLStringHasher::HashKey(byPosition[clash]->Name)) +
                        " of " + entryLabel(*byPosition[clash]) + " is already taken by " +
                        entryLabel(*byPosition[earlier]) + "; two entries of one table cannot share a key.");
    }

    std::vector<const TGLString*> sorted;
    sorted.reserve(keyed.size());
    for (const auto& [key, index] : keyed) sorted.push_back(byPosition[index]);
    return sorted;
}

std::string TGLFileRep::Write_Entries(const TGLStrings& strings, const std::vector<const TGLString*>& sorted) {
    // The layout counts characters and bytes alike, so every name and sound file name must be
    // one byte per character in the code page; and no text may hold its own terminator, or the
    // reader would split it. A table the game or this program could not read back is refused.
    // Names can only repeat when some were changed after they were added (or added under a
    // key of their own); only then is each one looked at against the others.
    const bool namesUnique = strings.namesMatchKeys();
    std::unordered_map<std::u16string, const TGLString*> foldedNames;
    const auto refuse = [](const TGLString& entry, const std::string& what) {
        throw Error("TGLFile.Update", "The TGL string " + entryLabel(entry) + " cannot be written: " + what +
                                          "  Update failed.");
    };

    // Every check and the block lengths first, in collection order: the entries lie in memory in
    // the order they were added, so this walk streams, where one in hash order jumps about.
    std::int64_t names = 0, data = 0, media = 0;
    bool allFit = true;
    for (const auto& ref : strings) {
        const TGLString& entry = *ref;
        allFit = allFit && fitsSingleByteBlock(entry.Name) && fitsSingleByteBlock(entry.MediaFilename) &&
                 !holdsZeroUnit(entry.Data);
        names += static_cast<std::int64_t>(entry.Name.size()) + 1;
        data += static_cast<std::int64_t>(entry.Data.size()) + 1;
        media += static_cast<std::int64_t>(entry.MediaFilename.size()) + 1;
    }
    // Something to refuse: walk the entries in hash order to name the first one, as the
    // file would be written.
    if (!allFit || !namesUnique) {
        for (const TGLString* sortedEntry : sorted) {
            const TGLString& entry = *sortedEntry;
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
            if (!namesUnique) {
                const auto [it, added] = foldedNames.try_emplace(codepage::foldCase(entry.Name), &entry);
                if (!added) refuse(entry, "its name repeats " + entryLabel(*it->second) + " without regard to case.");
            }
        }
    }
    const std::int64_t offsetsEnd = 16 + 12 * static_cast<std::int64_t>(sorted.size());
    const std::int64_t total = offsetsEnd + 4 + names + 4 + 2 * data + 4 + media;
    if (total > std::numeric_limits<std::int32_t>::max()) {
        throw Error("TGLFile.Update", "The table would take " + std::to_string(total) +
                                          " bytes, more than a TGL file can address.  Update failed.");
    }
    NameBlockLength = static_cast<std::int32_t>(names);
    DataBlockLength = static_cast<std::int32_t>(data);
    MediaBlockLength = static_cast<std::int32_t>(media);

    std::string out;
    out.reserve(static_cast<std::size_t>(total));
    // Write_FileHeader
    streamtext::appendLong(out, kSignature);
    streamtext::appendLong(out, kMajorVersion);
    streamtext::appendLong(out, kMinorVersion);
    streamtext::appendLong(out, static_cast<std::int32_t>(sorted.size()));
    // Write_FileOffsetBlocks: filled in below, in the same walk as the texts they point at.
    const std::size_t offsetsAt = out.size();
    out.resize(offsetsAt + 12 * sorted.size());
    // Write_Names, Write_Data, Write_MediaFilenames: the three blocks are filled side by side in
    // one walk over the entries; the terminators are the zeros the blocks start out as.
    streamtext::appendLong(out, NameBlockLength);
    const std::size_t namesAt = out.size();
    out.resize(namesAt + static_cast<std::size_t>(names));
    streamtext::appendLong(out, DataBlockLength);
    const std::size_t dataAt = out.size();
    out.resize(dataAt + 2 * static_cast<std::size_t>(data));
    streamtext::appendLong(out, MediaBlockLength);
    const std::size_t mediaAt = out.size();
    out.resize(mediaAt + static_cast<std::size_t>(media));
    char* namePut = out.data() + namesAt;
    char* dataPut = out.data() + dataAt;
    char* mediaPut = out.data() + mediaAt;
    // Write_CalcOffsets: each offset counts the characters and terminators of the entries before it.
    Offsets.resize(sorted.size());
    char* offsetPut = out.data() + offsetsAt;
    std::int32_t nameOffset = 0, dataOffset = 0, mediaOffset = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const TGLString* entry = sorted[i];
        // Bounded by the total checked above.
        Offsets[i] = {nameOffset, dataOffset, mediaOffset};
        offsetPut = streamtext::putLong(offsetPut, nameOffset);
        offsetPut = streamtext::putLong(offsetPut, dataOffset);
        offsetPut = streamtext::putLong(offsetPut, mediaOffset);
        nameOffset += static_cast<std::int32_t>(entry->Name.size()) + 1;
        dataOffset += static_cast<std::int32_t>(entry->Data.size()) + 1;
        mediaOffset += static_cast<std::int32_t>(entry->MediaFilename.size()) + 1;
        namePut = streamtext::putSingleByte(namePut, entry->Name) + 1;
        dataPut = streamtext::putTwoByte(dataPut, entry->Data) + 2;
        mediaPut = streamtext::putSingleByte(mediaPut, entry->MediaFilename) + 1;
    }
    return out;
}

std::string TGLFileRep::Serialize(std::string_view outputFilename, const TGLStrings* strings, bool overwrite) {
    if (outputFilename.find_first_not_of(' ') == std::string_view::npos) {
        throw Error("TGLFile.Update", "No output filename specified!  Update failed.");
    }
    if (!strings) {
        throw Error("TGLFile.Update", "Invalid parameter.  Parameter 'Strings' is Null.  Update failed.");
    }
    if (strings->Count() == 0) {
        throw Error("TGLFile.Update", "There are no TGL strings in the Strings() collection!  Update failed.");
    }
    if (!overwrite && helper_FileExists(std::string(outputFilename))) {
        throw Error("TGLFile.Update", "Output file '" + std::string(outputFilename) +
                                          "' already exists and Overwrite parameter is False.  Update failed.");
    }
    return Write_Entries(*strings, Write_SortString(*strings));
}

void TGLFileRep::WriteFile(std::string_view filename, const TGLStrings* strings, bool overwrite) {
    const std::string bytes = Serialize(filename, strings, overwrite);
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
        writer->write(bytes);
        writer->commit();
    } catch (const std::system_error& e) {
        throw Error("helper_CopyFile", "Failed to copy file '" + writer->temporary().string() + "' to '" +
                                           std::string(filename) + "'\r\nReason: " + reason(e));
    }
}

} // namespace veltro::tgl

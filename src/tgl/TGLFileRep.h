#pragma once

#include "tgl/TGLStrings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veltro::tgl {

class VBFileStream;

// Reads and writes one TGL file. TGLFile makes a fresh one for every Load and Update.
//
// Layout (all numbers 32-bit little-endian): 5889, 1, 0, N; N offset records (name, text and
// sound-name offsets in characters); the name block length and the N names (single-byte,
// zero-terminated); the text block length in UTF-16 units and the N texts (UTF-16,
// zero-terminated); the sound-name block length and the N sound file names. Entries stand in
// ascending order of their names' hash keys. The reader finds texts by their terminators only.
class TGLFileRep {
public:
    struct OffsetRecord {
        std::int32_t NameOffset = 0;
        std::int32_t DataOffset = 0;
        std::int32_t MediaOffset = 0;
    };

    std::int32_t MajorVersion = 0;
    std::int32_t MinorVersion = 0;

    // Every failure is raised as "TGLFileRep.ReadFile" / "An error occurred while attempting to
    // read the file.  Error: " + the cause; nothing on disk changes.
    TGLStrings ReadFile(std::string_view filename);

    // The bytes of a TGL file holding `strings`, after the validations of an update (the output
    // name is only tested for blankness and, unless `overwrite`, for existing).
    struct TableBytes {
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
        std::string_view view() const noexcept { return {data.get(), size}; }
    };
    TableBytes Serialize(std::string_view outputFilename, const TGLStrings* strings, bool overwrite);

    // Validates and writes `strings` as a complete new file; an existing file is replaced at
    // once by the new one (written beside it, flushed, renamed over it) or left untouched.
    void WriteFile(std::string_view filename, const TGLStrings* strings, bool overwrite);

    // The order entries are written in, reached by one O(n log n) sort: ascending hash key.
    // Equal keys never reach it (they are refused first); ties keep their relative order.
    static void SortByHashKey(std::vector<std::pair<std::uint32_t, std::size_t>>& keyed);

private:
    class BlockReader;
    struct LoadedTable;

    void Read_FileHeader(VBFileStream& stream);
    void Read_FileOffsetBlocks(VBFileStream& stream);
    void Read_Names(BlockReader& blocks, LoadedTable& table, TGLStrings& strings);
    void Read_Data(BlockReader& blocks, LoadedTable& table);
    void Read_MediaFilenames(BlockReader& blocks, LoadedTable& table);

    // The collection positions in file order; also measures every entry (lengths_) on its walk.
    std::vector<std::uint32_t> Write_SortString(const TGLStrings& strings);
    TableBytes Write_Entries(const TGLStrings& strings, const std::vector<std::uint32_t>& fileOrder);
    // Raises the refusal for the first entry, in file order, that cannot be written.
    void Write_Refuse(const TGLStrings& strings, const std::vector<std::uint32_t>& fileOrder) const;

    std::int32_t Signature = 0;
    std::int32_t EntryCount = 0;
    std::vector<OffsetRecord> Offsets;
    std::int32_t NameBlockLength = 0;
    std::int32_t DataBlockLength = 0;
    std::int32_t MediaBlockLength = 0;

    // Each entry's characters by collection position, and whether every name is still its key.
    struct Lengths {
        std::size_t name = 0;
        std::size_t data = 0;
        std::size_t media = 0;
    };
    std::vector<Lengths> lengths_;
    bool namesMatchKeys_ = true;
};

} // namespace veltro::tgl

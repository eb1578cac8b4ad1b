#pragma once

#include "tgl/TGLStrings.h"

#include <cstdint>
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
    std::string Serialize(std::string_view outputFilename, const TGLStrings* strings, bool overwrite);

    // Validates and writes `strings` as a complete new file; an existing file is replaced at
    // once by the new one (written beside it, flushed, renamed over it) or left untouched.
    void WriteFile(std::string_view filename, const TGLStrings* strings, bool overwrite);

    // The order entries are written in, reached by one O(n log n) sort: ascending hash key.
    // Equal keys never reach it (they are refused first); ties keep their relative order.
    static void SortByHashKey(std::vector<std::pair<std::uint32_t, std::size_t>>& keyed);

private:
    void Read_FileHeader(VBFileStream& stream);
    void Read_FileOffsetBlocks(VBFileStream& stream);
    void Read_Names(VBFileStream& stream, TGLStrings& strings);
    void Read_Data(VBFileStream& stream, TGLStrings& strings);
    void Read_MediaFilenames(VBFileStream& stream, TGLStrings& strings);

    std::vector<const TGLString*> Write_SortString(const TGLStrings& strings);
    std::string Write_Entries(const TGLStrings& strings, const std::vector<const TGLString*>& sorted);

    std::int32_t Signature = 0;
    std::int32_t EntryCount = 0;
    std::vector<OffsetRecord> Offsets;
    std::int32_t NameBlockLength = 0;
    std::int32_t DataBlockLength = 0;
    std::int32_t MediaBlockLength = 0;
};

} // namespace veltro::tgl

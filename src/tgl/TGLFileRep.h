#pragma once

#include "tgl/TGLStrings.h"

#include <cstdint>
#include <functional>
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
    // The same for a table's bytes in memory, called `name` in the messages.
    TGLStrings ReadBytes(std::string_view bytes, std::string_view name);

    // Validates and writes `strings` as a complete new file; an existing file is replaced at
    // once by the new one (written beside it, flushed, renamed over it) or left untouched. The
    // output name is only tested for blankness and, unless `overwrite`, for existing.
    void WriteFile(std::string_view filename, const TGLStrings* strings, bool overwrite);

    // The bytes WriteFile would write for `strings`, handed to `put` in pieces, with the same
    // refusals; nothing is written to disk.
    void WriteBytes(const TGLStrings& strings, const std::function<void(std::string_view)>& put);

    // The order entries are written in: ascending hash key, by a stable sort that takes time in
    // proportion to the entries. Equal keys never reach the file (they are refused first); ties
    // keep their relative order.
    static void SortByHashKey(std::vector<std::pair<std::uint32_t, std::uint32_t>>& keyed);

private:
    class BlockReader;

    // Reads the opened stream; `open` opens it. Every failure is raised as ReadFile says.
    TGLStrings Read(const std::function<void(VBFileStream&)>& open);
    void Read_FileHeader(VBFileStream& stream);
    void Read_FileOffsetBlocks(VBFileStream& stream);
    // The entries are made in `strings`' block (`entries`), in file order.
    void Read_Names(BlockReader& blocks, const std::vector<TGLString*>& entries, TGLStrings& strings);
    void Read_Data(BlockReader& blocks, const std::vector<TGLString*>& entries);
    void Read_MediaFilenames(BlockReader& blocks, const std::vector<TGLString*>& entries);

    class ByteSink;

    // Validations in their order, then the layout: order, offsets and block lengths.
    void Write_Prepare(std::string_view outputFilename, const TGLStrings* strings, bool overwrite);
    // The entries' own validations and the layout.
    void Write_PrepareStrings(const TGLStrings& strings);
    // Puts the entries in file order (fileOrder_) and measures each one on its walk.
    void Write_SortString(const TGLStrings& strings);
    // Raises the refusal for the first entry, in file order, that cannot be written.
    void Write_Refuse(const TGLStrings& strings) const;
    void Write_CalcOffsets();
    // The bytes of the prepared table, in file order, in pieces; raises the refusal of a text
    // that holds a zero.
    void Write_Blocks(const TGLStrings& strings, const std::function<void(std::string_view)>& put);

    std::int32_t Signature = 0;
    std::int32_t EntryCount = 0;
    std::vector<OffsetRecord> Offsets;
    std::int32_t NameBlockLength = 0;
    std::int32_t DataBlockLength = 0;
    std::int32_t MediaBlockLength = 0;

    // What writing needs of each entry: its text, where its name and sound file name stand in
    // singleBytes_, and their lengths. By collection position after Write_SortString, in file
    // order after Write_CalcOffsets.
    struct Measured {
        std::u16string_view text;
        std::size_t singleBytesAt = 0;
        std::size_t name = 0;
        std::size_t media = 0;
    };
    std::vector<Measured> measured_;
    bool namesMatchKeys_ = true;
    // The names and sound file names in single-byte form, each name followed by its sound file
    // name, both terminated, in collection order.
    std::string singleBytes_;
    // Whether every name and sound file name fits its single-byte block.
    bool allFit_ = true;
    std::vector<std::uint32_t> fileOrder_; // collection positions in file order
};

} // namespace veltro::tgl

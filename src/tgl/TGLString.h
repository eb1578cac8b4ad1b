#pragma once

#include <memory>
#include <string>

namespace veltro::tgl {

// One entry of a TGL string table. The three texts are plain values: setting one checks
// nothing. Entries are shared (TGLStringRef), so changing the entry a collection handed out
// changes the collection's entry.
struct TGLString {
    std::u16string Name;          // the key the game finds the entry by; single-byte in the file
    std::u16string Data;          // the text shown; UTF-16 in the file
    std::u16string MediaFilename; // the sound file that belongs to the text; single-byte in the file
};

using TGLStringRef = std::shared_ptr<TGLString>;

} // namespace veltro::tgl

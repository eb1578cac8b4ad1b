#pragma once

#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>

namespace veltro::tgl {

// One entry of a TGL string table. The three texts are plain values: setting one checks
// nothing. Entries are shared (TGLStringRef), so changing the entry a collection handed out
// changes the collection's entry.
//
// The texts are allocator-aware strings so that a table (TGLStrings) can keep its entries and
// their texts in a few large blocks instead of hundreds of thousands of small allocations: that
// is what makes loading, writing and dropping a big table cheap. A text set later is kept in
// its entry's block too. Copies and moves of a whole entry always land on the ordinary heap, so
// they never depend on the table they came from. The entries of one table share its blocks,
// which is why one table's entries are changed from one thread at a time.
struct TGLString {
    using allocator_type = std::pmr::polymorphic_allocator<char16_t>;
    using Text = std::pmr::u16string;

    TGLString() = default;
    TGLString(std::u16string_view name, std::u16string_view data, std::u16string_view mediaFilename,
              allocator_type allocator = {})
        : Name(name, allocator), Data(data, allocator), MediaFilename(mediaFilename, allocator) {}
    TGLString(const TGLString&) = default;
    TGLString(TGLString&& other)
        : Name(std::move(other.Name), allocator_type{}), Data(std::move(other.Data), allocator_type{}),
          MediaFilename(std::move(other.MediaFilename), allocator_type{}) {}
    TGLString& operator=(const TGLString&) = default;
    TGLString& operator=(TGLString&&) = default;
    ~TGLString() = default;

    Text Name;          // the key the game finds the entry by; single-byte in the file
    Text Data;          // the text shown; UTF-16 in the file
    Text MediaFilename; // the sound file that belongs to the text; single-byte in the file
};

using TGLStringRef = std::shared_ptr<TGLString>;

} // namespace veltro::tgl

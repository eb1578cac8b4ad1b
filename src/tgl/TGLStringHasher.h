#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace veltro::tgl {

// The key that orders the entries of a TGL file. Four byte-wide permutation tables run side by
// side over the low byte of each UTF-16 unit; the key is the four resulting bytes, first table
// most significant. The game finds entries by this order, so the tables must never change.
class TGLStringHasher {
public:
    // Eight upper-case hexadecimal digits; the name is hashed exactly as given (no trimming, no
    // case change), so 'a' and 'A' differ.
    std::string HashString(std::u16string_view name) const;

    // The same key as one number (A * 2^24 + B * 2^16 + C * 2^8 + D), which is what files are
    // ordered by; comparing these equals comparing the hexadecimal texts.
    static std::uint32_t HashKey(std::u16string_view name) noexcept;

    static std::string KeyText(std::uint32_t key);
};

} // namespace veltro::tgl

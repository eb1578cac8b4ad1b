#pragma once

#include "platform/CodePage.h"

#include <bit>
#include <climits>
#include <cstring>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The text and number encodings both binary streams and the TGL writer share: little-endian
// integers, single-byte texts in the code page (StringType 0) and UTF-16 texts (StringType 1),
// each optionally closed by a zero terminator.
namespace veltro::tgl::streamtext {

inline constexpr std::int32_t kSingleByte = 0;
inline constexpr std::int32_t kTwoByte = 1;

// A Long's four little-endian bytes at `bytes`; returns the end.
inline char* putLong(char* bytes, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    bytes[0] = static_cast<char>(v & 0xFF);
    bytes[1] = static_cast<char>((v >> 8) & 0xFF);
    bytes[2] = static_cast<char>((v >> 16) & 0xFF);
    bytes[3] = static_cast<char>((v >> 24) & 0xFF);
    return bytes + 4;
}

inline void appendLong(std::string& out, std::int32_t value) {
    char bytes[4];
    putLong(bytes, value);
    out.append(bytes, 4);
}

inline void appendInt(std::string& out, std::int16_t value) {
    const auto v = static_cast<std::uint16_t>(value);
    const char bytes[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
    out.append(bytes, 2);
}

inline std::int32_t decodeLong(const unsigned char* b) noexcept {
    return static_cast<std::int32_t>(std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) |
                                     (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[3]} << 24));
}

inline std::int16_t decodeInt(const unsigned char* b) noexcept {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
}

// Where the first zero 16-bit unit lies among `units` two-byte units at `bytes`; `units` when
// there is none. Texts run to hundreds of characters, so they are scanned four units at a time:
// a lane of v is zero exactly when (v - 1) borrows into its top bit while v's own top bit is
// clear. A unit is zero when both its bytes are, so byte order does not matter.
inline std::size_t findZeroUnit(const unsigned char* bytes, std::size_t units) noexcept {
    constexpr std::uint64_t kOnes = 0x0001000100010001ULL;
    constexpr std::uint64_t kTops = 0x8000800080008000ULL;
    std::size_t i = 0;
    for (; i + 4 <= units; i += 4) {
        std::uint64_t v;
        std::memcpy(&v, bytes + 2 * i, sizeof v);
        if (((v - kOnes) & ~v & kTops) != 0) break;
    }
    for (; i < units; ++i) {
        if ((bytes[2 * i] | bytes[2 * i + 1]) == 0) return i;
    }
    return units;
}

// Appends one byte per character; false (with `out` partly appended) when the code page has no
// single byte for some character, since the layout counts characters and bytes alike.
inline bool appendSingleByte(std::string& out, std::u16string_view text) {
    std::size_t at = out.size();
    out.resize(at + text.size());
    for (char16_t unit : text) {
        if (unit < 0x80) {
            out[at++] = static_cast<char>(unit);
            continue;
        }
        auto byte = codepage::fromUnicode(unit);
        if (!byte) {
            out.resize(at);
            return false;
        }
        out[at++] = static_cast<char>(*byte);
    }
    return true;
}

// UTF-16 code units, little-endian, at `bytes`; returns the end.
inline char* putTwoByte(char* bytes, std::u16string_view text) {
    if constexpr (std::endian::native == std::endian::little) {
        if (!text.empty()) std::memcpy(bytes, text.data(), 2 * text.size());
        return bytes + 2 * text.size();
    } else {
        for (char16_t unit : text) {
            *bytes++ = static_cast<char>(unit & 0xFF);
            *bytes++ = static_cast<char>(unit >> 8);
        }
        return bytes;
    }
}

inline void appendTwoByte(std::string& out, std::u16string_view text) {
    const std::size_t at = out.size();
    out.resize(at + 2 * text.size());
    putTwoByte(out.data() + at, text);
}

// One byte per character at `bytes`; returns the end. `fits` turns false when a character has
// no single byte in the code page (a '?' stands in) or is zero (the reader's terminator).
inline char* putSingleByte(char* bytes, std::u16string_view text, bool& fits) {
    for (char16_t unit : text) {
        if (unit - 1u < 0x7Fu) {
            *bytes++ = static_cast<char>(unit);
            continue;
        }
        const auto byte = unit == 0 ? std::nullopt : codepage::fromUnicode(unit);
        fits = fits && byte.has_value();
        *bytes++ = static_cast<char>(byte.value_or('?'));
    }
    return bytes;
}

// The bytes WriteString puts in the file: nothing for an unknown StringType; false when a
// single-byte text cannot be held by the code page.
inline bool encodeText(std::string& out, std::u16string_view text, std::int32_t stringType, bool includeNull) {
    if (stringType == kSingleByte) {
        if (!appendSingleByte(out, text)) return false;
        if (includeNull) out.push_back('\0');
    } else if (stringType == kTwoByte) {
        appendTwoByte(out, text);
        if (includeNull) out.append(2, '\0');
    }
    return true;
}

// Why WriteString refuses a single-byte text.
inline std::string unencodableText(std::u16string_view text) {
    return "The text '" + codepage::utf16ToUtf8(text) +
           "' holds a character that the single-byte code page cannot hold in one byte.";
}

// ReadString's rule: read units until a terminator or until `count` reaches 0; every unit read
// lowers `count` by one (so a negative count sets no limit); the terminator is consumed but not
// returned. `readUnit(stringType)` yields the next byte or little-endian 16-bit unit.
template <class ReadUnit>
std::u16string readText(std::int32_t stringType, std::int32_t& count, ReadUnit&& readUnit) {
    std::u16string text;
    if (stringType != kSingleByte && stringType != kTwoByte) return text;
    while (count != 0) {
        const std::uint16_t unit = readUnit(stringType);
        if (count != INT32_MIN) --count;
        if (unit == 0) break;
        text.push_back(stringType == kSingleByte ? codepage::toUnicode(static_cast<unsigned char>(unit))
                                                 : static_cast<char16_t>(unit));
    }
    return text;
}

} // namespace veltro::tgl::streamtext
